#include "kavro_core/voice_times.h"

namespace kavro_core::voice_times {
namespace {

std::optional<double> number_at(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    if (v == nullptr || !v->is_number()) {
        return std::nullopt;
    }
    return v->to_number<double>();
}

}  // namespace

VoiceTimes voice_times_of(const json::Value* voice) {
    VoiceTimes out;
    if (voice == nullptr || !voice->is_object()) {
        return out;
    }
    const json::Object& o = voice->get_object();
    out.record = true;
    if (const json::Value* s = o.if_contains("service")) {
        out.has_service = true;
        if (s->is_string()) {
            out.service = std::string(s->get_string());
        }
    }
    if (const json::Value* times = o.if_contains("wordTimes"); times != nullptr && times->is_array()) {
        std::vector<bool> flags;
        flags.reserve(times->get_array().size());
        for (const json::Value& t : times->get_array()) {
            flags.push_back(t.is_string() && t.get_string() == "estimated");
        }
        out.estimated = std::move(flags);
    }
    if (const auto chunk = number_at(o, "chunkChars"); chunk && *chunk > 0) {
        out.chunk_chars = *chunk;
    }
    return out;
}

VoiceTimes voice_times_of(const model::Project& project) {
    const json::Value* sources = project.extra.if_contains("sources");
    if (sources == nullptr || !sources->is_object()) {
        return {};
    }
    return voice_times_of(sources->get_object().if_contains("voiceover"));
}

std::vector<PhraseSpan> phrase_spans(const json::Array& phrases) {
    std::vector<PhraseSpan> out;
    out.reserve(phrases.size());
    for (const json::Value& p : phrases) {
        PhraseSpan span;
        if (p.is_object()) {
            const json::Object& o = p.get_object();
            span.char_start = number_at(o, "charStart").value_or(0);
            span.char_end = number_at(o, "charEnd").value_or(0);
            if (const json::Value* t = o.if_contains("text"); t != nullptr && t->is_string()) {
                span.text = t->get_string();
            }
            span.word_start = number_at(o, "wordStart");
            span.word_end = number_at(o, "wordEnd");
        }
        out.push_back(span);
    }
    return out;
}

}  // namespace kavro_core::voice_times
