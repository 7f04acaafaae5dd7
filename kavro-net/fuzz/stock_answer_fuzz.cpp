// Arbitrary bytes as the answer of every stock and sound search: reading never crashes, every kept visual has its
// id and kind, and a kept clip names a file to download.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "echo.h"
#include "kavro_net/stock.h"

namespace {

using kavro_net_fuzz::Echo;

void check(const std::vector<kavro_net::stock::Visual>& visuals, bool clips) {
    for (const auto& v : visuals) {
        if (v.id.empty() || (v.kind != "image" && v.kind != "video")) std::abort();
        if (clips && !kavro_net::stock::media_file_url(v)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::stock;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StockClient client(std::make_shared<Echo>(bytes), Endpoints{});
    for (const bool video : {false, true}) {
        if (auto found = client.pexels("k", "q", video, "landscape", "1080p")) check(*found, video);
        if (auto found = client.pixabay("k", "q", video, "portrait")) check(*found, video);
    }
    if (auto found = client.unsplash("k", "q", "landscape")) check(*found, false);
    const auto keys = kavro_net::keys::OwnKeys::of({{kavro_net::keys::KeyField::FreesoundApiKey, "k"}});
    (void)client.freesound(keys, "q", 15, 0.2, 15);
    return 0;
}
