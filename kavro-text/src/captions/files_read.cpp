// Reading caption files: our own lenient SubRip, LRC and ASS/SSA readers on decoded text, and every other format
// through the caption library.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "captions/files_detail.h"
#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/files.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/srt.h"

namespace kavro_text::captions::files {
namespace {

namespace vc = vellumrig_captions;
using detail::collapsed;
using detail::to_ms;

using kavro_core::pattern::Pattern;

const Pattern& ass_head() {
    static const Pattern p(R"((?im)^\s*\[(script info|events|v4\+? styles)\])");
    return p;
}
// Markup of SubRip text: a tag opens with a letter, digit or "_", perhaps after a "/" ("<i>", "</font>", "<3 you>"),
// so "5 < 6 and 7 > 3" and "<.>" are text, as the readers that take tags keep them; an override block opens with "{"
// and a backslash.
const Pattern& tags() {
    static const Pattern p(R"(</?[A-Za-z0-9_][^<>]{0,99}>|\{\\[^}]{0,40}\})");
    return p;
}

// The text with the marks our writer puts after a "<" or "{" that would open markup, and inside an arrow, taken out
// again.
std::string without_text_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        out.push_back(text[k]);
        if (!text.substr(k + 1).starts_with(SRT_TEXT_MARK)) continue;
        const std::string_view after = text.substr(k + 1 + SRT_TEXT_MARK.size());
        const bool arrow = text[k] == '-' && k > 0 && text[k - 1] == '-' &&
                           (after.starts_with('>') || after.starts_with(SRT_TEXT_MARK));
        const bool digit_before = k > 0 && text[k - 1] >= '0' && text[k - 1] <= '9';
        const bool clock = text[k] == ':' && digit_before &&
                           (opens_clock(text.substr(0, k), after) || after.starts_with(SRT_TEXT_MARK));
        if (text[k] == '<' || text[k] == '{' || arrow || clock) k += SRT_TEXT_MARK.size();
    }
    return out;
}
// Whether the text holds a brace written after a backslash, as players that draw with libass read "\{" and "\}".
bool has_brace_escape(std::string_view text) {
    for (std::size_t k = text.find('\\'); k != std::string_view::npos; k = text.find('\\', k + 1))
        if (k + 1 < text.size() && (text[k + 1] == '{' || text[k + 1] == '}')) return true;
    return false;
}

// The text with every "\{" and "\}" made the brace alone, as those players show it and as our writer escapes it.
std::string without_brace_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!(text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == '{' || text[k + 1] == '}')))
            out.push_back(text[k]);
    return out;
}

// A timing line's two clocks, each taken whole (from after white space or the line's start to white space or the
// line's end) and in the shape SubRip writes: three fields and a fraction. What each field may hold is the one clock
// reader's to say, so a sign, a digit too many or a fraction too long is refused there and counted, never cut off
// here. The lookarounds keep the search linear: a clock can only begin where white space ends.
const Pattern& arrow() {
    static const Pattern p(R"((?<!\S)([0-9]+:[0-9]+:[0-9]+[,.][0-9]+)\s*-->\s*([0-9]+:[0-9]+:[0-9]+[,.][0-9]+)(?!\S))");
    return p;
}
const Pattern& blank() {
    static const Pattern p(R"(\n\s*\n)");
    return p;
}
const Pattern& lrc_time() {
    static const Pattern p(R"(\[([0-9]{1,3}):([0-9]{1,2})(?:[.:]([0-9]{1,3}))?\])");
    return p;
}
const Pattern& lrc_offset() {
    static const Pattern p(R"((?im)^\s*\[offset:\s*([+-]?[0-9]+)\s*\])");
    return p;
}
const Pattern& word_tag() {
    static const Pattern p(R"(<[0-9]{1,3}:[0-9]{1,2}(?:[.:][0-9]{1,3})?>)");
    return p;
}
const Pattern& ass_section() {
    static const Pattern p(R"(^\s*\[(.+)\]\s*$)");
    return p;
}
const Pattern& ass_time() {
    static const Pattern p(R"(^\s*([0-9]+):([0-9]{1,2}):([0-9]{1,2})(?:[.,]([0-9]{1,3}))?\s*$)");
    return p;
}
const Pattern& ass_field() {
    static const Pattern p(R"((?i)^\s*(Format|Dialogue)\s*:(.*)$)");
    return p;
}
const Pattern& ass_breaks() {
    static const Pattern p(R"(\\[Nnh])");
    return p;
}
// An ASS line's text without its override blocks, and without what they mark as a drawing: "{\p1}" (any scale
// above 0) starts drawing commands ("m 0 0 l 100 0 ..."), which a player draws as a shape, and "{\p0}" ends them.
// A "{" with no "}" after it is text. `drawing` tells whether a drawing was left out.
struct AssText {
    std::string text;
    bool drawing = false;
};

