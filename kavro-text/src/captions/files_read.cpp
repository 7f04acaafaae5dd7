// Reading caption files: our own lenient SubRip, LRC and ASS/SSA readers on decoded text, and every other format
// through the caption library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "captions/files_detail.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/files.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/srt.h"

namespace kavro_text::captions::files {
namespace {

namespace vc = vellumrig_captions;
using detail::collapsed;
using detail::to_ms;

// A pattern compiled once, shared by every thread. `\s` is Unicode white space; digits are written [0-9] so that
// only ASCII digits match.
class Pattern {
  public:
    explicit Pattern(std::string_view source) {
        int err = 0;
        PCRE2_SIZE at = 0;
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
                                  &err, &at, nullptr));
        if (!code_) throw std::logic_error("caption pattern does not compile");
        pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);
    }

    struct Match {
        std::size_t start = 0, end = 0;
        std::vector<std::optional<std::string_view>> groups;  ///< group 1 first
    };

    /// The first match at or after `from`; none on no match (or text that is not UTF-8).
    [[nodiscard]] std::optional<Match> find(std::string_view text, std::size_t from = 0) const {
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(code_.get(), nullptr), pcre2_match_data_free);
        const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                                   data.get(), nullptr);
        if (rc <= 0) return std::nullopt;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
        Match m{ov[0], ov[1], {}};
        const auto pairs = pcre2_get_ovector_count(data.get());
        for (std::uint32_t g = 1; g < pairs; ++g) {
            if (ov[2 * g] == PCRE2_UNSET || static_cast<int>(g) >= rc)
                m.groups.emplace_back(std::nullopt);
            else
                m.groups.emplace_back(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        }
        return m;
    }

    /// Every match, left to right.
    [[nodiscard]] std::vector<Match> find_all(std::string_view text) const {
        std::vector<Match> out;
        std::size_t from = 0;
        while (from <= text.size()) {
            auto m = find(text, from);
            if (!m) break;
            from = m->end > m->start ? m->end : m->end + 1;
            out.push_back(std::move(*m));
        }
        return out;
    }

    /// The text with every match replaced by `with`.
    [[nodiscard]] std::string replace_all(std::string_view text, std::string_view with) const {
        std::string out;
        std::size_t at = 0;
        for (const Match& m : find_all(text)) {
            out.append(text.substr(at, m.start - at)).append(with);
            at = m.end;
        }
        out.append(text.substr(std::min(at, text.size())));
        return out;
    }

  private:
    struct Free {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    std::unique_ptr<pcre2_code, Free> code_;
};

const Pattern& ass_head() {
    static const Pattern p(R"((?im)^\s*\[(script info|events|v4\+? styles)\])");
    return p;
}
const Pattern& tags() {
    static const Pattern p(R"(<[^>]{1,100}>|\{\\[^}]{0,40}\})");
    return p;
}
const Pattern& arrow() {
    static const Pattern p(
        R"(([0-9]{1,2}):([0-9]{2}):([0-9]{2})[,.]([0-9]{1,3})\s*-->\s*([0-9]{1,2}):([0-9]{2}):([0-9]{2})[,.]([0-9]{1,3}))");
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
const Pattern& ass_override() {
    static const Pattern p(R"(\{[^}]*\})");
    return p;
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
    std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.start < b.start; });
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

std::string_view trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

// Library cues become ours: kept when they have a length and bare text, times rounded to the millisecond.
std::vector<Cue> from_library(const vc::Document& doc) {
    std::vector<Cue> out;
    for (const vc::Cue& cue : doc.cues) {
        const double s =
            round_ms(static_cast<double>(cue.start) / static_cast<double>(vellumrig_time::TICKS_PER_SECOND));
        const double e = round_ms(static_cast<double>(cue.end) / static_cast<double>(vellumrig_time::TICKS_PER_SECOND));
        // Checked after rounding: a cue shorter than a millisecond would otherwise start where it ends.
        if (!(s < e)) continue;
        const std::string bare(kavro_core::text::trim(vc::plain::plain_text(cue.text)));
        if (bare.empty()) continue;
        out.push_back(Cue{s, e, bare});
    }
    return out;
}

}  // namespace

