#include "vellumrig_captions/vtt.h"

#include <fmt/format.h>

#include <vector>

#include "detail/text.h"
#include "vellumrig_captions/srt.h"

namespace vellumrig_captions::vtt {
namespace {

// "WORD" alone or followed by a space or a tab.
bool keyword_line(std::string_view line, std::string_view word) {
    return line.starts_with(word) &&
           (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

// "<v" followed by a space, a tab or a full stop, at `from` or later.
std::size_t voice_tag(std::string_view s, std::size_t from) {
    for (std::size_t k = s.find("<v", from); k != std::string_view::npos; k = s.find("<v", k + 1))
        if (k + 2 < s.size() && (s[k + 2] == ' ' || s[k + 2] == '\t' || s[k + 2] == '.')) return k;
    return std::string_view::npos;
}

using Block = std::vector<std::string_view>;

}  // namespace

std::pair<std::optional<std::string>, std::string> split_voice(std::string_view payload) {
    const auto unchanged = [&] { return std::pair{std::optional<std::string>{}, std::string(payload)}; };
    std::size_t i = 0;
    while (i < payload.size()) {
        const std::size_t n = detail::space_at(payload, i);
        if (n == 0) break;
        i += n;
    }
    if (voice_tag(payload, i) != i) return unchanged();
    const std::size_t close = payload.find('>', i + 2);
    if (close == std::string_view::npos) return unchanged();
    const std::string_view annotation = payload.substr(i + 2, close - i - 2);
    std::string_view name;
    if (const std::size_t gap = annotation.find_first_of(" \t"); gap != std::string_view::npos)
        name = detail::trim(annotation.substr(gap));
    std::string_view body = payload.substr(close + 1);
    if (const std::size_t end_tag = body.find("</v>"); end_tag != std::string_view::npos) {
        if (!detail::trim(body.substr(end_tag + 4)).empty()) return unchanged();
        body = body.substr(0, end_tag);
    }
    if (voice_tag(body, 0) != std::string_view::npos) return unchanged();
    return {name.empty() ? std::nullopt : std::optional<std::string>(name), std::string(body)};
}

namespace {

bool has_arrow(std::string_view line) { return line.find("-->") != std::string_view::npos; }

// The blocks from line `from` on, as WebVTT collects them: a block ends at a blank line, and also before a line
// holding "-->" that is not its timing line (the first line, or the second after an identifier): such a line
// begins the next block, so a timing line written inside a cue's text starts a cue of its own.
std::vector<Block> vtt_blocks(const std::vector<std::string_view>& lines, std::size_t from) {
    std::vector<Block> blocks;
    Block current;
    bool seen_arrow = false;
    const auto end_block = [&] {
        if (!current.empty()) blocks.push_back(std::move(current));
        current.clear();
        seen_arrow = false;
    };
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (detail::trim(lines[i]).empty()) {
            end_block();
            continue;
        }
        if (has_arrow(lines[i])) {
            const bool timing = current.empty() || (current.size() == 1 && !seen_arrow);
            if (!timing) end_block();
            seen_arrow = true;
        }
        current.push_back(lines[i]);
    }
    end_block();
    return blocks;
}

std::string joined_block(const Block& b, std::size_t from) {
    std::string out;
    for (std::size_t k = from; k < b.size(); ++k) {
        if (k > from) out.push_back('\n');
        out.append(b[k]);
    }
    return out;
}

// The cue's text lines after its timing line, each without trailing white space.
std::string cue_payload(const Block& block, std::size_t timing_at) {
    std::string payload;
    for (std::size_t k = timing_at + 1; k < block.size(); ++k) {
        if (k > timing_at + 1) payload.push_back('\n');
        payload.append(detail::trim_end(block[k]));
    }
    return payload;
}

}  // namespace

tl::expected<Document, CaptionError> parse(std::string_view text) {
    const std::vector<std::string_view> lines = detail::lines(text);
    std::size_t i = 0;
    std::string_view first = lines.front();
    while (first.starts_with("\uFEFF")) first.remove_prefix(3);
    const bool header = keyword_line(first, "WEBVTT");
    // The header runs to the first blank line, or to a line holding "-->", which begins the first cue.
    if (header) {
        for (i = 1; i < lines.size() && !detail::trim(lines[i]).empty() && !has_arrow(lines[i]);) ++i;
    }
    const std::vector<Block> blocks = vtt_blocks(lines, i);

    Document doc;
    bool timing_accepted = false;
    for (const Block& block : blocks) {
        const std::string_view head = detail::trim(block.front());
        const bool arrow = has_arrow(block.front());
        if (!arrow && keyword_line(head, "NOTE")) {
            doc.blocks.push_back(joined_block(block, 0));
            continue;
        }
        if (!arrow && !timing_accepted && (head == "STYLE" || head == "REGION")) {
            doc.blocks.push_back(joined_block(block, 0));
            continue;
        }
        std::optional<std::string> id;
        std::size_t timing_at = 0;
        if (!arrow) {
            if (block.size() < 2) {
                doc.warnings.push_back(fmt::format("ignored block \"{}\"", head));
                continue;
            }
            id = std::string(head);
            timing_at = 1;
        }
        const auto timing = srt::parse_timing_line(block[timing_at]);
        if (!timing) {
            doc.warnings.push_back(fmt::format("bad timing line \"{}\"", detail::trim(block[timing_at])));
            // With an arrow the block was meant as a cue: it is counted as one left out for its time.
            if (has_arrow(block[timing_at])) doc.left_out.bad(block[timing_at]);
            continue;
        }
        timing_accepted = true;
        if (timing->end <= timing->start) {
            doc.warnings.push_back(
                fmt::format("cue at {} has end before start; skipped", clock_text(timing->start, '.')));
            doc.left_out.ends_early(timing->end == timing->start);
            continue;
        }
        auto [speaker, body] = split_voice(cue_payload(block, timing_at));
        Cue cue;
        cue.start = timing->start;
        cue.end = timing->end;
        // WebVTT has no override blocks: a "{" is the cue's words, held as a reference so that no reader of the
        // cue's text takes "{\an8}" for one.
        cue.text = body.find('{') == std::string::npos ? std::move(body) : detail::replace_all(body, "{", "&#123;");
        cue.settings = std::string(timing->settings);
        cue.speaker = std::move(speaker);
        cue.id = std::move(id);
        doc.cues.push_back(std::move(cue));
    }
    if (!header && doc.cues.empty() && !detail::trim(text).empty())
        return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "WebVTT", 0, {}});
    return doc;
}