AssText ass_text(std::string_view body) {
    AssText out;
    bool drawing = false;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t open = body.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : body.find('}', open);
        const std::size_t text_end = close == std::string_view::npos ? body.size() : open;
        const std::string_view text = body.substr(at, text_end - at);
        if (!drawing)
            out.text.append(text);
        else
            out.drawing = out.drawing || !kavro_core::text::trim_ascii(text).empty();
        if (close == std::string_view::npos) break;
        const std::string_view block = body.substr(open + 1, close - open - 1);
        for (std::size_t p = block.find("\\p"); p != std::string_view::npos; p = block.find("\\p", p + 1)) {
            std::size_t k = p + 2;
            unsigned scale = 0;
            for (; k < block.size() && block[k] >= '0' && block[k] <= '9' && scale < 1000; ++k)
                scale = scale * 10 + static_cast<unsigned>(block[k] - '0');
            if (k > p + 2) drawing = scale > 0;
        }
        at = close + 1;
    }
    return out;
}

// A run of ASCII digits as a number (the patterns only let ASCII digits through); saturates far beyond any time.
double number(std::string_view digits) {
    double v = 0;
    for (const char c : digits) v = std::min(v * 10 + (c - '0'), 1e15);
    return v;
}

// Fraction digits as seconds: "5" and "50" are 0.5, "123" is 0.123.
double fraction(std::optional<std::string_view> digits) {
    if (!digits || digits->empty()) return 0;
    return number(*digits) / std::pow(10.0, static_cast<double>(digits->size()));
}

double round_ms(double t) { return to_ms(t) / 1000; }

// A clock ("h:mm:ss,mmm", "h:mm:ss.cc") in seconds, rounded to the millisecond; nothing for a time no clock shows.
std::optional<double> clock_seconds(std::string_view clock) {
    const auto t = vc::parse_clock(clock);
    if (!t) return std::nullopt;
    return round_ms(static_cast<double>(*t) / static_cast<double>(vellumrig_time::TICKS_PER_SECOND));
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The extension of a file name: after its last ".", lower-cased; none without a ".".
std::optional<std::string> extension_of(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return lower_ascii(name->substr(dot + 1));
}

void sort_by_start(std::vector<Cue>& cues) {
    const auto earlier = [](const Cue& a, const Cue& b) { return a.start < b.start; };
    // Most files are in order already: checking is one pass, sorting moves every cue.
    if (std::is_sorted(cues.begin(), cues.end(), earlier)) return;
    std::stable_sort(cues.begin(), cues.end(), earlier);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t k = s.find(sep, from);
        out.push_back(s.substr(from, k == std::string_view::npos ? k : k - from));
        if (k == std::string_view::npos) return out;
        from = k + 1;
    }
}

// The lines of a text one at a time, split at line feeds with empty ones kept: a list of every line cost more
// than the reading itself for a file of short lines.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    /// The next line; none after the last.
    [[nodiscard]] std::optional<std::string_view> next() {
        if (from_ > text_.size()) return std::nullopt;
        const std::size_t lf = text_.find('\n', from_);
        const std::string_view line = text_.substr(from_, lf == std::string_view::npos ? lf : lf - from_);
        from_ = lf == std::string_view::npos ? text_.size() + 1 : lf + 1;
        return line;
    }

    /// The text after the lines given so far; empty after the last.
    [[nodiscard]] std::string_view rest() const {
        return from_ <= text_.size() ? text_.substr(from_) : std::string_view();
    }

  private:
    std::string_view text_;
    std::size_t from_ = 0;
};

