#pragma once
// The program's reach to outside services: the one web transport and the user's own service keys. The application
// builds them once at start-up and every panel and worker that speaks to a service shares them; both may be used
// from any thread (the transport's calls block, so they run on workers, never in a frame).

#include <memory>

#include "kavro_net/http.h"
#include "kavro_net/keys.h"
#include "kavro_net/stock.h"
#include "kavro_net/store.h"

namespace kavro_editor::editor {

struct Network {
    std::shared_ptr<kavro_net::http::Http> http;
    std::shared_ptr<kavro_net::keys::KeyStore> keys;
    /// The secret item behind `keys`, opened on its first use; says whether the keys outlive this run.
    std::shared_ptr<kavro_net::store::LaterStore> keys_item;
    /// The stock and sound search client over `http`, with its one result cache.
    std::shared_ptr<kavro_net::stock::StockClient> stock;
};

}  // namespace kavro_editor::editor
