/*
 * Loads the voices of two speech services over HTTP and reduces their JSON to rows of id, name and
 * short description. For either service a loop fetches one page with `get`, hands the body to that
 * service's page reader, and adds the rows to a `Rows` that drops repeated ids. It ends when a
 * page announces no successor or after MOST_PAGES pages. A failed page fails the whole call, so
 * rows gathered before it are not returned, while a list element without a usable id is merely
 * left out.
 */
#include <kavro_core/icu_text.h>
#include <kavro_run/js.h>
#include <kavro_voice/ai33.h>
#include <kavro_voice/elevenlabs.h>
#include <kavro_voice/voices.h>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <boost/json.hpp>

namespace kavro_voice::voices {

namespace json = kavro_core::json;

namespace {

// Covers a request that got no reply at all; a reply with an error status is worded by the caller
// instead.
constexpr std::string_view UNREACHED = "The voice list couldn't be reached.";

// `v` must already be known to hold a string: the callers test is_string() first. The result owns
// its text, so it may outlive the JSON.
std::string trimmed_text(const json::Value& v) {
    const auto& s = v.get_string();
    return std::string(kavro_run::js::trim(std::string_view(s.data(), s.size())));
}

// The accent as a label: "_" made spaces and its first character upper-cased by the full mapping ("ß" → "SS").
std::string accent_label(std::string accent) {
    // Working byte by byte is fine in UTF-8, because "_" is ASCII and never occurs inside a
    // multi-byte character.
    for (char& c : accent)
        if (c == '_') c = ' ';
    icu::UnicodeString text = kavro_core::icu_text::from_utf8(accent);
    // Steps over one code point, not one UTF-16 unit, so a first character made of a surrogate
    // pair stays whole.
    const int32_t first = text.moveIndex32(0, 1);
    icu::UnicodeString head(text, 0, first);
    // The root locale keeps the result the same on any machine; under a Turkish locale "irish"
    // would start with a dotted capital.
    head.toUpper(icu::Locale::getRoot());
    std::string out;
    head.toUTF8String(out);
    // toUTF8String appends, so the untouched rest lands behind the upper-cased head: "us_southern"
    // becomes "Us southern".
    icu::UnicodeString(text, first).toUTF8String(out);
    return out;
}

// The voice of one element, or none when it has no usable id; `fallback_name` is for an element without a name
// (none: the id).
std::optional<VoiceRow> row_of(const json::Value& element, std::optional<std::string_view> fallback_name,
                               const json::Value* accent, const json::Value* gender) {
    const auto* o = element.if_object();
    if (!o) return std::nullopt;
    const auto* id = o->if_contains("voice_id");
    if (!id || !id->is_string()) return std::nullopt;
    VoiceRow row;
    row.id = trimmed_text(*id);
    // Tested after trimming, so an id of spaces counts as no id.
    if (row.id.empty()) return std::nullopt;
    if (const auto* name = o->if_contains("name"); name && name->is_string()) row.name = trimmed_text(*name);
    // Reached for a name that is absent, not a string or blank after trimming.
    if (row.name.empty()) row.name = fallback_name ? std::string(*fallback_name) : row.id;
    row.about = about(accent, gender);
    return row;
}

// Passes a null object on as a null member, which lets callers chain lookups without testing each
// level.
const json::Value* member(const json::Object* o, std::string_view key) { return o ? o->if_contains(key) : nullptr; }

}  // namespace

void Rows::add(VoiceRow row) {
    // The first row with an id wins and later ones are dropped. The id is copied into the set
    // before the row is moved from, and rows keep the order in which they arrived.
    if (!ids_.insert(row.id).second) return;
    rows_.push_back(std::move(row));
}

// Only a failed send is an error here. A reply with any HTTP status comes back as a value, so
// callers must check `status` before they read the body.
tl::expected<Got, VoiceError> get(kavro_net::http::Http& http, std::string_view url, std::string_view key,
                                  std::stop_token stop) {
    kavro_net::http::HttpRequest request;
    request.method = "GET";
    request.url = std::string(url);
    request.headers = {{"xi-api-key", std::string(key)}, {"accept", "application/json"}};
    auto reply = http.send(std::move(request), std::move(stop));
    if (!reply) return tl::make_unexpected(std::string(UNREACHED));
    Got got;
    // Stored before parsing: a body that isn't JSON still leaves its status for the caller to
    // report, and `got.body` then keeps its initial value.
    got.status = reply->status;
    // A list of voices or one voice's details.
    if (auto parsed = json::parse(reply->body, json::Bounds{4 << 20, 0})) got.body = std::move(*parsed);
    return got;
}

// Either pointer may be null, and values that are blank or not strings are skipped. "british_rp"
// with "Female" gives "British rp · female"; with neither, the result is empty and has no
// separator.
std::string about(const json::Value* accent, const json::Value* gender) {
    std::vector<std::string> parts;
    if (accent && accent->is_string()) {
        if (std::string a = trimmed_text(*accent); !a.empty()) parts.push_back(accent_label(std::move(a)));
    }
    if (gender && gender->is_string()) {
        if (std::string g = trimmed_text(*gender); !g.empty()) parts.push_back(kavro_core::icu_text::lower(g));
    }
    return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

// Here accent and gender sit in a nested "labels" object, which may be missing without losing the
// voice. A body that isn't an object gives an empty page with no successor.
Page read_eleven_page(const json::Value& body) {
    Page page;
    const auto* o = body.if_object();
    if (!o) return page;
    if (const auto* list = o->if_contains("voices"); list && list->is_array()) {
        for (const auto& element : list->get_array()) {
            const auto* labels = member(element.if_object(), "labels");
            const auto* l = labels ? labels->if_object() : nullptr;
            if (auto row = row_of(element, "Unnamed voice", member(l, "accent"), member(l, "gender")))
                page.rows.push_back(std::move(*row));
        }
    }
    const auto* more = o->if_contains("has_more");
    const auto* token = o->if_contains("next_page_token");
    // Both the flag and the token are required. Without a token the next address couldn't move
    // forward, so such a page is treated as the last one.
    if (more && more->is_bool() && more->get_bool() && token && token->is_string()) {
        page.more = true;
        page.next_token = std::string(token->get_string());
    }
    return page;
}

// Accent and gender are read from the element itself, and a nameless voice shows its id. Pages are
// asked for by number, so no token is read.
Page read_ai33_page(const json::Value& body) {
    Page page;
    const auto* o = body.if_object();
    if (!o) return page;
    if (const auto* list = o->if_contains("data"); list && list->is_array()) {
        for (const auto& element : list->get_array()) {
            const auto* e = element.if_object();
            if (auto row = row_of(element, std::nullopt, member(e, "accent"), member(e, "gender")))
                page.rows.push_back(std::move(*row));
        }
    }
    const auto* pagination = o->if_contains("pagination");
    const auto* more = member(pagination ? pagination->if_object() : nullptr, "has_more");
    // A missing or non-boolean flag counts as false and ends the paging.
    page.more = more && more->is_bool() && more->get_bool();
    return page;
}

tl::expected<std::vector<VoiceRow>, VoiceError> eleven_labs(kavro_net::http::Http& http, std::string_view key,
                                                            std::string_view base, std::stop_token stop) {
    const std::string k(kavro_run::js::trim(key));
    // A blank key is not an error: the result is an empty list and nothing is sent.
    if (k.empty()) return std::vector<VoiceRow>{};
    Rows rows;
    std::string url = fmt::format("{}/v2/voices?page_size=100", base);
    // The cap ends the loop even if the service keeps announcing more pages; the rows found until
    // then are returned.
    for (int p = 1; p <= MOST_PAGES; ++p) {
        // `stop` is copied, not moved, because the next round needs it again.
        auto got = get(http, url, k, stop);
        if (!got) return tl::make_unexpected(std::move(got.error()));
        if (got->status < 200 || got->status > 299)
            return tl::make_unexpected(fmt::format("Failed to load voices from ElevenLabs (HTTP {}).", got->status));
        Page page = read_eleven_page(got->body);
        for (auto& row : page.rows) rows.add(std::move(row));
        if (!page.more) break;
        // The next address depends on the token of the page just read, so pages can only be
        // fetched one after another.
        url = fmt::format("{}/v2/voices?page_size=100&next_page_token={}", base, elevenlabs::encode(page.next_token));
    }
    return rows.take();
}

tl::expected<std::vector<VoiceRow>, VoiceError> ai33(kavro_net::http::Http& http, std::string_view key,
                                                     std::string_view provider, std::string_view base,
                                                     std::stop_token stop) {
    const std::string k(kavro_run::js::trim(key));
    if (k.empty()) return std::vector<VoiceRow>{};
    Rows rows;
    for (int p = 1; p <= MOST_PAGES; ++p) {
        const std::string url =
            fmt::format("{}/v3/voices?provider={}&page={}&page_size=100", base, elevenlabs::encode(provider), p);
        auto got = get(http, url, k, stop);
        if (!got) return tl::make_unexpected(std::move(got.error()));
        // Must come before the general range check, which would otherwise report a refused key as
        // a plain failed fetch.
        if (got->status == 401 || got->status == 403)
            return tl::make_unexpected(std::string("Invalid AI33 Pro API key."));
        if (got->status < 200 || got->status > 299)
            return tl::make_unexpected(fmt::format("Failed to fetch AI33 Pro voices ({}).", got->status));
        Page page = read_ai33_page(got->body);
        for (auto& row : page.rows) rows.add(std::move(row));
        // Pages count from 1, and the loop variable alone selects the next one.
        if (!page.more) break;
    }
    return rows.take();
}

}  // namespace kavro_voice::voices