// The text without one leading byte-order mark, CR LF and lone CR made line feeds.
std::string lf_text(std::string_view text) {
    if (text.starts_with("\uFEFF")) text.remove_prefix(3);
    std::string lf;
    lf.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', at)) {
        lf.append(text.substr(at, cr - at)).push_back('\n');
        at = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
    lf.append(text.substr(at));
    return lf;
}

// Whether a line is a SubRip cue's number: ASCII digits and nothing else, white space around them aside.
bool cue_number(std::string_view line) {
    const std::string_view digits = kavro_core::text::trim(line);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// SubRip text with only its markup that formats it taken out: the tags that format nothing stay as written.
std::string written_text(std::string_view body) {
    std::string out;
    std::size_t at = 0;
    tags().each(body, [&](const Pattern::Match& m) {
        out.append(body.substr(at, m.start - at));
        const std::string_view tag = body.substr(m.start, m.end - m.start);
        if (!vc::plain::formatting_markup(tag)) out.append(tag);
        at = m.end;
    });
    out.append(body.substr(at));
    return out;
}

// The cue of a timing line and the text after it, as the block holds it. A timing whose time no clock shows, or
// that ends before it starts, is counted in `left_out`.
std::optional<Cue> srt_cue(const Pattern::Match& timing, std::string_view line, std::string_view body,
                           LeftOut& left_out) {
    const auto start = clock_seconds(*timing.groups[0]);
    const auto end = clock_seconds(*timing.groups[1]);
    if (!start || !end) {
        left_out.bad(line);
        return std::nullopt;
    }
    // The lines after the timing make the text as they stand: a tag spans a line feed as it would the space the
    // lines are joined with, and the white space is collapsed afterwards.
    // Most cues hold no markup: without a '<' or '{' the tags cannot match.
    const bool markup = body.find_first_of("<{") != std::string_view::npos;
    const bool marks = body.find(SRT_TEXT_MARK) != std::string_view::npos;
    const bool escapes = has_brace_escape(body);
    // Only the markup that formats comes out: "<stuff>" in "<stuff> & more" is words, as every other reader keeps it.
    // An escaped brace is the brace, read once the markup is out (the mark after it keeps "\{\an8}" from reading
    // as an override).
    std::string bare = markup  ? without_text_marks(written_text(body))
                       : marks ? without_text_marks(body)
                               : std::string(escapes ? body : std::string_view());
    if (escapes) bare = without_brace_escapes(bare);
    std::string words = collapsed(markup || marks || escapes ? std::string_view(bare) : body);
    // A cue whose text is all tags that format nothing ("<LAUGHING & WHOOPS!>") is counted as kept as written: a
    // reader that takes every bracket for markup would leave it empty.
    const bool as_written =
        markup && !words.empty() && collapsed(without_text_marks(tags().replace_all(body, ""))).empty();
    if (words.empty()) {
        ++left_out.no_words;
        return std::nullopt;
    }
    if (!(*start < *end)) {
        left_out.ends_early(*start == *end);
        return std::nullopt;
    }
    if (as_written) left_out.kept_as_written(words);
    return Cue{*start, *end, std::move(words)};
}

// The cues of one SubRip block (no blank line in it). A timing line starts a cue wherever it stands, so cues
// written without the blank line between them stay apart: the number line just before a timing is its cue's, not
// the text of the cue before. A timing line that could only begin a cue with no words, right under the open cue's
// own timing or last in the block without a number above it, is that cue's text ("00:00:01,000 --> 00:00:02,000" said
// in a cue), as readers that end a cue only at a blank line keep it. A block with an arrow but no timing is counted in
// `left_out`.
void srt_block(std::string_view block, LeftOut& left_out, std::vector<Cue>& cues) {
    struct Timing {
        Pattern::Match match;
        std::string_view line;
    };
    std::optional<Timing> open;
    std::optional<std::string_view> first_arrow;
    std::size_t body_from = 0;  // where the open cue's text begins in the block
    const auto offset = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - block.data()); };
    const auto close = [&](std::size_t body_to) {
        if (!open) return;
        const std::string_view body = block.substr(body_from, body_to > body_from ? body_to - body_from : 0);
        if (auto cue = srt_cue(open->match, open->line, body, left_out)) cues.push_back(std::move(*cue));
    };
    std::optional<std::string_view> last_line;
    for (Lines lines(block); const auto line = lines.next();) {
        // Most lines are numbers and words: the timing's arrow is looked for before the pattern runs.
        if (line->find("-->") != std::string_view::npos) {
            if (!first_arrow) first_arrow = *line;
            const bool wordless =
                open && (!last_line || (kavro_core::text::trim(lines.rest()).empty() && !cue_number(*last_line)));
            if (auto timing = wordless ? std::nullopt : arrow().find(*line)) {
                // The open cue's text ends before this timing, and before this cue's number right above it.
                close(last_line && cue_number(*last_line) ? offset(*last_line) : offset(*line));
                open = Timing{std::move(*timing), *line};
                body_from = std::min(offset(*line) + line->size() + 1, block.size());
                last_line.reset();
                continue;
            }
        }
        last_line = *line;
    }
    if (!open) {
        if (first_arrow) left_out.bad(*first_arrow);
        return;
    }
    close(block.size());
}