std::string write(const Document& doc) {
    std::string out = "WEBVTT\n\n";
    for (const std::string& block : doc.blocks) {
        const std::string_view kept = detail::trim_end(block);
        if (!kept.empty()) out.append(kept).append("\n\n");
    }
    for (const Cue& cue : doc.cues) {
        if (cue.id) {
            const std::string_view id = detail::trim(*cue.id);
            if (!id.empty() && id.find("-->") == std::string_view::npos) out.append(id).push_back('\n');
        }
        out += fmt::format("{} --> {}", clock_text(cue.start, '.'), clock_text(cue.end, '.'));
        if (const std::string_view settings = detail::trim(cue.settings); !settings.empty())
            out.append(" ").append(settings);
        out.push_back('\n');
        std::string payload;
        if (cue.speaker && !cue.speaker->empty()) payload = fmt::format("<v {}>", *cue.speaker);
        // A brace goes out as itself: it formats nothing in WebVTT, and few readers take its reference.
        payload += detail::replace_all(cue.text, "&#123;", "{");
        for (const std::string_view line : detail::lines(payload))
            if (!detail::trim(line).empty()) out.append(detail::replace_all(line, "-->", "--&gt;")).push_back('\n');
        out.push_back('\n');
    }
    return out;
}

}  // namespace vellumrig_captions::vtt
