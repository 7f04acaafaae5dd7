// Transcript cuts: the spans that remove words, fillers and pauses, and their cut out of the whole timeline.
#include "kavro_editor/editor/captions/transcript.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

#include "kavro_core/format.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_text/captions/track_words.h"

namespace kavro_editor::editor::captions::transcript {
namespace {

namespace span_cut = kavro_core::edits::span_cut;
namespace tw = kavro_text::captions::track_words;

// Lower case and letters only, the form `is_filler` reduces a word to before it looks here.
constexpr std::array<std::string_view, 12> FILLERS = {"um",  "uh",  "er",  "ah",  "hm",  "mm",
                                                      "umm", "uhh", "uhm", "erm", "hmm", "mhm"};

// A new id for a piece a cut makes: "ov-…", "music-…" or "fx-…".
std::string new_piece_id(std::string_view kind) {
    const std::string_view prefix = kind == "music" ? "music-" : (kind == "ov" ? "ov-" : "fx-");
    return std::string(prefix) + kavro_core::names::short_id();
}

// The caption tracks of `s` with `spans` cut out of them.
void cut_captions(Snapshot& s, std::span<const Span> spans) {
    if (s.captions) {
        s.captions = tw::cut_caption_spans(*s.captions, spans);
    }
    if (s.caption_languages) {
        s.caption_languages = tw::cut_language_spans(*s.caption_languages, spans);
    }
}

// The lists of `s` but the main track taken from `cut`.
void take_beside(Snapshot& s, span_cut::Tracks&& cut) {
    s.overlays = std::move(cut.overlays);
    s.music = std::move(cut.music);
    s.effects = std::move(cut.effects);
    s.markers = std::move(cut.markers);
}

}  // namespace

// The words still in the video, with the cut ones left out. Word positions used by `delete_words`
// count in this list, not in the full transcript. Empty when `is_own` does not hold for the
// project.
std::vector<TimedWord> words(const SessionCore& session, std::size_t track) {
    if (!kavro_core::model::is_own(session.doc.project)) {
        return {};
    }
    std::vector<TimedWord> out;
    for (TimedWord& w : track_view(session, track).words.words) {
        if (!w.cut) {
            out.push_back(std::move(w));
        }
    }
    return out;
}

// Compares the ASCII letters alone, in lower case, so "Um," and "um…" both match "um", while
// "uh-huh" becomes "uhhuh" and does not. A word without letters leaves an empty string, which is
// no filler.
bool is_filler(std::string_view word) {
    std::string letters;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (std::isalpha(c) != 0) {
            letters.push_back(static_cast<char>(std::tolower(c)));
        } else if (c == 0xE2 && i + 2 < word.size() && static_cast<unsigned char>(word[i + 1]) == 0x80) {
            i += 2;  // typographic punctuation (U+2000 to U+203F: dashes, quotes, the ellipsis)
        } else if (c >= 0x80) {
            return false;  // a letter of another script: no filler of ours
        }
    }
    return std::find(FILLERS.begin(), FILLERS.end(), letters) != FILLERS.end();
}

// `first` and `last` are inclusive and must be valid positions in `words`, as nothing is checked
// here. The span runs up to WORD_TAIL past the last word but stops where the next one starts. The
// outer max keeps the word's own end when the next word overlaps it. The final word gets no tail.
Span word_span(std::span<const TimedWord> words, std::size_t first, std::size_t last) {
    const double end = words[last].end;
    if (last + 1 < words.size()) {
        return {words[first].start, std::max(std::min(words[last + 1].start, end + WORD_TAIL), end)};
    }
    return {words[first].start, end};
}

// One span for each filler; neighbouring fillers are not joined here.
std::vector<Span> filler_spans(std::span<const TimedWord> words) {
    std::vector<Span> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (is_filler(words[i].text)) {
            out.push_back(word_span(words, i, i));
        }
    }
    return out;
}

// Only gaps between two words count, so silence before the first word or after the last gives no
// span. PAUSE_MARGIN stays on each side, so the speech around a cut keeps a short breath.
std::vector<Span> pause_spans(std::span<const TimedWord> words) {
    std::vector<Span> out;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].start - words[i - 1].end > PAUSE_OVER) {
            out.push_back({words[i - 1].end + PAUSE_MARGIN, words[i].start - PAUSE_MARGIN});
        }
    }
    return out;
}

