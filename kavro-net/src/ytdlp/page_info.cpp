/*
 * Turns the JSON yt-dlp prints for one page into a PageInfo, or into the Skip that tells why the
 * page cannot be used. parse_page_info tests in a fixed order (shape, playlist, live, address,
 * duration, formats), and the first test that fails decides the reason. The formats that pass are
 * kept as pointers into the parsed document, so that document must outlive them. pick_direct then
 * looks in the same list for one plain file, which can save a page whose formats are all too big
 * to download.
 */
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_net/guard.h"
#include "kavro_net/ytdlp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_net::ytdlp {

namespace json = kavro_core::json;

namespace {

// 512 × 1024 × 1024 bytes, the same limit as the "512M" in download_args. A format of exactly this
// size still passes.
constexpr double MAX_FORMAT_BYTES = 536'870'912.0;

const json::Value* member(const json::Object& o, std::string_view key) { return o.if_contains(key); }

std::optional<std::string> text_of(const json::Object& o, std::string_view key) {
    if (const auto s = json::str_of(o, key)) return std::string(*s);
    return std::nullopt;
}

// Drops NaN and infinity along with absent keys and values that are not numbers. NaN compares
// false with everything, so a NaN duration would otherwise pass both length limits in
// parse_page_info.
std::optional<double> finite_of(const json::Object& o, std::string_view key) {
    const json::Value* v = member(o, key);
    const auto x = v ? json::as_number(*v) : std::nullopt;
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, which bytes above 127 become where char is
    // signed; hence the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The codec decides first and the extension only when no codec is given: without "vcodec", an
// "ext" of "MP4" counts as video and "m4a" does not. A "video_ext" of "none" rules a format out
// even if a codec is named.
bool is_video_format(const json::Value& f) {
    const json::Object* o = f.if_object();
    if (!o) return false;
    const auto vcodec = json::str_of(*o, "vcodec");
    // An absent codec is an empty optional and never equals "none", so it goes on to the extension
    // test.
    if (vcodec == std::optional<std::string_view>("none")) return false;
    if (json::str_of(*o, "video_ext") == std::optional<std::string_view>("none")) return false;
    if (vcodec) return true;
    static constexpr std::array<std::string_view, 6> EXTS = {"mp4", "m4v", "mov", "mkv", "webm", "ts"};
    const std::string ext = lower(json::str_of(*o, "ext").value_or(""));
    return std::ranges::find(EXTS, ext) != EXTS.end();
}

// A stated protocol wins over the address. The empty string stands for unknown and matches none of
// the protocols the callers accept, so such a format is dropped.
std::string protocol_of(const json::Object& f) {
    if (auto p = json::str_of(f, "protocol"); p && !p->empty()) return std::string(*p);
    if (auto u = json::str_of(f, "url"); u && u->starts_with("https://")) return "https";
    return {};
}

// The exact size is preferred to the estimate. No value means the size is unknown, which
// parse_page_info counts as small enough to try.
std::optional<double> size_of(const json::Object& f) {
    if (auto s = finite_of(f, "filesize")) return s;
    return finite_of(f, "filesize_approx");
}

// Whether `name` is an HTTP token: a header name that cannot end the line or start another header.
bool is_token(std::string_view name) {
    static constexpr std::string_view EXTRA = "!#$%&'*+-.^_`|~";
    // all_of is true for an empty range, so an empty name has to be ruled out separately.
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || EXTRA.find(c) != std::string_view::npos;
    });
}

// The request headers a format names: one-line values of at most 4,096 UTF-16 units under token names.
std::vector<std::pair<std::string, std::string>> headers_of(const json::Object& f) {
    std::vector<std::pair<std::string, std::string>> out;
    const json::Value* h = member(f, "http_headers");
    if (h == nullptr || !h->is_object()) return out;
    for (const auto& [name, value] : h->get_object()) {
        // One unfit header is left out by itself; the others of the format are still kept.
        if (!value.is_string() || !is_token(name)) continue;
        const std::string_view v(value.get_string());
        if (v.find_first_of("\r\n") != std::string_view::npos) continue;
        if (kavro_core::text::utf16_length(v) > 4096) continue;
        out.emplace_back(std::string(name), std::string(v));
    }
    return out;
}

// A height that counts: finite and above 0.
std::optional<double> height_of(const json::Object& f) {
    const auto h = finite_of(f, "height");
    return h && *h > 0 ? h : std::nullopt;
}

