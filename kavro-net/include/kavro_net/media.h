// The sound searches and the footage search run by the maker's server for a signed-in user without own keys. The
// server answers with the services' JSON hits unchanged; the callers turn them into tracks and visuals.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "kavro_net/account_values.h"
#include "kavro_net/library.h"

namespace kavro_net::media {

using Hits = std::vector<kavro_core::json::Value>;

/// The hits of an answer: its "results" array; none for a missing answer, no object or no such array.
[[nodiscard]] Hits results(const kavro_core::json::Value* answer);

/// The signed-in account's sound searches. Holds no state of its own; may be used from several jobs at once.
class MediaApi {
  public:
    explicit MediaApi(std::shared_ptr<library::LibraryApi> api) : api_(std::move(api)) {}
    /// Freesound hits of `count` lasting `min_s` to `max_s` seconds; the server's error unchanged.
    [[nodiscard]] account::AccountResult<Hits> freesound(std::string_view query, std::uint32_t count, double min_s,
                                                         double max_s) const;
    /// Openverse audio hits; the server's error unchanged.
    [[nodiscard]] account::AccountResult<Hits> openverse_audio(std::string_view query) const;

  private:
    std::shared_ptr<library::LibraryApi> api_;
};

/// The maker's footage library searched for `query` (at most 600 characters), 1 to 20 hits; the server's error
/// unchanged, any answer without a "results" array no hits.
[[nodiscard]] account::AccountResult<Hits> footage_search(library::LibraryApi& api, std::string_view query,
                                                          std::uint32_t limit);

}  // namespace kavro_net::media