std::vector<std::string> lines_of(std::string_view text) {
    if (text.starts_with("\uFEFF")) text.remove_prefix(3);
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lf.push_back(text[i]);
        } else {
            lf.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    std::vector<std::string> out;
    for (const std::string_view line : split(lf, '\n')) out.emplace_back(line);
    return out;
}

std::optional<std::vector<Cue>> parse_srt(std::string_view text) {
    std::string joined;
    for (const std::string& line : lines_of(text)) joined.append(line).push_back('\n');
    if (!joined.empty()) joined.pop_back();
    std::vector<std::string_view> blocks;
    std::size_t at = 0;
    for (const auto& m : blank().find_all(joined)) {
        blocks.push_back(std::string_view(joined).substr(at, m.start - at));
        at = m.end;
    }
    blocks.push_back(std::string_view(joined).substr(std::min(at, joined.size())));

    std::vector<Cue> cues;
    for (const std::string_view block : blocks) {
        const std::vector<std::string_view> lines = split(block, '\n');
        std::size_t k = 0;
        std::optional<Pattern::Match> timing;
        for (; k < lines.size() && !timing; ++k) timing = arrow().find(lines[k]);
        if (!timing) continue;
        const auto& g = timing->groups;
        const auto clock = [&](std::size_t i) {
            std::string ms(*g[i + 3]);
            ms.resize(3, '0');
            return number(*g[i]) * 3600 + number(*g[i + 1]) * 60 + number(*g[i + 2]) + number(ms) / 1000;
        };
        const double start = clock(0);
        const double end = clock(4);
        std::string body;
        for (; k < lines.size(); ++k) {
            if (!body.empty()) body.push_back(' ');
            body.append(lines[k]);
        }
        std::string words = collapsed(tags().replace_all(body, ""));
        if (start < end && !words.empty()) cues.push_back(Cue{start, end, std::move(words)});
    }
    if (cues.empty()) return std::nullopt;
    sort_by_start(cues);
    return cues;
}

std::optional<std::vector<Cue>> parse_lrc(std::string_view text) {
    double offset = 0;
    if (const auto m = lrc_offset().find(text); m && m->groups[0]) {
        std::string_view v = *m->groups[0];
        const bool negative = v.starts_with('-');
        if (v.starts_with('-') || v.starts_with('+')) v.remove_prefix(1);
        offset = (negative ? -number(v) : number(v)) / 1000;
    }
    struct Entry {
        double t;
        std::string text;
    };
    std::vector<Entry> entries;
    for (const std::string& line : lines_of(text)) {
        const auto times = lrc_time().find_all(line);
        if (times.empty()) continue;
        std::string words = collapsed(word_tag().replace_all(lrc_time().replace_all(line, ""), ""));
        for (const auto& m : times) {
            const double t = number(*m.groups[0]) * 60 + number(*m.groups[1]) + fraction(m.groups[2]) - offset;
            entries.push_back(Entry{std::max(round_ms(t), 0.0), words});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.t < b.t; });
    std::vector<Cue> cues;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text.empty()) continue;
        const double start = entries[i].t;
        double end = start + 5;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[j].t > start) {
                end = std::min(entries[j].t, start + 8);
                break;
            }
        }
        cues.push_back(Cue{start, round_ms(end), entries[i].text});
    }
    if (cues.empty()) return std::nullopt;
    return cues;
}