// The direct https file of at most 720 lines that can be fetched without the reader: the tallest, then the best
// codec, then MP4.
std::optional<WebFormat> pick_direct(const std::vector<const json::Object*>& formats) {
    // "ts" passes is_video_format but is not in this list, so such a format is left to the reader.
    static constexpr std::array<std::string_view, 5> EXTS = {"webm", "mp4", "m4v", "mov", "mkv"};
    std::vector<const json::Object*> candidates;
    for (const json::Object* f : formats) {
        const std::string ext = lower(json::str_of(*f, "ext").value_or(""));
        if (std::ranges::find(EXTS, ext) == EXTS.end() || protocol_of(*f) != "https") continue;
        const auto url = json::str_of(*f, "url");
        if (!url || !guard::check_page_url(*url)) continue;
        // An unknown height passes here and counts as 0 in the sort, which puts it behind every
        // format with a known height. 720 stays, 1080 goes.
        if (const auto height = height_of(*f); height && *height > 720) continue;
        candidates.push_back(f);
    }
    // With 720 vp9, 720 avc1 and 480 avc1, the 720 avc1 file comes first: height ties, then rank 0
    // beats rank 1. Full ties keep the page's order because the sort is stable. The last test must
    // be false for two MP4 files, since the sort needs a strict ordering.
    std::ranges::stable_sort(candidates, [](const json::Object* a, const json::Object* b) {
        const double ha = height_of(*a).value_or(0);
        const double hb = height_of(*b).value_or(0);
        if (ha != hb) return ha > hb;
        const unsigned ca = codec_rank(json::str_of(*a, "vcodec"));
        const unsigned cb = codec_rank(json::str_of(*b, "vcodec"));
        if (ca != cb) return ca < cb;
        return lower(json::str_of(*a, "ext").value_or("")) == "mp4" &&
               lower(json::str_of(*b, "ext").value_or("")) != "mp4";
    });
    if (candidates.empty()) return std::nullopt;
    const json::Object& f = *candidates.front();
    // The address that check_page_url returns is the one stored, not the raw text. Reading "url"
    // without a test relies on the filter above having found it in each candidate.
    const auto url = guard::check_page_url(*json::str_of(f, "url"));
    if (!url) return std::nullopt;
    WebFormat out;
    out.width = finite_of(f, "width");
    out.height = height_of(f);
    out.size = size_of(f);
    out.url = *url;
    out.headers = headers_of(f);
    if (const auto ext = json::str_of(f, "ext")) out.ext = lower(*ext);
    if (const auto codec = json::str_of(f, "vcodec")) out.vcodec = std::string(*codec);
    return out;
}

// The page's stills: "thumbnail", then every "thumbnails" entry's "url", public https and each once; of more than
// three, the first and two spread over the rest.
std::vector<std::string> stills_of(const json::Object& o) {
    std::vector<std::string> kept;
    const auto take = [&](const json::Value* v) {
        if (v == nullptr || !v->is_string()) return;
        const auto checked = guard::check_page_url(std::string_view(v->get_string()));
        // Duplicates are compared in the form check_page_url returns, not as the page wrote them.
        if (checked && std::ranges::find(kept, *checked) == kept.end()) kept.push_back(*checked);
    };
    take(o.if_contains("thumbnail"));
    if (const json::Value* list = o.if_contains("thumbnails"); list && list->is_array()) {
        for (const json::Value& t : list->get_array()) {
            if (t.is_object()) take(t.get_object().if_contains("url"));
        }
    }
    if (kept.size() <= 3) return kept;
    const std::size_t n = kept.size();
    std::vector<std::string> out{kept[0]};
    // With 10 stills the positions are 1 + 9/3 = 4 and 1 + 18/3 = 7, so 0, 4 and 7 are returned.
    // With 4 they are 2 and 3, which is still in range.
    for (const std::size_t at : {1 + (n - 1) / 3, 1 + 2 * (n - 1) / 3}) {
        if (std::ranges::find(out, kept[at]) == out.end()) out.push_back(kept[at]);
    }
    return out;
}

// A key with an unusable value gives way to the next one. Any "@" rules a text out, so a handle
// such as "@studio" is passed over too.
std::optional<std::string> creator_of(const json::Object& o) {
    for (const std::string_view key : {"uploader", "channel", "creator", "artist"}) {
        const auto t = json::str_of(o, key);
        if (!t) continue;
        std::string clean(kavro_core::text::trim(*t));
        // An e-mail address is not a name to credit.
        if (clean.empty() || clean.find('@') != std::string::npos) continue;
        return kavro_core::text::utf16_prefix(clean, 120);
    }
    return std::nullopt;
}

}  // namespace