SpansCut cut_spans_out(SessionCore& session, edit::Step step, std::vector<Span> spans) {
    const auto& project = session.doc.project;
    const double fps = session.doc.frame_rate();
    const double duration = project.duration;
    for (Span& s : spans) {
        // A span that reaches the last half frame is stretched one frame past the end, so that
        // rounding to frames has room to take in the whole tail. At 30 fps and a duration of 10,
        // an end of 9.99 becomes about 10.033.
        if (s.end >= duration - 0.5 / fps) {
            s.end = duration + 1 / fps;
        }
    }
    spans = span_cut::frame_spans(spans, fps);
    // Checked after the rounding, since spans may be given and yet none be left on the frame grid.
    if (spans.empty() || !kavro_core::model::is_own(project)) {
        return {};
    }
    // Read before the edit, because the new position is worked out from the time on the uncut
    // timeline.
    const double before = session.playhead;
    std::optional<span_cut::Holder> held;
    // Every track is cut by the one rule here, the linked clips included: they must not follow the main track again.
    step.track = edit::TrackChange::EveryTrack;
    // `held` is captured by reference and read after the call, so the callback has to run inside
    // `edit`. The spans are copied in, which leaves the outer ones for the seek below.
    const bool done = session.edit(step, [spans, fps, &held](Snapshot s) {
        const span_cut::Tracks tracks{s.items, s.overlays, s.music, s.effects, s.markers};
        auto cut = span_cut::cut_spans(tracks, spans, new_piece_id, fps);
        if (cut.held) {
            // Nothing is cut, the captions neither.
            held = std::move(cut.held);
            return s;
        }
        if (cut.tracks) {
            // The main track is moved out first; `take_beside` then takes the other lists from the
            // same result and does not touch `cuts`.
            s.items = std::move(cut.tracks->cuts);
            take_beside(s, std::move(*cut.tracks));
        }
        // Uses the same rounded spans as the tracks, which keeps captions and clips in step.
        cut_captions(s, spans);
        return s;
    });
    if (done) {
        // Moves the playhead to where its old moment now lies, but not below zero.
        session.seek(std::max(0.0, kavro_core::edits::span_cut::time_after(before, spans)));
    }
    return {done, std::move(held)};
}

// The variant that speaks to the user: a clip that stops the cut is named in a message.
// `cut_spans_out` leaves that to its caller.
bool cut_out_spans(SessionCore& session, std::string_view label, std::vector<Span> spans) {
    const SpansCut cut = cut_spans_out(session, {.label = label}, std::move(spans));
    if (cut.held) {
        session.say(held_sentence(session, "Nothing was cut", *cut.held));
    }
    return cut.done;
}

// Words for the clip that stopped a cut. Music, layers and effects are looked up by id in the open
// document, and a clip that isn't found is called "a clip".
std::string held_clip(const SessionCore& session, const span_cut::Holder& held) {
    const auto named = [&](const auto& clips) -> std::optional<std::string> {
        const auto c = std::find_if(clips.begin(), clips.end(), [&](const auto& k) { return k.id == held.id; });
        return c == clips.end() ? std::nullopt : std::optional<std::string>(edit::clip_words(*c));
    };
    const auto& doc = session.doc;
    std::optional<std::string> words;
    switch (held.track) {
        case span_cut::Holder::Track::Music:
            words = named(doc.music);
            break;
        case span_cut::Holder::Track::Layer:
            words = named(doc.overlays);
            break;
        case span_cut::Holder::Track::Effect:
            words = named(doc.effects);
            break;
        case span_cut::Holder::Track::Pictures: {
            std::size_t position = 0;
            // On the main track the id is a position counted from zero, so "3" is named "cut 4".
            // The whole id must be a number, or the general words are used.
            const auto [end, error] = std::from_chars(held.id.data(), held.id.data() + held.id.size(), position);
            if (error == std::errc{} && end == held.id.data() + held.id.size()) {
                words = fmt::format("cut {}", position + 1);
            }
            break;
        }
    }
    return words.value_or("a clip");
}

std::string held_sentence(const SessionCore& session, std::string_view lead, const span_cut::Holder& held) {
    const std::string clip = held_clip(session, held);
    const std::string at = kavro_core::format::clock_text(held.at, session.doc.frame_rate(), false, false);
    switch (held.piece) {
        case span_cut::Holder::Piece::Before:
            return fmt::format("{}: {} starts too close before {} to be cut there. Trim or move it first.", lead, clip,
                               at);
        case span_cut::Holder::Piece::After:
            return fmt::format("{}: {} ends too close after {} to be cut there. Trim or move it first.", lead, clip,
                               at);
        case span_cut::Holder::Piece::Neither:
            // Neither side is too short, so the reason is one of the two below the switch.
            break;
    }
    if (held.track == span_cut::Holder::Track::Pictures) {
        return fmt::format("{}: the pictures can't be cut at {} as every other track would be.", lead, at);
    }
    return fmt::format("{}: {} can't be split at {}: its track holds as many clips as it can. Delete one first.", lead,
                       clip, at);
}

bool delete_words(SessionCore& session, std::size_t track, WordPick pick) {
    const std::vector<TimedWord> all = words(session, track);
    // Tested before the subtraction below, which would wrap round on a reversed pick. The second
    // test also turns away an empty transcript.
    if (pick.first > pick.second || pick.second >= all.size()) {
        return false;
    }
    // Both ends of the pick are included: words 2 to 4 are three words.
    const std::size_t n = pick.second - pick.first + 1;
    const std::string label =
        n == 1 ? fmt::format("Deleted \u201c{}\u201d", all[pick.first].text) : fmt::format("Deleted {} words", n);
    return cut_out_spans(session, label, {word_span(all, pick.first, pick.second)});
}

}  // namespace kavro_editor::editor::captions::transcript
