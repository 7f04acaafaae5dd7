#include "vellumrig_captions/srt.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "detail/html_names.h"
#include "detail/text.h"

namespace vellumrig_captions::srt {
namespace {

// A cue number: one to ten ASCII digits.
bool cue_number(std::string_view line) {
    return !line.empty() && line.size() <= 10 && line.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<TimingLine> parse_timing_line(std::string_view line) {
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) return std::nullopt;
    const auto start = parse_clock(line.substr(0, arrow));
    if (!start) return std::nullopt;
    std::size_t i = arrow + 3;
    while (i < line.size()) {
        const std::size_t n = detail::space_at(line, i);
        if (n == 0) break;
        i += n;
    }
    std::size_t j = i;
    while (j < line.size() && detail::space_at(line, j) == 0) ++j;
    const auto end = parse_clock(line.substr(i, j - i));
    if (!end) return std::nullopt;
    return TimingLine{*start, *end, detail::trim(line.substr(j))};
}

tl::expected<Document, CaptionError> parse(std::string_view text) {
    const std::vector<std::string_view> lines = detail::lines(text);
    Document doc;
    bool timing_seen = false;
    std::size_t i = 0;
    while (i < lines.size()) {
        const auto timing = parse_timing_line(lines[i]);
        if (!timing) {
            const std::string_view line = detail::trim(lines[i]);
            if (!line.empty() && !cue_number(line) && timing_seen)
                doc.warnings.push_back(fmt::format("line {}: ignored stray text \"{}\"", i + 1, line));
            if (line.find("-->") != std::string_view::npos) doc.left_out.bad(line);
            ++i;
            continue;
        }
        timing_seen = true;
        std::string body;
        std::size_t k = i + 1;
        for (; k < lines.size(); ++k) {
            const std::string_view line = lines[k];
            if (detail::trim(line).empty() || parse_timing_line(line)) break;
            if (cue_number(detail::trim(line)) && k + 1 < lines.size() && parse_timing_line(lines[k + 1])) break;
            if (k > i + 1) body.push_back('\n');
            body.append(detail::trim_end(line));
        }
        if (timing->start < timing->end) {
            Cue cue;
            cue.start = timing->start;
            cue.end = timing->end;
            cue.text = std::move(body);
            doc.cues.push_back(std::move(cue));
        } else {
            doc.warnings.push_back(
                fmt::format("cue at {} has end before start; skipped", clock_text(timing->start, ',')));
            doc.left_out.ends_early(timing->end == timing->start);
        }
        i = k;
    }
    if (!timing_seen && !detail::trim(text).empty())
        return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "SubRip", 0, {}});
    return doc;
}

std::string write(const Document& doc) {
    std::string out;
    std::size_t n = 0;
    for (const Cue& cue : doc.cues) {
        out += fmt::format("{}\n{} --> {}\n", ++n, clock_text(cue.start, ','), clock_text(cue.end, ','));
        // A blank line would end the cue early for a reader.
        for (const std::string_view line : detail::lines(cue.text))
            if (!detail::trim(line).empty()) out.append(line).push_back('\n');
        out.push_back('\n');
    }
    return out;
}

}  // namespace vellumrig_captions::srt

