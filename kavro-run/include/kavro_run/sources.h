// The footage sources of the auto-video run over the network clients: the stock sites with the owner's own keys,
// the public archives, the web-video search and the Wikipedia pictures of named people and places.
#pragma once

#include <kavro_net/http.h>
#include <kavro_net/keys.h>
#include <kavro_net/stock.h>
#include <kavro_run/search.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace kavro_run::sources {

/// `search::Sources` over a `StockClient`. Holds nothing between calls; the host makes one per call.
struct NetSources final : search::Sources {
    std::filesystem::path reader_folder;
    std::optional<std::filesystem::path> reader_program;  ///< none: web-video asks find nothing
    std::chrono::milliseconds limit_wait{60'000};         ///< Pixabay's wait after a limit answer
    std::shared_ptr<kavro_net::stock::StockClient> stock;
    std::shared_ptr<kavro_net::http::Http> http;  ///< the stock client's transport (the name pictures)
    const kavro_net::keys::OwnKeys* keys = nullptr;
    const std::atomic<bool>* cancel = nullptr;

    tl::expected<std::vector<search::Visual>, search::SiteErr> pexels(search::Kind kind, const std::string& query,
                                                                      const std::string& orientation,
                                                                      const std::string& quality) override;
    tl::expected<std::vector<search::Visual>, search::SiteErr> pixabay(search::Kind kind, const std::string& query,
                                                                       const std::string& orientation) override;
    tl::expected<std::vector<search::Visual>, RunError> youtube(const search::YoutubeAsk& ask) override;
    tl::expected<std::vector<search::Visual>, search::SiteErr> extra(search::Extra source, search::Kind kind,
                                                                     const std::string& query,
                                                                     const std::string& orientation,
                                                                     const std::string& quality) override;
    std::vector<search::NamePicture> names(const std::vector<search::NameAsk>& parts,
                                           const std::optional<std::string>& topic) override;
};

/// The site error of a stock client's failure: too many → limit, key refused → fatal, else failed.
[[nodiscard]] search::SiteErr site_err(const kavro_net::stock::StockErr& err);

}  // namespace kavro_run::sources
