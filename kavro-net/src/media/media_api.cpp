/*
 * Searches for sounds and footage through the app's server and returns the raw "results" entries
 * of its answer. Each search cleans and shortens the query, makes one call, and hands the reply to
 * hits_of, which passes an account error on unchanged. An answer without a results array counts as
 * no hits, not as a failure.
 */
#include "kavro_net/media.h"

#include "kavro_core/stock.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_net::media {

namespace {

// The server takes at most 100 characters of a sound search, escaped as an address component.
std::string sound_words(std::string_view query) {
    // The cut comes before the escaping, so the limit counts the characters typed and cannot split
    // an escape: a space counts as one, though it is sent as three.
    const std::string clean = kavro_core::utf8::lossy(kavro_core::text::trim(query));
    return kavro_core::stock::uri_component(kavro_core::utf8::first(clean, 100));
}

account::AccountResult<Hits> hits_of(account::AccountResult<account::Reply> reply) {
    if (!reply) return tl::make_unexpected(std::move(reply.error()));
    return results(&account::json_of(*reply));
}

}  // namespace

// Accepts null and any JSON shape. The entries are copied, so the hits stay valid after the answer
// is gone.
Hits results(const kavro_core::json::Value* answer) {
    if (answer == nullptr || !answer->is_object()) return {};
    const auto* list = answer->get_object().if_contains("results");
    if (list == nullptr || !list->is_array()) return {};
    return Hits(list->get_array().begin(), list->get_array().end());
}

account::AccountResult<Hits> MediaApi::freesound(std::string_view query, std::uint32_t count, double min_s,
                                                 double max_s) const {
    // fmt's shortest form: 15 for a whole number, 0.2 for a fraction.
    const std::string path =
        fmt::format("/v1/media/freesound?q={}&min={}&max={}&count={}", sound_words(query), min_s, max_s, count);
    return hits_of(api_->call("GET", path, account::Empty{}, account::ReplyAs::Json));
}

account::AccountResult<Hits> MediaApi::openverse_audio(std::string_view query) const {
    const std::string path = fmt::format("/v1/media/openverse-audio?q={}", sound_words(query));
    return hits_of(api_->call("GET", path, account::Empty{}, account::ReplyAs::Json));
}

account::AccountResult<Hits> footage_search(library::LibraryApi& api, std::string_view query, std::uint32_t limit) {
    const std::string clean = kavro_core::utf8::lossy(kavro_core::text::trim(query));
    boost::json::object body;
    body["q"] = kavro_core::utf8::first(clean, 600);
    // A limit of 0 becomes 1 and 50 becomes 20. The query travels in a JSON body, so it is not
    // escaped as in the sound searches.
    body["limit"] = std::clamp<std::uint32_t>(limit, 1, 20);
    return hits_of(api.call("POST", "/v1/footage/search", account::Body{boost::json::value(std::move(body))},
                            account::ReplyAs::Json));
}

}  // namespace kavro_net::media
