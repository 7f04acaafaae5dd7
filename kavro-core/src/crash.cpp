/*
 * Turns a crash into a report of limited length, keeps it as JSON in a single file and reads it
 * back later. crash_record builds the report and keep_now writes it; pending reads it through
 * clean_report_text and clean_report, and yields nothing for a file that is too big, malformed or
 * too old. Reason, page and detail are cut to the same lengths when made and when read, so a file
 * changed on disk can't bring longer ones in. OpenMark separately keeps a project id in its own
 * file until it is cleared.
 */
#include "kavro_core/crash.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "detail/object_text.h"
#include "kavro_core/text.h"
#include "kavro_core/validate.h"
#include "kavro_os/fs.h"

namespace kavro_core::crash {
namespace {

// Ties a kind to the word stored in the JSON and to the words used in the message, so writing and
// reading share one table.
struct KindName {
    CrashKind kind;
    std::string_view json;
    std::string_view words;
};
// Main stands last for a reason: named falls back to the last row for a kind that has none.
constexpr std::array<KindName, 4> KINDS = {{
    {CrashKind::Page, "page", "the window"},
    {CrashKind::Gpu, "gpu", "the graphics part"},
    {CrashKind::Helper, "helper", "a helper process"},
    {CrashKind::Main, "main", "the app"},
}};

const KindName& named(CrashKind kind) {
    for (const auto& k : KINDS) {
        if (k.kind == kind) {
            return k;
        }
    }
    return KINDS.back();
}

// The first `n` Unicode scalar values of UTF-8 text (a cut-off sequence at the end is dropped whole).
std::string first_chars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    std::size_t count = 0;
    while (i < s.size() && count < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length: 0xE2 shifted right by four is 0xE, so three bytes. A
        // byte that can't lead a sequence counts as one character of one byte, which keeps the
        // loop moving on malformed text.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > s.size()) {
            break;
        }
        i += len;
        ++count;
    }
    return std::string(s.substr(0, i));
}

// Reduces an address to its path, so that the report carries neither host nor query. Text without
// a scheme is taken as a path already and has to start with a slash.
std::optional<std::string> page_path(std::string_view text) {
    std::string_view path;
    if (const auto scheme = text.find("://"); scheme != std::string_view::npos) {
        std::string_view rest = text.substr(scheme + 3);
        const auto hash = rest.find('#');
        // A fragment that starts with a slash is the page's route and wins over the path before
        // it: index.html#/edit/5?tab=1 ends as /edit/5. Any other fragment is cut off.
        if (hash != std::string_view::npos && hash + 1 < rest.size() && rest[hash + 1] == '/') {
            path = rest.substr(hash + 1);
        } else {
            if (hash != std::string_view::npos) {
                rest = rest.substr(0, hash);
            }
            const auto slash = rest.find('/');
            if (slash == std::string_view::npos) {
                return std::nullopt;
            }
            path = rest.substr(slash);
        }
    } else {
        path = text;
    }
    // Without a question mark find gives npos, and substr then keeps the whole path.
    path = path.substr(0, path.find('?'));
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    return first_chars(path, 200);
}

std::optional<std::string> string_of(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_string()) {
        return std::nullopt;
    }
    return std::string(v->get_string());
}

}  // namespace

CrashReport crash_record(CrashKind kind, std::string_view reason, std::optional<std::int64_t> exit_code,
                         std::optional<std::string_view> page, std::optional<std::string_view> detail,
                         const CrashFacts& facts) {
    CrashReport r;
    if (const std::string_view d = detail ? text::trim_ascii(*detail) : std::string_view(); !d.empty()) {
        // The home folder is replaced before the text is shortened. The other way round, the cut
        // could fall inside the folder's path and leave a piece that no longer matches.
        const std::string text =
            facts.home && !facts.home->empty() ? kavro_core::text::replace_every(d, *facts.home, "~") : std::string(d);
        r.detail = first_chars(text, 1200);
    }
    r.at = utc::rfc3339_ms(facts.now);
    r.reason = first_chars(reason, 60);
    r.version = facts.version;
    r.system = facts.system;
    r.page = page ? page_path(*page) : std::nullopt;
    r.exit_code = exit_code;
    r.kind = kind;
    return r;
}

std::string report_text(const CrashReport& r) {
    json::Object o;
    o["at"] = r.at;
    o["kind"] = named(r.kind).json;
    o["reason"] = r.reason;
    // Unset members are left out. clean_report refuses a page or detail that is null, so writing
    // null would make the whole report unreadable.
    if (r.exit_code) {
        o["exitCode"] = *r.exit_code;
    }
    o["version"] = r.version;
    o["system"] = r.system;
    if (r.page) {
        o["page"] = *r.page;
    }
    if (r.detail) {
        o["detail"] = *r.detail;
    }
    return json::to_text(o);
}