namespace vellumrig_captions::plain {
namespace {

// A numeric character reference's digits ("169", "x263A") as a code point a text can hold; nothing otherwise.
std::optional<char32_t> numeric_char(std::string_view digits) {
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) digits.remove_prefix(1);
    // Six hex or seven decimal digits reach past the last code point: longer runs are not read as one.
    if (digits.empty() || digits.size() > (hex ? 6U : 7U)) return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : digits) {
        const int d = c >= '0' && c <= '9'          ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        if (d < 0) return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    // No control but tab and line feed, no surrogate half, nothing past U+10FFFF: those are no character of a text.
    const bool control = (v < 0x20 && v != '\t' && v != '\n') || (v >= 0x7F && v <= 0x9F);
    if (control || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(v);
}

}  // namespace

std::optional<Entity> entity_at(std::string_view text) {
    if (!text.starts_with('&')) return std::nullopt;
    const std::string_view rest = text.substr(1);
    if (!rest.starts_with('#')) {
        // A name is letters and digits up to its ";", looked for only as far as the longest name reaches, so a
        // text of many '&' stays linear.
        const std::string_view head = rest.substr(0, detail::HTML_NAME_MAX + 1);
        const std::size_t end =
            head.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        if (end == 0 || end == std::string_view::npos || head[end] != ';') return std::nullopt;
        const auto value = detail::html_named(rest.substr(0, end));
        if (!value) return std::nullopt;
        return Entity{std::string(*value), 1 + end + 1};
    }
    // A reference is short: its end is looked for only within a few bytes, so a text of many '&#' stays linear.
    const std::size_t semi = rest.substr(0, 10).find(';');
    if (semi == std::string_view::npos) return std::nullopt;
    const auto c = numeric_char(rest.substr(1, semi - 1));
    if (!c) return std::nullopt;
    Entity out{{}, 1 + semi + 1};
    detail::append_utf8(out.text, static_cast<std::int32_t>(*c));
    return out;
}

std::string cue_text(std::string_view bare) {
    std::string out;
    out.reserve(bare.size());
    // The four are ASCII: no byte of another character's UTF-8 form is one of them.
    for (const char c : bare) {
        if (c == '<' || c == '>' || c == '&' || c == '{')
            detail::append_text_char(out, c);
        else
            out.push_back(c);
    }
    return out;
}

bool formatting_markup(std::string_view markup) {
    if (markup.starts_with("{\\") && markup.ends_with('}')) return true;
    if (markup.size() < 3 || !markup.starts_with('<') || !markup.ends_with('>')) return false;
    std::string_view inner = markup.substr(1, markup.size() - 2);
    if (inner.starts_with('/')) inner.remove_prefix(1);
    // A WebVTT time: digits, colons and a point, as long as "hhhh:mm:ss.ttt" at most. Each check looks at a few
    // bytes only, so a text of many unclosed "<" stays linear.
    if (!inner.empty() && inner[0] >= '0' && inner[0] <= '9')
        return inner.size() <= 16 && inner.find(':') != std::string_view::npos &&
               inner.find_first_not_of("0123456789:.") == std::string_view::npos;
    // The name runs to white space or a class's point; what follows it (an annotation, attributes) is the tag's own.
    // No name is longer than four letters.
    const std::string_view head = inner.substr(0, 5);
    std::size_t end = head.find_first_of(" \t\n.");
    if (end == std::string_view::npos) {
        if (inner.size() > 4) return false;
        end = inner.size();
    }
    std::string name(inner.substr(0, end));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static constexpr std::array<std::string_view, 10> NAMES = {"b",  "c",    "font", "i", "lang",
                                                               "rt", "ruby", "s",    "u", "v"};
    return std::find(NAMES.begin(), NAMES.end(), name) != NAMES.end();
}

namespace {

enum class Tags { All, Formatting };

// The text without its markup (`Tags::All`) or without only the markup that formats it, and with its character
// references decoded.
std::string bare_text(std::string_view text, Tags tags) {
    std::string out;
    // The next '>' and '}' after the scan, each found once: looking for them anew at every '<' and "{\\" made a
    // text of unclosed brackets quadratic. A search that found nothing stays true for the rest of the text.
    std::size_t gt = 0, brace = 0;
    const auto next = [&](std::size_t& found, char c, std::size_t from) {
        if (found != std::string_view::npos && found < from) found = text.find(c, from);
        return found;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r') {
            ++i;
        } else if (c == '<' && next(gt, '>', i + 1) != std::string_view::npos &&
                   (tags == Tags::All || formatting_markup(text.substr(i, gt + 1 - i)))) {
            i = gt + 1;
        } else if (c == '{' && i + 1 < text.size() && text[i + 1] == '\\') {
            const std::size_t close = next(brace, '}', i + 2);
            if (close != std::string_view::npos) {
                i = close + 1;
            } else {
                out.push_back('{');
                ++i;
            }
        } else if (c == '&') {
            if (const auto entity = entity_at(text.substr(i))) {
                out.append(entity->text);
                i += entity->size;
            } else {
                out.push_back('&');
                ++i;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string plain_text(std::string_view text) { return bare_text(text, Tags::All); }

std::string written_text(std::string_view text) { return std::string(detail::trim(bare_text(text, Tags::Formatting))); }

}  // namespace vellumrig_captions::plain