// Whether a reader found anything of a caption file: a cue, or one it left out for its time.
bool found(const CaptionRead& read) { return !read.cues.empty() || read.left_out.total() > 0; }

// Library cues become ours: kept when they have a length and text, times rounded to the millisecond; one without
// words is counted. One with text whose rounding leaves no length counts as ending before it starts.
CaptionRead from_library(const vc::Document& doc, std::string format) {
    CaptionRead read{std::move(format), {}, doc.left_out};
    std::vector<Cue>& out = read.cues;
    for (const vc::Cue& cue : doc.cues) {
        const double s =
            round_ms(static_cast<double>(cue.start) / static_cast<double>(vellumrig_time::TICKS_PER_SECOND));
        const double e = round_ms(static_cast<double>(cue.end) / static_cast<double>(vellumrig_time::TICKS_PER_SECOND));
        std::string bare(kavro_core::text::trim(vc::plain::plain_text(cue.text)));
        // Text that is all tags formatting nothing comes in as written, as our SubRip reader takes it; WebVTT's
        // tags that format nothing ("<stuff> & more") are its words always, as other readers keep them.
        const bool as_written = bare.empty();
        if (as_written || read.format == "vtt") bare = vc::plain::written_text(cue.text);
        if (bare.empty()) {
            ++read.left_out.no_words;
            continue;
        }
        // Checked after rounding: a cue shorter than a millisecond would otherwise start where it ends.
        if (!(s < e)) {
            read.left_out.ends_early(s == e);
            continue;
        }
        if (as_written) read.left_out.kept_as_written(bare);
        out.push_back(Cue{s, e, std::move(bare), cue.builds, cue.mends});
    }
    return read;
}

}  // namespace

std::vector<std::string> lines_of(std::string_view text) {
    const std::string lf = lf_text(text);
    std::vector<std::string> out;
    for (Lines lines(lf); const auto line = lines.next();) out.emplace_back(*line);
    return out;
}

std::optional<CaptionRead> parse_srt(std::string_view text) {
    // Blocks are cut at the blank lines of the text with its line ends made line feeds.
    const std::string lf = lf_text(text);
    const std::string_view all(lf);
    CaptionRead read{"srt", {}, {}};
    std::vector<Cue>& cues = read.cues;
    const auto block = [&](std::string_view b) { srt_block(b, read.left_out, cues); };
    std::size_t at = 0;
    blank().each(all, [&](const Pattern::Match& m) {
        block(all.substr(at, m.start - at));
        at = m.end;
    });
    block(all.substr(std::min(at, all.size())));
    if (!found(read)) return std::nullopt;
    sort_by_start(cues);
    return read;
}

