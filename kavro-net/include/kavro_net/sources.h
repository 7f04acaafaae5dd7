// Pictures and clips from the public archives (the NASA Image and Video Library, DVIDS, the Internet Archive),
// each hit turned into a `Visual` with its credit and licence, and the small toolkit the archive clients share.
// Every search blocks for up to the transport's time-out and may start a few threads of its own: call it from a
// worker, never from a frame.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model/visual.h"
#include "kavro_net/http.h"
#include "kavro_net/stock.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro_net::sources {

using kavro_core::model::Visual;
using stock::Endpoints;
using stock::StockErr;
using stock::StockErrKind;
using Json = kavro_core::json::Value;

// ---- Toolkit ------------------------------------------------------------------------------------------------------

/// A reply of `get_json`: its status and its body read as JSON (none when the body is not JSON).
struct Got {
    std::uint16_t status = 0;
    std::optional<Json> body{};
};

/// One GET expecting JSON: ("accept", "application/json"), then ("user-agent", "Kavro") unless one of the
/// caller's headers (at most two) is a user-agent, then those headers. None when no reply came; the status is not
/// judged here.
[[nodiscard]] std::optional<Got> get_json(http::Http& transport, std::string url, const stock::Pairs& headers = {});

/// The archives whose answers are judged alike.
enum class Archive : std::uint8_t { Nasa, InternetArchive, Dvids };

/// A reply judged by the service's rules: a 2xx status gives its body (possibly none), anything else a sentence.
[[nodiscard]] tl::expected<std::optional<Json>, StockErr> judged(Archive service, std::optional<Got> got);

/// Runs `f` on every item, each on a thread of its own, and gives the results that are present in item order. An
/// item whose function throws gives nothing; the others go on.
template <class T, class F>
[[nodiscard]] auto at_once(std::vector<T> items, const F& f)
    -> std::vector<typename std::invoke_result_t<const F&, T>::value_type> {
    using R = typename std::invoke_result_t<const F&, T>::value_type;
    std::vector<std::optional<R>> results(items.size());
    {
        std::vector<std::jthread> threads;
        threads.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto run = [&results, &f, i](T item) {
                try {
                    results[i] = f(std::move(item));
                } catch (...) {
                    results[i].reset();
                }
            };
            try {
                threads.emplace_back(run, std::move(items[i]));
            } catch (const std::system_error&) {
                run(std::move(items[i]));  // no thread to be had: this item runs here
            }
        }
    }
    std::vector<R> out;
    for (auto& r : results) {
        if (r) out.push_back(std::move(*r));
    }
    return out;
}

/// A finished JSON object read into a `Visual` (it must carry "id" and "kind"); none otherwise.
[[nodiscard]] std::optional<Visual> visual(Json value);

/// The text cut to at most `n` UTF-16 code units; a surrogate pair split by the cut ends in U+FFFD.
[[nodiscard]] std::string cut(std::string_view text, std::size_t n);
/// Every run of white space replaced by one space; nothing trimmed.
[[nodiscard]] std::string one_space(std::string_view text);
/// `one_space`, cut to 300 units; "Untitled" when that is empty.
[[nodiscard]] std::string title_of(std::string_view text);
/// The title, then every keyword, joined by ", ".
[[nodiscard]] std::string alt_of(std::string_view title, const std::vector<std::string>& keywords);
/// A JSON number as a finite float; anything else 0.
[[nodiscard]] double num(const Json* value);
/// A JSON number, or a JSON string holding a decimal number, as a finite float; anything else 0.
[[nodiscard]] double number(const Json* value);
/// A JSON string trimmed of Unicode white space; anything else the empty text.
[[nodiscard]] std::string str_of(const Json* value);
/// As `str_of`; also the first element of an array when that is a string.
[[nodiscard]] std::string a_str(const Json* value);

/// An address accepted by `on_host`: its normalised text and its path.
struct HostUrl {
    std::string text;
    std::string path;
};
/// The address when it is absolute https on exactly `host` (names compared lower-cased) with a path beginning
/// with `prefix`; none otherwise.
[[nodiscard]] std::optional<HostUrl> on_host(std::string_view url, std::string_view host, std::string_view prefix);
/// Percent escapes decoded (bytes that are not UTF-8 become U+FFFD), a "+" kept, the text ending before its first
/// "&".
[[nodiscard]] std::string percent_decode(std::string_view text);
/// The folded words: lower case, accents and other combining marks dropped, split at anything but letters and
/// numbers.
[[nodiscard]] std::vector<std::string> tokens(std::string_view text);
/// The plain text of an HTML fragment of archive metadata: elements hidden with "display: none" and "(talk)" links
/// dropped, tags removed, white space folded and trimmed; none when nothing is left.
[[nodiscard]] std::optional<std::string> plain(std::string_view html);

// ---- NASA Image and Video Library ---------------------------------------------------------------------------------

/// Up to five pictures of at least 1280 pixels on the long side, wide for "landscape" and tall for any other
/// orientation, credited to NASA or JPL only.
[[nodiscard]] tl::expected<std::vector<Visual>, StockErr> nasa_photos(http::Http& transport, const Endpoints& at,
                                                                      std::string_view query,
                                                                      std::string_view orientation);
/// Up to three clips of at most ten minutes that are footage rather than briefings or news.
[[nodiscard]] tl::expected<std::vector<Visual>, StockErr> nasa_clips(http::Http& transport, const Endpoints& at,
                                                                     std::string_view query);
/// One GET judged by NASA's sentences.
[[nodiscard]] tl::expected<std::optional<Json>, StockErr> nasa_get(http::Http& transport, std::string url);
/// One search hit as a picture; none when the hit does not qualify.
[[nodiscard]] std::optional<Visual> nasa_photo(const Json& hit, const Endpoints& at, std::string_view query,
                                               std::string_view orientation);
