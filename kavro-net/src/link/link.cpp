/*
 * Turns a time window of a web video into the JSON record of a visual and its clip, and works out
 * the page and still addresses that go with it. link_visual is where most helpers meet: it rounds
 * the window's ends to milliseconds, then builds the id, the clip address and the duration from
 * the rounded ends, so the three agree. canonical_page and still_media_url give nothing for an
 * address guard::check_page_url turns down, while link_visual takes its info as given. No state is
 * kept between calls.
 */
#include "kavro_net/link.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kavro_core/text.h"
#include "kavro_core/weburl.h"
#include "kavro_net/guard.h"
#include "kavro_net/library_client.h"
#include "kavro_os/fnv.h"

namespace kavro_net::link {

namespace json = kavro_core::json;

namespace {

// The shortest decimal text that reads back as `x`, never with an exponent; "0" for either zero.
std::string link_seconds_text(double x) {
    // to_chars would write negative zero as "-0", and fixed3 can return one.
    if (x == 0) return "0";
    // Without an exponent the largest double needs 309 digits and the tiniest ones over 320
    // places, so 400 characters hold any finite value.
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

// Nearest millisecond, with halves going up even below zero: -0.0625 gives -0.062, where fixed3
// gives -0.063.
double link_millis(double x) { return std::floor(x * 1000 + 0.5) / 1000; }

// Two 32-bit hashes over the text's UTF-16 units, as 16 hex digits.
std::string link_window_digest(std::string_view text) {
    std::uint32_t h1 = kavro_os::fnv::OFFSET_32;
    // The second hash starts from another seed and multiplies by another number, so the two halves
    // differ for the same text. Both wrap at 32 bits.
    std::uint32_t h2 = kavro_os::fnv::PRIME_32;
    for (const char16_t u : kavro_core::text::utf16(text)) {
        h1 = kavro_os::fnv::fnv1a_32_unit(h1, u);
        h2 = (h2 ^ static_cast<std::uint32_t>(u)) * 1540483477u;
    }
    return fmt::format("{:08x}{:08x}", h1, h2);
}

json::Array link_first_three(const std::vector<std::string>& list) {
    json::Array out;
    for (std::size_t i = 0; i < list.size() && i < 3; ++i) out.emplace_back(list[i]);
    return out;
}

}  // namespace

// Three decimals, with halves going away from zero: 0.0625 becomes 62.5, then 63, then 0.063. The
// value is printed and read back so that the result is the double nearest to that decimal text.
// The work is done on the magnitude and the sign is put back at the end.
double fixed3(double x) {
    const double m = std::abs(x) * 1000;
    const double whole = std::floor(m);
    const double rounded = m - whole == 0.5 ? std::ceil(m) : std::round(m);
    const std::string text = fmt::format("{:.3f}", rounded / 1000);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    return std::signbit(x) ? -back : back;
}

// A window from 1.25 to 4 ends the address in "#t=1.25,4". The url must come without a fragment of
// its own, since one is appended here.
std::string clip_window_url(std::string_view url, double start, double end) {
    return fmt::format("{}#t={},{}", url, link_seconds_text(fixed3(start)), link_seconds_text(fixed3(end)));
}

std::optional<std::string> canonical_page(std::string_view text) {
    // The fragment goes first: the fetch check takes addresses without one.
    return guard::check_page_url(text.substr(0, text.find('#')));
}

// The name is the SHA-256 of the address exactly as given, so the same text maps to the same name
// and a change of case gives another.
std::optional<std::string> still_media_url(std::string_view text) {
    if (!guard::check_page_url(text)) return std::nullopt;
    const auto parsed = kavro_core::weburl::WebUrl::parse(text);
    if (!parsed) return std::nullopt;
    std::string path = parsed->path;
    for (char& c : path) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Only the lower-cased path picks the extension: "/a/Photo.PNG" gives png, and a path with
    // none of the four endings keeps jpg.
    std::string ext = "jpg";
    for (const std::string_view e : {"jpg", "jpeg", "png", "webp"}) {
        if (path.ends_with(fmt::format(".{}", e))) {
            ext = e;
            break;
        }
    }
    return fmt::format("kavro-media://web/{}.{}", library::sha256_hex(text), ext);
}

std::string host_of(std::string_view text) {
    const auto parsed = kavro_core::weburl::WebUrl::parse(text);
    if (!parsed) return {};
    std::string host = parsed->host;
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

json::Object link_visual(const LinkInfo& info, double start, double end) {
    const double s = link_millis(start);
    const double e = link_millis(end);
    // The id hashes the rounded window, so two windows that round to the same milliseconds of one
    // url share an id. Changing this text changes the ids of visuals made before.
    const std::string id =
        "web-link-" + link_window_digest(fmt::format("{}#{},{}", info.url, link_seconds_text(s), link_seconds_text(e)));
    const double w = info.width && *info.width > 0 ? *info.width : 1280;
    const double h = info.height && *info.height > 0 ? *info.height : 720;
    const double d = fixed3(e - s);
    const std::string address = clip_window_url(info.url, s, e);
    const std::string still = info.stills.empty() ? std::string() : info.stills.front();
    const std::string creator = info.creator ? *info.creator : host_of(info.url);
    json::Array checks;
    for (const int k : {1, 3, 5}) {
        // The checks fall at 1/6, 3/6 and 5/6 of the window and are stored relative to its start:
        // 10 to 16 gives 1, 3 and 5. Rounding can put s after start, so the clamp keeps offsets
        // from going negative; max keeps its bounds in order when end lies before start.
        const double t = std::clamp(start + k * (end - start) / 6, s, std::max(s, e));
        checks.push_back(json::num_value(fixed3(t - s)));
    }
    json::Object v;
    v["id"] = id;
    v["pexelsId"] = 0;
    v["query"] = info.title;
    v["sourceUrl"] = info.url;
    v["creatorName"] = creator;
    v["creatorUrl"] = "";
    v["thumbnailUrl"] = still;
    v["width"] = json::num_value(w);
    v["height"] = json::num_value(h);
    v["source"] = "web";
    v["license"] = json::Object{
        {"code", "web"}, {"name", info.licence ? *info.licence : std::string("licence not stated")}, {"url", info.url}};
    v["title"] = info.title.empty() ? creator : info.title;
    if (!info.web_stills.empty()) v["webStills"] = link_first_three(info.web_stills);
    v["kind"] = "video";
    v["durationSeconds"] = json::num_value(d);
    v["previewFrames"] = link_first_three(info.stills);
    v["checkFrameTimes"] = std::move(checks);
    json::Object file{{"url", address},
                      {"mimeType", "video/mp4"},
                      {"width", json::num_value(w)},
                      {"height", json::num_value(h)},
                      {"quality", h < 720 ? "sd" : "hd"}};
    json::Object clip;
    clip["id"] = id;
    clip["pexelsVideoId"] = 0;
    clip["sourceUrl"] = info.url;
    clip["creatorName"] = creator;
    clip["creatorUrl"] = "";
    clip["previewImageUrl"] = still;
    clip["durationSeconds"] = json::num_value(d);
    clip["width"] = json::num_value(w);
    clip["height"] = json::num_value(h);
    clip["files"] = json::Array{json::Value(std::move(file))};
    clip["matchedQuery"] = info.title;
    clip["score"] = 0;
    clip["confidence"] = "fair";
    v["clip"] = std::move(clip);
    return v;
}

}  // namespace kavro_net::link