std::optional<CaptionRead> parse_lrc(std::string_view text) {
    double offset = 0;
    if (const auto m = lrc_offset().find(text); m && m->groups[0]) {
        std::string_view v = *m->groups[0];
        const bool negative = v.starts_with('-');
        if (v.starts_with('-') || v.starts_with('+')) v.remove_prefix(1);
        offset = (negative ? -number(v) : number(v)) / 1000;
    }
    // An entry names its line's words, which every time tag of the line shares.
    struct Entry {
        double t;
        std::size_t words;
    };
    std::vector<Entry> entries;
    std::vector<std::string> words_of_lines;
    CaptionRead read{"lrc", {}, {}};
    const std::string lf = lf_text(text);
    for (Lines lines(lf); const auto line = lines.next();) {
        // Checked first: most lines of a file that is no LRC have no time tag's bracket at all.
        if (line->find('[') == std::string_view::npos) continue;
        // One walk finds the time tags and leaves the line without them.
        const std::size_t first = entries.size();
        std::string untimed;
        std::size_t at = 0;
        // Minutes are the tag's largest unit and may pass 59; seconds past 59 are no time and are not carried.
        std::vector<std::string_view> bad;
        lrc_time().each(*line, [&](const Pattern::Match& m) {
            if (vellumrig_time::clock_fields(0, static_cast<std::int64_t>(number(*m.groups[1])))) {
                const double t = number(*m.groups[0]) * 60 + number(*m.groups[1]) + fraction(m.groups[2]) - offset;
                entries.push_back(Entry{std::max(round_ms(t), 0.0), words_of_lines.size()});
            } else {
                bad.push_back(line->substr(m.start, m.end - m.start));
            }
            untimed.append(line->substr(at, m.start - at));
            at = m.end;
        });
        if (entries.size() == first && bad.empty()) continue;
        untimed.append(line->substr(at));
        const bool word_tags = untimed.find('<') != std::string::npos;
        std::string words = collapsed(word_tags ? word_tag().replace_all(untimed, "") : untimed);
        if (!words.empty())
            for (const std::string_view tag : bad) read.left_out.bad(tag);
        if (entries.size() > first) words_of_lines.push_back(std::move(words));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.t < b.t; });
    std::vector<Cue>& cues = read.cues;
    // The first later entry with a greater time only moves forward, as the times never fall: searching from each
    // entry anew made a file of many equal times quadratic.
    std::size_t later = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        later = std::max(later, i + 1);
        while (later < entries.size() && !(entries[later].t > entries[i].t)) ++later;
        const std::string& words = words_of_lines[entries[i].words];
        if (words.empty()) continue;
        const double start = entries[i].t;
        const double end = later < entries.size() ? std::min(entries[later].t, start + 8) : start + 5;
        cues.push_back(Cue{start, round_ms(end), words});
    }
    if (!found(read)) return std::nullopt;
    return read;
}

std::optional<CaptionRead> parse_ass(std::string_view text) {
    // The columns of the Format line, found once: looking each name up per Dialogue line made a Format line of
    // many fields cost its length for every Dialogue line.
    struct Columns {
        std::size_t count = 0;
        std::optional<std::size_t> start, end, text;
    };
    bool events = false;
    std::optional<Columns> columns;
    CaptionRead read{"ass", {}, {}};
    std::vector<Cue>& cues = read.cues;
    // The pattern keeps the form ASS writes; the clock's value and its bounds are the one clock reader's.
    const auto time_of = [](std::optional<std::string_view> field) -> std::optional<double> {
        if (!field || !ass_time().find(*field)) return std::nullopt;
        return clock_seconds(*field);
    };
    const std::string lf = lf_text(text);
    for (Lines lines(lf); const auto line = lines.next();) {
        // The brackets of a section header and the colon of a field are looked for before the patterns run.
        const bool bracket = line->find('[') != std::string_view::npos;
        if (const auto head = bracket ? ass_section().find(*line) : std::nullopt) {
            events = lower_ascii(kavro_core::text::trim_ascii(*head->groups[0])) == "events";
            continue;
        }
        if (!events || line->find(':') == std::string_view::npos) continue;
        const auto field = ass_field().find(*line);
        if (!field) continue;
        const std::string kind = lower_ascii(*field->groups[0]);
        const std::string_view rest = field->groups[1].value_or("");
        if (kind == "format") {
            columns.emplace();
            for (const std::string_view name : split(rest, ',')) {
                const std::string column = lower_ascii(kavro_core::text::trim_ascii(name));
                for (auto [wanted, at] : {std::pair{"start", &columns->start}, std::pair{"end", &columns->end},
                                          std::pair{"text", &columns->text}})
                    if (column == wanted && !*at) *at = columns->count;
                ++columns->count;
            }
            continue;
        }
        if (!columns) continue;
        // The first n - 1 fields as they stand; the last takes every remaining piece, commas and all.
        const std::vector<std::string_view> pieces = split(rest, ',');
        const std::size_t n = columns->count;
        const std::size_t first_count = std::min(n - 1, pieces.size());
        std::string last;
        for (std::size_t k = n - 1; k < pieces.size(); ++k) {
            if (k > n - 1) last.push_back(',');
            last.append(pieces[k]);
        }
        const auto value = [&](std::optional<std::size_t> k) -> std::optional<std::string_view> {
            if (!k) return std::nullopt;
            if (*k == n - 1) return std::string_view(last);
            return *k < first_count ? std::optional(pieces[*k]) : std::nullopt;
        };
        const auto start_field = value(columns->start);
        const auto end_field = value(columns->end);
        const auto start = time_of(start_field);
        const auto end = time_of(end_field);
        if (!start || !end) {
            // A line with both times written is a caption meant: one of them unreadable is counted, not passed over.
            if (start_field && end_field) read.left_out.bad(!start ? *start_field : *end_field);
            continue;
        }
        std::string_view body = value(columns->text).value_or("");
        body = body.substr(std::min(body.find_first_not_of(" \t\r\n\f\v"), body.size()));
        const AssText shown = ass_text(body);
        std::string words = collapsed(ass_breaks().replace_all(shown.text, " "));
        if (words.empty()) {
            ++(shown.drawing ? read.left_out.unshown_only : read.left_out.no_words);
            continue;
        }
        if (!(*end > *start)) {
            read.left_out.ends_early(*end == *start);
            continue;
        }
        if (shown.drawing) ++read.left_out.unshown;
        cues.push_back(Cue{*start, *end, std::move(words)});
    }
    if (!found(read)) return std::nullopt;
    sort_by_start(cues);
    return read;
}