// Lower is better. A missing codec ranks 4, ahead of a named but unknown one at 5. Only the start
// is compared, so "avc1.64001f" ranks 0.
unsigned codec_rank(std::optional<std::string_view> codec) {
    if (!codec) return 4;
    const std::string c = lower(*codec);
    if (c.starts_with("avc") || c.starts_with("h264")) return 0;
    if (c.starts_with("vp9") || c.starts_with("vp09")) return 1;
    if (c.starts_with("av1") || c.starts_with("av01")) return 2;
    if (c.starts_with("hev") || c.starts_with("hvc") || c.starts_with("h265")) return 3;
    return 5;
}

tl::expected<PageInfo, Skip> parse_page_info(std::string_view json_text, double longest) {
    // One page's details: its formats, thumbnails and chapters, a few megabytes at most.
    auto parsed = json::parse(kavro_core::text::trim(json_text), json::Bounds{16 << 20, 0});
    if (!parsed || !parsed->is_object()) return tl::make_unexpected(Skip::Unreadable);
    // Points into `parsed`, as do the formats collected below; `parsed` must stay in place until
    // the result is filled.
    const json::Object* page = &parsed->get_object();
    if (json::str_of(*page, "_type") == std::optional<std::string_view>("playlist")) {
        const json::Value* entries = member(*page, "entries");
        const json::Value* first = nullptr;
        if (entries && entries->is_array()) {
            for (const json::Value& e : entries->get_array()) {
                // Nulls and plain values are stepped over. The first object or array ends the
                // search, and an array then gives NoVideo.
                if (e.is_object() || e.is_array()) {
                    first = &e;
                    break;
                }
            }
        }
        if (!first || !first->is_object()) return tl::make_unexpected(Skip::NoVideo);
        page = &first->get_object();
    }
    // From here on a playlist is judged by its first entry alone. A finished stream marked
    // "was_live" is not stopped by the status test.
    const auto live = json::str_of(*page, "live_status");
    if (json::flag_of(*page, "is_live") || live == std::optional<std::string_view>("is_upcoming") ||
        live == std::optional<std::string_view>("is_live")) {
        return tl::make_unexpected(Skip::Live);
    }
    auto url = text_of(*page, "webpage_url");
    // Used only when "webpage_url" is absent. One that is present but refused by check_page_url is
    // not replaced.
    if (!url) url = text_of(*page, "original_url");
    const auto checked = url ? guard::check_page_url(*url) : std::nullopt;
    if (!checked) return tl::make_unexpected(Skip::Refused);
    const auto duration = finite_of(*page, "duration");
    if (!duration) return tl::make_unexpected(Skip::Unreadable);
    // Both limits are inclusive: a duration of exactly 3 or exactly `longest` passes.
    if (*duration < 3) return tl::make_unexpected(Skip::TooShort);
    if (*duration > longest) return tl::make_unexpected(Skip::TooLong);
    std::vector<const json::Object*> formats;
    if (const json::Value* list = member(*page, "formats"); list && list->is_array()) {
        for (const json::Value& f : list->get_array()) {
            if (!is_video_format(f)) continue;
            const std::string protocol = protocol_of(f.get_object());
            // These are the three protocols web_format asks for, so a page is kept only for
            // formats a download could select.
            if (protocol == "https" || protocol == "m3u8_native" || protocol == "http_dash_segments") {
                formats.push_back(&f.get_object());
            }
        }
    }
    if (formats.empty()) return tl::make_unexpected(Skip::NoVideo);
    PageInfo info;
    info.page_url = *checked;
    info.duration = *duration;
    info.can_download = std::ranges::any_of(formats, [](const json::Object* f) {
        const auto size = size_of(*f);
        return !size || *size <= MAX_FORMAT_BYTES;
    });
    info.direct = pick_direct(formats);
    // pick_direct does not look at size. A page whose one format is an https MP4 of 600,000,000
    // bytes has can_download false but is kept for its direct file.
    if (!info.can_download && !info.direct) return tl::make_unexpected(Skip::TooBig);
    info.title =
        kavro_core::text::utf16_prefix(std::string(kavro_core::text::trim(text_of(*page, "title").value_or(""))), 200);
    info.creator = creator_of(*page);
    if (const auto license = json::str_of(*page, "license")) {
        std::string kept = kavro_core::text::utf16_prefix(std::string(kavro_core::text::trim(*license)), 200);
        if (!kept.empty()) info.license = std::move(kept);
    }
    // Width and height fall back to the page's values separately, so a direct file that states
    // only its height takes the page's width.
    info.width = info.direct && info.direct->width ? info.direct->width : finite_of(*page, "width");
    info.height = info.direct && info.direct->height ? info.direct->height : finite_of(*page, "height");
    info.stills = stills_of(*page);
    return info;
}

}  // namespace kavro_net::ytdlp