std::optional<CrashReport> clean_report(const json::Value& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const json::Object& o = value.get_object();
    const auto at = string_of(o, "at");
    const auto kind = string_of(o, "kind");
    const auto reason = string_of(o, "reason");
    const auto version = string_of(o, "version");
    const auto system = string_of(o, "system");
    // These five are required, and a time that doesn't parse counts as absent; one failure rejects
    // the report.
    if (!at || !kind || !reason || !version || !system || !utc::parse_rfc3339(*at)) {
        return std::nullopt;
    }
    CrashReport r;
    const auto k = std::find_if(KINDS.begin(), KINDS.end(), [&](const KindName& n) { return n.json == *kind; });
    if (k == KINDS.end()) {
        return std::nullopt;
    }
    r.kind = k->kind;
    // A null code means none. An unsigned value above INT64_MAX would not fit the field and
    // rejects the report, as does a fraction or a string.
    if (const auto* code = o.if_contains("exitCode"); code != nullptr && !code->is_null()) {
        if (code->is_int64()) {
            r.exit_code = code->get_int64();
        } else if (code->is_uint64() && code->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
            r.exit_code = static_cast<std::int64_t>(code->get_uint64());
        } else {
            return std::nullopt;
        }
    }
    // A wrong type rejects the report, whereas an empty text or a page without a leading slash is
    // merely dropped further down.
    for (const char* key : {"page", "detail"}) {
        if (const auto* v = o.if_contains(key); v != nullptr && !v->is_string()) {
            return std::nullopt;
        }
    }
    r.at = *at;
    r.reason = first_chars(*reason, 60);
    r.version = first_chars(*version, 32);
    r.system = first_chars(*system, 100);
    if (const auto page = string_of(o, "page"); page && !page->empty() && page->front() == '/') {
        r.page = first_chars(*page, 200);
    }
    if (const auto detail = string_of(o, "detail"); detail && !detail->empty()) {
        r.detail = first_chars(*detail, 1200);
    }
    return r;
}

std::optional<CrashReport> clean_report_text(std::string_view text) {
    const auto members = json::detail::object_members(text, "struct CrashReport");
    if (!members) {
        return std::nullopt;
    }
    // Repeated keys are looked for in the members of the text itself, ahead of the parse into an
    // object with one value per key.
    for (std::size_t i = 0; i < members->size(); ++i) {
        for (std::size_t j = i + 1; j < members->size(); ++j) {
            if ((*members)[i].key == (*members)[j].key) {
                return std::nullopt;
            }
        }
    }
    const auto value = json::parse(text);
    if (!value) {
        return std::nullopt;
    }
    return clean_report(*value);
}

std::string crash_message(const CrashReport& r) {
    const std::string cause = r.exit_code ? fmt::format("{}, code {}", r.reason, *r.exit_code) : r.reason;
    std::string out = fmt::format("Crash report \u2014 {} stopped ({})\nWhen: {}\nVersion: {}\nSystem: {}",
                                  named(r.kind).words, cause, r.at, r.version, r.system);
    if (r.page) {
        out += fmt::format("\nPage: {}", *r.page);
    }
    if (r.detail) {
        out += fmt::format("\n\n{}", *r.detail);
    }
    // The detail comes last, so it is the first thing to be shortened when the message passes 2000
    // characters.
    return first_chars(out, 2000);
}

void CrashStore::keep_now(const CrashReport& report) const {
    // Truncating means a new report replaces the one before it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << report_text(report);
}

std::optional<CrashReport> CrashStore::pending() const {
    std::error_code ec;
    // Only a regular file of a sensible size: a device or a huge file is not a report.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > MAX_FILE_BYTES || ec) {
        return std::nullopt;
    }
    const auto bytes = kavro_os::read_all(path);
    // The size is tested again on the bytes read, because the file can grow between the first
    // check and the read.
    if (!bytes || bytes->size() > MAX_FILE_BYTES) {
        return std::nullopt;
    }
    auto report = clean_report_text(*bytes);
    if (!report) {
        return std::nullopt;
    }
    const auto at = utc::parse_rfc3339(report->at);
    // Age is counted from the crash time in the report, not from the date of the file.
    if (!at || now - *at > OFFERED_FOR) {
        return std::nullopt;
    }
    return report;
}

void CrashStore::drop_report() const {
    std::error_code ec;
    // With the error_code form a failed removal throws nothing, and a file already gone is no
    // error.
    std::filesystem::remove(path, ec);
}

void OpenMark::set(std::string_view id) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // left tests the whole content with is_project_id, so nothing but the id may be written, not
    // even a line end.
    out << id;
}

void OpenMark::clear() const {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::optional<std::string> OpenMark::left() const {
    // A project id is at most 80 bytes; `read_all` refuses anything but a regular file of at most that.
    auto bytes = kavro_os::read_all(path, 80);
    if (!bytes || !validate::is_project_id(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace kavro_core::crash
