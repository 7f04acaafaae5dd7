/*
 * Reads a JSON answer about a run of script lines and gives back one keyword for each line, in the
 * order of the lines. read_candidate checks one item at a time and drops it when its line number
 * or keyword is unusable; the rest are grouped by line number. validate_phrase_keywords_response
 * then walks the lines rather than the answer, so an item for an unknown line has no effect and a
 * line without an item gets a fallback keyword. Candidates point into the answer, which must stay
 * alive until the function returns.
 */
#include <kavro_core/json.h>
#include <kavro_core/utf8.h>
#include <kavro_run/js.h>
#include <kavro_run/keywords.h>

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace kavro_run::keywords {

namespace {

// A decimal (or 0x, 0o, 0b) number literal as a script engine reads a string as a number; none when unreadable.
std::optional<double> string_number(std::string_view s) {
    s = js::trim(s);
    if (s.empty()) return 0.0;
    // The length test keeps a bare "0x" out of the radix branch, so it is read as a decimal and
    // fails at the x, while "0x1F" gives 1 * 16 + 15 = 31.
    const char radix = static_cast<char>(s.size() > 2 ? s[1] | 0x20 : 0);
    if (s[0] == '0' && (radix == 'x' || radix == 'o' || radix == 'b')) {
        const int base = radix == 'x' ? 16 : radix == 'o' ? 8 : 2;
        double v = 0;
        for (char c : s.substr(2)) {
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                d = (c | 0x20) - 'a' + 10;
            if (d < 0 || d >= base) return std::nullopt;
            v = v * base + d;
        }
        return v;
    }
    bool negative = false;
    std::string_view body = s;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        // std::from_chars accepts no leading plus, so the sign comes off here and is put back at
        // the end. A lone sign leaves an empty body, which the digit count below rejects.
        body.remove_prefix(1);
    }
    if (body == "Infinity") return negative ? -HUGE_VAL : HUGE_VAL;
    // digits [. digits] [e [sign] digits], with at least one digit before the exponent
    std::size_t i = 0, digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass and "." does not.
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] | 0x20) == 'e') {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        const std::size_t from = i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
        if (i == from) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    std::string text(body);
    if (text.front() == '.') text.insert(text.begin(), '0');
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        v = HUGE_VAL;
    else if (r.ec != std::errc{})
        return std::nullopt;
    return negative ? -v : v;
}