std::optional<CaptionRead> read_caption_file(std::string_view text, std::optional<std::string_view> name) {
    enum class Reader { Srt, Lrc, Ass };
    std::vector<Reader> order;
    const auto ext = extension_of(name);
    if (ext == "srt")
        order = {Reader::Srt};
    else if (ext == "lrc")
        order = {Reader::Lrc};
    else if (ext == "ass" || ext == "ssa")
        order = {Reader::Ass};
    else if (ass_head().find(text))
        order = {Reader::Ass, Reader::Srt, Reader::Lrc};
    else
        order = {Reader::Srt, Reader::Ass, Reader::Lrc};
    // The first reader with cues wins; without one, the first that left cues out says why.
    std::optional<CaptionRead> left_out;
    for (const Reader r : order) {
        std::optional<CaptionRead> read;
        switch (r) {
            case Reader::Srt:
                read = parse_srt(text);
                break;
            case Reader::Lrc:
                read = parse_lrc(text);
                break;
            case Reader::Ass:
                read = parse_ass(text);
                break;
        }
        if (read && !read->cues.empty()) return read;
        if (read && !left_out) left_out = std::move(read);
    }
    return left_out;
}

std::optional<CaptionRead> read_caption_bytes(std::string_view bytes, std::optional<std::string_view> name) {
    static constexpr std::string_view SHORT_NAMES[] = {"srt", "vtt", "scc", "mcc", "stl", "ttml", "dfxp"};
    const auto ext = extension_of(name);
    const auto library = [&](vc::Format format) -> std::optional<CaptionRead> {
        const auto doc = vc::parse(bytes, format);
        if (!doc) return std::nullopt;
        auto read = from_library(*doc, std::string(SHORT_NAMES[static_cast<std::size_t>(format)]));
        if (!found(read)) return std::nullopt;
        return read;
    };
    if (ext == "srt" || ext == "lrc" || ext == "ass" || ext == "ssa")
        return read_caption_file(vc::decode_text(bytes), name);
    if (const auto format = ext ? fc_format(*ext) : std::nullopt) return library(*format);
    // The format the content shows is read first; when it gives no cue, our own readers try, and the first that
    // left cues out says why.
    std::optional<CaptionRead> detected;
    if (const auto format = vc::detect(bytes, ext); format && *format != vc::Format::Srt) {
        detected = library(*format);
        if (detected && !detected->cues.empty()) return detected;
    }
    auto own = read_caption_file(vc::decode_text(bytes), name);
    if (own && (!own->cues.empty() || !detected)) return own;
    return detected;
}

}  // namespace kavro_text::captions::files