/// One search hit as a clip (two more requests: the asset list and the clip's metadata); none when it does not
/// qualify or a request fails.
[[nodiscard]] std::optional<Visual> nasa_clip(http::Http& transport, const Endpoints& at, const Json& hit,
                                              std::string_view query);
/// A clip's length in seconds from its metadata ("H:MM:SS.s" or "12.5 s"); none otherwise.
[[nodiscard]] std::optional<double> nasa_duration(const Json& metadata);
[[nodiscard]] Json nasa_license(const Endpoints& at);
/// Up to eight trimmed, non-empty keywords of a hit record.
[[nodiscard]] std::vector<std::string> nasa_keywords(const Json& record);
/// Whether a clip's credit is NASA's own (or empty).
[[nodiscard]] bool nasa_clip_credit(std::string_view credit);
/// Whether a credit line of the description names another agency, company or photo service.
[[nodiscard]] bool third_party_in_text(std::string_view description);
/// Whether a clip title promises footage rather than a briefing, interview, news and the like.
[[nodiscard]] bool is_footage_title(std::string_view title);

// ---- Topic tests --------------------------------------------------------------------------------------------------

/// The text lower-cased, every run of anything but letters and numbers one space, trimmed, with one space before
/// and after.
[[nodiscard]] std::string flat(std::string_view text);
/// Whether the text speaks of space flight or astronomy (whole words and phrases of a fixed list).
[[nodiscard]] bool is_space_text(std::string_view text);
/// Whether the text speaks of the armed forces.
[[nodiscard]] bool is_military_text(std::string_view text);

// ---- DVIDS --------------------------------------------------------------------------------------------------------

/// Up to three B-Roll clips of at most ten minutes, with the user's own API key. An empty key or query gives an
/// empty list without a request.
[[nodiscard]] tl::expected<std::vector<Visual>, StockErr> dvids_clips(http::Http& transport, const Endpoints& at,
                                                                      std::string_view key, std::string_view query);
/// One accepted id's asset as a clip; none when it does not qualify or the request fails.
[[nodiscard]] std::optional<Visual> dvids_clip(http::Http& transport, const Endpoints& at, std::string_view id,
                                               std::string_view query, std::string_view key);
/// A clip page on the DVIDS site in normalised form; empty otherwise.
[[nodiscard]] std::string dvids_page(const Json* value, const Endpoints& at);

// ---- Internet Archive ---------------------------------------------------------------------------------------------

/// Up to three films of the archive's public-domain film collections.
[[nodiscard]] tl::expected<std::vector<Visual>, StockErr> archive_films(http::Http& transport, const Endpoints& at,
                                                                        std::string_view query);
/// The advanced-search expression of a text; none when it holds no word.
[[nodiscard]] std::optional<std::string> archive_query(std::string_view text);
/// One GET judged by the Internet Archive's sentences.
[[nodiscard]] tl::expected<std::optional<Json>, StockErr> archive_get(http::Http& transport, std::string url);
/// One item's best MP4 as a clip; none when it does not qualify or the request fails.
[[nodiscard]] std::optional<Visual> archive_film(http::Http& transport, const Endpoints& at,
                                                 std::string_view identifier, std::string_view query);
/// The time in seconds of a thumbnail frame's file name ("….thumbs/name_000045.jpg" is 45); none for other names.
[[nodiscard]] std::optional<double> thumb_second(std::string_view name);

// ---- Wikipedia pictures for names ---------------------------------------------------------------------------------

/// A (kind, words) part of a script's plan; only parts of kind "name" are looked up.
struct NamePart {
    std::string kind;
    std::string words;
};
/// A picture found for the part at `position` of the caller's list.
struct NamedPicture {
    std::size_t position = 0;
    Visual visual;
};
/// The lead picture of the English Wikipedia article of every distinct proper name among the parts (at most 20
/// names, four looked up at a time); a short form ("Einstein") takes the picture of a longer one that covers it.
/// Names without a picture are absent; nothing here fails.
[[nodiscard]] std::vector<NamedPicture> wikipedia_for_names(http::Http& transport, const Endpoints& at,
                                                            const std::vector<NamePart>& parts,
                                                            std::optional<std::string_view> topic);
/// The proper name a text holds: the best-scoring run of capitalised words, stop words not counted.
[[nodiscard]] std::optional<std::string> proper_name(std::string_view text);
/// One name's picture; none when there is no qualifying article or picture.
[[nodiscard]] std::optional<Visual> wikipedia_picture(http::Http& transport, const Endpoints& at, std::string_view name,
                                                      std::optional<std::string_view> topic);
/// The first search hit whose words are all the name's (a one-word title only for a one-word name).
[[nodiscard]] std::optional<std::string> article_named(http::Http& transport, const Endpoints& at,
                                                       const std::vector<std::string>& name_tokens,
                                                       std::string_view search);
/// One API question; the answer when it is a JSON object with a 2xx status.
[[nodiscard]] std::optional<Json> wiki_ask(http::Http& transport, const Endpoints& at, stock::Pairs params);
/// The first page object of an answer.
[[nodiscard]] std::optional<Json> first_page(const std::optional<Json>& answer);
/// A picture address on the upload host (scheme-relative taken as https, the query dropped); none otherwise.
[[nodiscard]] std::optional<std::string> clean_url(std::string_view text, const Endpoints& at);
/// Two 32-bit FNV-1a hashes of the text's UTF-16 code units as 16 hex digits.
[[nodiscard]] std::string hex16(std::string_view text);

}  // namespace kavro_net::sources
