// Cutting spans out of a caption track's stored words and its languages' words.
#include "kavro_text/captions/track_words.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "captions/files_detail.h"
#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_runs_maker.h"
#include "kavro_core/caption_settings.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/checks.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/settings.h"

namespace kavro_text::captions::track_words {
namespace {

namespace json = kavro_core::json;

using kavro_core::edits::span_cut::Span;

// A time after the spans before it are cut out: a span wholly before it counts whole, one it lies inside counts
// from its start. Compared against the time as it was.
double shifted(double v, std::span<const Span> spans) {
    double out = v;
    for (const Span& s : spans) {
        if (v >= s.end) {
            out -= s.end - s.start;
        } else if (v > s.start) {
            out -= v - s.start;
        }
    }
    return std::round(out * 1e6) / 1e6;
}

// The stored words with the spans cut out: words whose middle lies in a span go, unusable entries too; a caption
// start that goes passes to the next word kept.
json::Array shifted_words(const json::Array& list, std::span<const Span> spans) {
    json::Array out;
    out.reserve(list.size());
    // A caption whose first words are cut starts at its first word left, with its look.
    const json::Object* cut_start = nullptr;
    for (const json::Value& v : list) {
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w) {
            continue;
        }
        const double middle = (w->start + w->end) / 2;
        if (std::any_of(spans.begin(), spans.end(),
                        [&](const Span& s) { return middle >= s.start && middle < s.end; })) {
            if (w->page) {
                cut_start = &v.get_object();
            }
            continue;
        }
        json::Object o = v.get_object();
        if (cut_start != nullptr && !w->page) {
            kavro_core::caption_words::start_page(o, *cut_start);
        }
        cut_start = nullptr;
        kavro_core::caption_words::set_entry_times(o, shifted(w->start, spans), shifted(w->end, spans));
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace

json::Value cut_caption_spans(const json::Value& settings, std::span<const Span> spans) {
    if (!settings.is_object()) {
        return settings;
    }
    const json::Object& stored = settings.get_object();
    const json::Value* heard = kavro_core::caption_words::heard_list(stored);
    if (heard == nullptr || !heard->is_array()) {
        return settings;
    }
    const std::string old_signature = words_signature(heard_words_of(stored));
    json::Object o = stored;
    kavro_core::caption_words::set_heard_list(o, shifted_words(heard->get_array(), spans));
    if (const auto edits = kavro_core::caption_words::edits_of(stored);
        edits && edits->signature == old_signature && edits->words != nullptr && edits->words->is_array()) {
        kavro_core::caption_words::set_edits(o, words_signature(heard_words_of(o)),
                                             shifted_words(edits->words->get_array(), spans));
    }
    return o;
}

json::Value cut_language_spans(const json::Value& languages, std::span<const Span> spans) {
    if (!languages.is_array()) {
        return languages;
    }
    json::Array out = languages.get_array();
    for (json::Value& v : out) {
        const auto entry = kavro_core::caption_tracks::language_entry_of(v);
        if (entry && entry->captions != nullptr) {
            json::Value cut = cut_caption_spans(*entry->captions, spans);
            v.get_object()["captions"] = std::move(cut);
        }
    }
    return out;
}

}  // namespace kavro_text::captions::track_words
