#include "kavro_core/lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_core::lines {

namespace {

using json::to_count;

std::optional<double> finite_of(const json::Object& o, std::string_view key) {
    auto n = json::num_of(o, key);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::optional<TimedWord> read_word(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    const json::Object& o = v.get_object();
    auto text = json::str_of(o, "text");
    auto start = json::num_of(o, "start");
    auto end = json::num_of(o, "end");
    if (!text || !start || !end) return std::nullopt;
    return TimedWord{std::string(*text), *start, *end, json::flag_of(o, "cut")};
}

std::optional<ScriptPhrase> read_phrase(const json::Value& v) {
    if (!v.is_object()) return std::nullopt;
    const json::Object& o = v.get_object();
    auto index = finite_of(o, "index");
    auto word_start = finite_of(o, "wordStart");
    auto word_end = finite_of(o, "wordEnd");
    if (!index || !word_start || !word_end) return std::nullopt;
    const auto char_start = finite_of(o, "charStart");
    const auto char_end = finite_of(o, "charEnd");
    return ScriptPhrase{to_count(*index),
                        std::string(json::str_of(o, "text").value_or("")),
                        to_count(*word_start),
                        to_count(*word_end),
                        to_count(char_start.value_or(0)),
                        to_count(char_end.value_or(0))};
}

}  // namespace

std::vector<TimedWord> words_of(const json::Array& words) {
    std::vector<TimedWord> out;
    out.reserve(words.size());
    for (const json::Value& v : words) {
        if (auto w = read_word(v)) out.push_back(std::move(*w));
    }
    return out;
}

std::vector<ScriptPhrase> phrases_of(const json::Array& phrases) {
    std::vector<ScriptPhrase> out;
    out.reserve(phrases.size());
    for (const json::Value& v : phrases) {
        if (auto p = read_phrase(v)) out.push_back(std::move(*p));
    }
    return out;
}

std::vector<const TimedWord*> kept_words(std::span<const TimedWord> run) {
    std::vector<const TimedWord*> out;
    for (const TimedWord& w : run) {
        if (!w.cut) out.push_back(&w);
    }
    return out;
}

std::vector<LineSpan> line_spans(std::span<const ScriptPhrase> phrases, std::span<const TimedWord> words) {
    std::vector<LineSpan> out;
    out.reserve(phrases.size());
    for (const ScriptPhrase& p : phrases) {
        const std::uint64_t end = std::min<std::uint64_t>(p.word_end, words.size());
        if (p.word_start >= end) continue;
        auto kept = kept_words(words.subspan(p.word_start, end - p.word_start));
        if (kept.empty()) continue;
        const double start = kept.front()->start;
        out.push_back({p.index, start, std::max(start, kept.back()->end)});
    }
    return out;
}

std::optional<std::size_t> cut_index_at(const lists::List<model::Item>& cuts, double t) {
    if (cuts.empty()) return std::nullopt;
    auto after = std::upper_bound(cuts.begin(), cuts.end(), t,
                                  [](double time, const model::Item& cut) { return time < cut.start; });
    auto count = static_cast<std::size_t>(after - cuts.begin());
    return count == 0 ? 0 : count - 1;
}

}  // namespace kavro_core::lines
