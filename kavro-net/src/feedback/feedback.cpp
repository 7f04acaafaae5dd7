/*
 * Builds and sends a feedback note, and collects optional facts about the page and the computer.
 * body_of checks the note and turns it into JSON; send posts that body through the library API and
 * passes on the error of either step. context_of and computer_facts_of leave out a value that
 * fails its check instead of reporting it. computer_facts reads the machine and hands plain values
 * to computer_facts_of, so the shaping itself doesn't touch the system.
 */
#include "kavro_net/feedback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kavro_core/base64.h"
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_os/fs.h"
#include "kavro_os/process.h"

namespace kavro_net::feedback {

namespace json = kavro_core::json;
using kavro_net::account::err;

namespace {

constexpr std::size_t MAX_FACT_CHARS = 100;
// Child outputs and system files read for the facts: a few lines each.
constexpr std::size_t MAX_OUTPUT_BYTES = 64 * 1024;

// Looks at the leading signature bytes alone and decodes nothing. The size test comes first, so
// the four indexes below exist.
bool readable_picture(const std::string& bytes) {
    if (bytes.size() < 4 || bytes.size() > MAX_SCREENSHOT_BYTES) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool jpeg = b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
    const bool png = b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47;
    return jpeg || png;
}

bool good_page(std::string_view page) {
    if (page.empty() || page.size() > 200 || page[0] != '/') return false;
    // Codes 33 to 126 are printable ASCII without the space. The slash is already checked, so "/"
    // alone passes.
    return std::all_of(page.begin() + 1, page.end(), [](char c) { return c >= 33 && c <= 126; });
}

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool letter(char c) { return lower(c) || (c >= 'A' && c <= 'Z'); }

// Takes two or three lowercase letters and at most one further part of two to eight letters: "en"
// and "pt-BR" pass, "EN" fails, "es-419" fails on its digits, and "zh-Hant-TW" fails because the
// second dash lands in the rest.
bool good_language(std::string_view tag) {
    const auto dash = tag.find('-');
    const auto base = tag.substr(0, dash);
    if (base.size() < 2 || base.size() > 3 || !std::all_of(base.begin(), base.end(), lower)) return false;
    if (dash == std::string_view::npos) return true;
    const auto rest = tag.substr(dash + 1);
    return rest.size() >= 2 && rest.size() <= 8 && std::all_of(rest.begin(), rest.end(), letter);
}

bool in_range(double x, double lo, double hi) { return std::isfinite(x) && x >= lo && x <= hi; }

// Callers test in_range first: casting a NaN or a value too big for 64 bits would be undefined.
std::int64_t whole(double x) { return static_cast<std::int64_t>(std::round(x)); }

// A fact as shown: plain, trimmed, at most 100 characters.
std::string fact(std::string_view raw) {
    // Control characters go before the trim, so blanks hidden behind them are trimmed too. The cut
    // counts characters, not bytes, and so can't split a UTF-8 sequence.
    const auto cleaned = plain(raw);
    const auto trimmed = std::string(kavro_core::text::trim(cleaned));
    return std::string(kavro_core::utf8::first(trimmed, MAX_FACT_CHARS));
}

// The processor's name and the memory size as Linux tells them (/proc/cpuinfo, /proc/meminfo).
std::string cpu_name() {
    // The file repeats a block for each logical processor, hence the larger limit of 1 MiB; the
    // first model name found is used.
    const auto info = kavro_os::read_all("/proc/cpuinfo", MAX_OUTPUT_BYTES * 16);
    if (!info) return {};
    const auto at = info->find("model name");
    if (at == std::string::npos) return {};
    const auto colon = info->find(':', at);
    const auto end = info->find('\n', at);
    // A colon past the line's end belongs to another line. With no line end, end is npos, the
    // largest value, and the test still holds.
    if (colon == std::string::npos || colon > end) return {};
    return info->substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
}

std::uint64_t memory_bytes() {
    const auto info = kavro_os::read_all("/proc/meminfo", MAX_OUTPUT_BYTES);
    if (!info) return 0;
    const auto at = info->find("MemTotal:");
    if (at == std::string::npos) return 0;
    std::uint64_t kib = 0;
    // Starts after the nine characters of the label and gathers digits up to the line end, passing
    // over blanks and the unit: "MemTotal: 16384 kB" gives 16384, then 16777216 bytes.
    for (std::size_t i = at + 9; i < info->size() && (*info)[i] != '\n'; ++i) {
        const char c = (*info)[i];
        if (c >= '0' && c <= '9') kib = kib * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return kib * 1024;
}

}  // namespace

std::string plain(std::string_view text) {
    // Made valid first, so that C2 below can only be a lead byte. Line breaks and tabs are dropped
    // as well; body_of doesn't pass the message through here, so its lines survive.
    const auto valid = kavro_core::utf8::lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto b = static_cast<unsigned char>(valid[i]);
        if (b < 0x20 || b == 0x7F) continue;
        // U+0080–U+009F are C2 80 … C2 9F.
        if (b == 0xC2 && i + 1 < valid.size()) {
            const auto next = static_cast<unsigned char>(valid[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += valid[i];
    }
    return out;
}

AccountResult<Value> body_of(const FeedbackNote& note) {
    const auto valid = kavro_core::utf8::lossy(note.message);
    const auto message = kavro_core::text::trim(valid);
    // Counted after the trim and in characters: a note of blanks counts as zero and is refused,
    // and accented letters cost no more than plain ones.
    const auto chars = kavro_core::utf8::count(message);
    if (chars == 0 || chars > MAX_NOTE_CHARS) {
        return tl::make_unexpected(err("invalid_argument", "Write your note first (up to 2,000 characters)."));
    }
    // One unreadable picture refuses the whole note, so nothing is sent with a picture silently
    // missing.
    if (note.screenshots.size() > MAX_SCREENSHOTS ||
        !std::all_of(note.screenshots.begin(), note.screenshots.end(), readable_picture)) {
        return tl::make_unexpected(err("invalid_argument", "The screenshots could not be read."));
    }
    json::Object o;
    o.emplace("message", message);
    // Any value other than "ai" goes out as "editor".
    o.emplace("app", note.app == "ai" ? "ai" : "editor");
    o.emplace("version", note.version);
    o.emplace("context", note.context);
    if (!note.screenshots.empty()) {
        json::Array pictures;
        for (const auto& picture : note.screenshots) pictures.emplace_back(kavro_core::base64::encode(picture));
        o.emplace("screenshots", std::move(pictures));
    }
    return Value(std::move(o));
}

AccountResult<void> send(kavro_net::library::LibraryApi& api, const FeedbackNote& note) {
    auto body = body_of(note);
    if (!body) return tl::make_unexpected(body.error());
    // The body is moved, so its error has to be handled before this call. The content of a good
    // reply isn't used.
    auto reply = api.call("POST", "/v1/feedback", std::move(*body), kavro_net::account::ReplyAs::Json);
    if (!reply) return tl::make_unexpected(reply.error());
    return {};
}

Value context_of(const PageContext& page) {
    json::Object o;
    if (good_page(page.page)) o.emplace("page", page.page);
    if (good_language(page.language)) o.emplace("language", page.language);
    if (page.theme == "dark" || page.theme == "light") o.emplace("theme", page.theme);
    // Width and height stand or fall together: one bad side drops the whole window entry.
    if (in_range(page.window_width, 1, 20'000) && in_range(page.window_height, 1, 20'000)) {
        o.emplace("window", json::Object{{"width", whole(page.window_width)}, {"height", whole(page.window_height)}});
    }
    // The scale is kept to two decimals: 1.3333 becomes 133.33, then 133, then 1.33.
    if (in_range(page.screen_width, 1, 20'000) && in_range(page.screen_height, 1, 20'000) &&
        in_range(page.scale, 0.25, 8)) {
        o.emplace("screen", json::Object{{"width", whole(page.screen_width)},
                                         {"height", whole(page.screen_height)},
                                         {"scale", std::round(page.scale * 100) / 100}});
    }
    if (page.beta) o.emplace("channel", "beta");
    return Value(std::move(o));
}

Value computer_facts_of(std::string_view host, std::string_view cpu, std::uint64_t memory) {
    json::Object o;
    auto name = fact(host);
    // The suffix has six characters and is compared in lowercase while the name keeps its case:
    // "Studio.LOCAL" becomes "Studio". A name that is nothing but the suffix ends up empty and is
    // left out.
    if (name.size() >= 6) {
        std::string tail = name.substr(name.size() - 6);
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        if (tail == ".local") name = std::string(kavro_core::text::trim(name.substr(0, name.size() - 6)));
    }
    if (!name.empty()) o.emplace("computer", name);
    if (auto processor = fact(cpu); !processor.empty()) o.emplace("cpu", processor);
    // Gibibytes to one decimal: 16252928 KiB gives 15.5. Rounding comes before the test, so 256
    // MiB turns into 0.3 and is kept, while an unknown size of 0 is left out.
    const double gib = std::round(static_cast<double>(memory) / static_cast<double>(1ULL << 30) * 10) / 10;
    if (gib >= 0.25) o.emplace("memory", gib);
    return Value(std::move(o));
}

std::string command(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto output = kavro_os::process::run_output(argv, MAX_OUTPUT_BYTES);
    // A program that gives no output object yields an empty string, which computer_facts_of then
    // leaves out.
    if (!output) return {};
    return std::string(kavro_core::text::trim(kavro_core::utf8::lossy(output->out)));
}

Value computer_facts() { return computer_facts_of(command("/bin/hostname", {}), cpu_name(), memory_bytes()); }

}  // namespace kavro_net::feedback