// The number a value gives as a script engine converts it; none when it is missing or rejected.
std::optional<double> to_number(const boost::json::value& v, int depth = 0) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return 0.0;
        case boost::json::kind::bool_:
            return v.get_bool() ? 1.0 : 0.0;
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
            return kavro_core::json::as_number(v);
        case boost::json::kind::string:
            return string_number(std::string_view(v.get_string()));
        case boost::json::kind::array: {
            const auto& a = v.get_array();
            if (a.empty()) return 0.0;
            // A one-element array stands for its element, so [[7]] gives 7; depth bounds the
            // recursion on deeply nested input.
            if (a.size() == 1 && depth < 64) return to_number(a[0], depth + 1);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

struct Candidate {
    PhraseKeyword keyword;
    // Points into the parsed answer, not to a copy; null when the item has no "parts" array.
    const boost::json::array* parts = nullptr;
};

std::string first_pieces(std::string_view text, std::size_t n) {
    std::string out;
    std::size_t at = 0, taken = 0;
    while (taken < n && at <= text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        if (taken > 0) out += ' ';
        out.append(text.substr(at, space - at));
        ++taken;
        at = space + 1;
    }
    return out;
}

std::optional<Candidate> read_candidate(const boost::json::object& o, std::span<const ScriptPhrase> lines,
                                        std::int64_t& index) {
    const auto* pi = o.if_contains("phraseIndex");
    if (!pi) return std::nullopt;
    const auto n = to_number(*pi);
    if (!n || !std::isfinite(*n) || std::floor(*n) != *n) return std::nullopt;
    // No line index comes near this bound; a larger one can match no line.
    if (std::fabs(*n) >= 9.0e15) return std::nullopt;
    // The value is finite, whole and below the bound by now, so the cast loses nothing. Negative
    // numbers still get through.
    index = static_cast<std::int64_t>(*n);
    static const boost::json::value none;
    auto field = [&](std::string_view key) -> const boost::json::value& {
        const auto* v = o.if_contains(key);
        return v ? *v : none;
    };
    Candidate c;
    c.keyword.keyword = clean_keyword_text(field("keyword"), 4);
    if (c.keyword.keyword.empty()) return std::nullopt;
    c.keyword.query = clean_keyword_text(field("query"), 5);
    // The query must be settled before the fallback query, which is cut from it: when only the
    // keyword "red wine" survives cleaning, all three fields end up as "red wine".
    if (c.keyword.query.empty()) c.keyword.query = c.keyword.keyword;
    c.keyword.fallback_query = clean_keyword_text(field("fallbackQuery"), 4);
    if (c.keyword.fallback_query.empty()) c.keyword.fallback_query = first_pieces(c.keyword.query, 4);
    std::string_view line_text;
    for (const ScriptPhrase& p : lines)
        if (index >= 0 && p.index == static_cast<std::uint64_t>(index)) {
            line_text = p.text;
            break;
        }
    c.keyword.beat = beat_from_json(o, line_text);
    if (const auto* parts = o.if_contains("parts"); parts && parts->is_array()) c.parts = &parts->get_array();
    c.keyword.phrase_index = index >= 0 ? static_cast<std::uint64_t>(index) : 0;
    return c;
}

}  // namespace

KeywordExtraction validate_phrase_keywords_response(const boost::json::value& answer,
                                                    std::span<const ScriptPhrase> lines) {
    const boost::json::array* items = answer.if_array();
    if (!items && answer.is_object())
        if (const auto* v = answer.get_object().if_contains("items")) items = v->if_array();
    std::map<std::int64_t, std::vector<Candidate>> by_index;
    if (items) {
        for (const auto& e : *items) {
            const auto* o = e.if_object();
            if (!o) continue;
            std::int64_t index = 0;
            if (auto c = read_candidate(*o, lines, index)) by_index[index].push_back(std::move(*c));
        }
    }
    KeywordExtraction out;
    for (const ScriptPhrase& line : lines) {
        // Line numbers are unsigned and the map keys signed, so a number above the int64 maximum
        // counts as not found instead of wrapping to a negative key.
        const auto it = line.index <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                            ? by_index.find(static_cast<std::int64_t>(line.index))
                            : by_index.end();
        if (it == by_index.end()) {
            ++out.fallbacks;
            out.keywords.push_back(fallback_keyword_for_phrase(line));
            continue;
        }
        const std::vector<std::string> words = phrases::word_texts(line.text);
        // A key exists in the map only once a candidate was added, so front() is valid. When
        // several items claim one line, the first whose keyword is found among the line's words
        // wins; if none is, the first item in answer order stays.
        const Candidate* chosen = &it->second.front();
        for (const Candidate& c : it->second) {
            if (find_keyword_word_index(words, c.keyword.keyword)) {
                chosen = &c;
                break;
            }
        }
        // An empty "parts" array still marks the line as parted, because only the presence of the
        // array is tested.
        if (chosen->parts) {
            out.parted_lines.push_back(line.index);
            const auto parts = parts::ai_parts_from_json(
                std::span<const boost::json::value>(chosen->parts->data(), chosen->parts->size()), line.index);
            out.ai_parts.insert(out.ai_parts.end(), parts.begin(), parts.end());
        }
        out.keywords.push_back(chosen->keyword);
    }
    if (answer.is_object())
        if (const auto* t = answer.get_object().if_contains("topic")) out.ai_topic = topic::parse_ai_topic(*t);
    return out;
}

}  // namespace kavro_run::keywords