std::optional<std::vector<Cue>> parse_ass(std::string_view text) {
    bool events = false;
    std::optional<std::vector<std::string>> fields;
    std::vector<Cue> cues;
    const auto time_of = [](std::optional<std::string_view> field) -> std::optional<double> {
        if (!field) return std::nullopt;
        const auto m = ass_time().find(*field);
        if (!m) return std::nullopt;
        const auto& g = m->groups;
        return round_ms(number(*g[0]) * 3600 + number(*g[1]) * 60 + number(*g[2]) + fraction(g[3]));
    };
    for (const std::string& line : lines_of(text)) {
        if (const auto head = ass_section().find(line)) {
            events = lower_ascii(trimmed(*head->groups[0])) == "events";
            continue;
        }
        if (!events) continue;
        const auto field = ass_field().find(line);
        if (!field) continue;
        const std::string kind = lower_ascii(*field->groups[0]);
        const std::string_view rest = field->groups[1].value_or("");
        if (kind == "format") {
            fields.emplace();
            for (const std::string_view name : split(rest, ',')) fields->push_back(lower_ascii(trimmed(name)));
            continue;
        }
        if (!fields || fields->empty()) continue;
        // The first n - 1 fields as they stand; the last takes every remaining piece, commas and all.
        const std::vector<std::string_view> pieces = split(rest, ',');
        const std::size_t n = fields->size();
        const std::size_t first_count = std::min(n - 1, pieces.size());
        std::string last;
        for (std::size_t k = n - 1; k < pieces.size(); ++k) {
            if (k > n - 1) last.push_back(',');
            last.append(pieces[k]);
        }
        const auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            for (std::size_t k = 0; k < n; ++k) {
                if ((*fields)[k] != name) continue;
                if (k == n - 1) return std::string_view(last);
                return k < first_count ? std::optional(pieces[k]) : std::nullopt;
            }
            return std::nullopt;
        };
        const auto start = time_of(value("start"));
        const auto end = time_of(value("end"));
        if (!start || !end) continue;
        std::string_view body = value("text").value_or("");
        body = body.substr(std::min(body.find_first_not_of(" \t\r\n\f\v"), body.size()));
        std::string words = collapsed(ass_breaks().replace_all(ass_override().replace_all(body, ""), " "));
        if (*end > *start && !words.empty()) cues.push_back(Cue{*start, *end, std::move(words)});
    }
    if (cues.empty()) return std::nullopt;
    sort_by_start(cues);
    return cues;
}

std::optional<std::pair<std::string, std::vector<Cue>>> read_caption_file(std::string_view text,
                                                                          std::optional<std::string_view> name) {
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
    for (const Reader r : order) {
        switch (r) {
            case Reader::Srt:
                if (auto cues = parse_srt(text)) return std::pair{std::string("srt"), std::move(*cues)};
                break;
            case Reader::Lrc:
                if (auto cues = parse_lrc(text)) return std::pair{std::string("lrc"), std::move(*cues)};
                break;
            case Reader::Ass:
                if (auto cues = parse_ass(text)) return std::pair{std::string("ass"), std::move(*cues)};
                break;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::vector<Cue>>> read_caption_bytes(std::string_view bytes,
                                                                           std::optional<std::string_view> name) {
    static constexpr std::string_view SHORT_NAMES[] = {"srt", "vtt", "scc", "mcc", "stl", "ttml", "dfxp"};
    const auto ext = extension_of(name);
    const auto library = [&](vc::Format format) -> std::optional<std::pair<std::string, std::vector<Cue>>> {
        const auto doc = vc::parse(bytes, format);
        if (!doc) return std::nullopt;
        auto cues = from_library(*doc);
        if (cues.empty()) return std::nullopt;
        return std::pair{std::string(SHORT_NAMES[static_cast<std::size_t>(format)]), std::move(cues)};
    };
    if (ext == "srt" || ext == "lrc" || ext == "ass" || ext == "ssa")
        return read_caption_file(vc::decode_text(bytes), name);
    if (const auto format = ext ? fc_format(*ext) : std::nullopt) return library(*format);
    if (const auto format = vc::detect(bytes, ext); format && *format != vc::Format::Srt)
        if (auto read = library(*format)) return read;
    return read_caption_file(vc::decode_text(bytes), name);
}

}  // namespace kavro_text::captions::files
