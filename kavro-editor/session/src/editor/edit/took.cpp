#include "kavro_editor/editor/edit/took.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_text/captions/cues.h"

namespace kavro_editor::editor::edit {
namespace {

using kavro_core::frame_grid::TIME_TOLERANCE;
using kavro_text::captions::files::Cue;

// The clips of `before` that `after` lacks or holds shorter. The pieces a step split off a clip are new clips of the
// same name: their lengths count to the clip's, so that a sound cut in two around a removed stretch is shortened by
// the stretch, not by the piece that went on as another clip.
template <class Clip>
void take_clips(const List<Clip>& before, const List<Clip>& after, std::span<const std::string> asked, Took& took) {
    if (before.shares(after)) {
        return;
    }
    std::unordered_map<std::string_view, const Clip*> was;
    was.reserve(before.size());
    for (const Clip& c : before) {
        was.emplace(c.id, &c);
    }
    std::unordered_map<std::string_view, const Clip*> kept;
    kept.reserve(after.size());
    std::map<std::string, double> split_off;
    for (const Clip& c : after) {
        kept.emplace(c.id, &c);
        if (!was.contains(c.id)) {
            split_off[clip_words(c)] += c.end - c.start;
        }
    }
    for (const Clip& c : before) {
        if (std::find(asked.begin(), asked.end(), c.id) != asked.end()) {
            continue;
        }
        const auto it = kept.find(c.id);
        if (it == kept.end()) {
            took.removed.push_back(clip_words(c));
            continue;
        }
        const Clip& now = *it->second;
        if (now == c) {
            continue;
        }
        std::string name = clip_words(c);
        double length = now.end - now.start;
        if (const auto piece = split_off.find(name); piece != split_off.end()) {
            // A piece counts once, to the first clip of its name that lost time.
            const double lost = (c.end - c.start) - length;
            const double given = std::clamp(piece->second, 0.0, std::max(lost, 0.0));
            length += given;
            piece->second -= given;
        }
        if (length < c.end - c.start - TIME_TOLERANCE) {
            took.shortened.push_back(std::move(name));
        } else if (length > c.end - c.start + TIME_TOLERANCE) {
            took.stretched.push_back(std::move(name));
        }
    }
}

std::string caption_words(std::string_view text) {
    return fmt::format("the caption \u201c{}\u201d", kavro_core::utf8::quotable(text, 40));
}

// Whether the words of `part` are a run of whole words of `whole`.
bool words_within(std::string_view part, std::string_view whole) {
    if (part.empty() || part.size() >= whole.size()) {
        return false;
    }
    for (std::size_t at = whole.find(part); at != std::string_view::npos; at = whole.find(part, at + 1)) {
        const bool starts = at == 0 || whole[at - 1] == ' ';
        const bool ends = at + part.size() == whole.size() || whole[at + part.size()] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

void add_names(std::vector<std::string>& to, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (std::find(to.begin(), to.end(), n) == to.end()) {
            to.push_back(n);
        }
    }
}

// How far `end` runs past the pictures' end `pictures`; 0 when it ends before.
double past(double end, double pictures) { return std::isfinite(end) && end > pictures ? end - pictures : 0.0; }

// Whether a clip or caption ending at `before` and then at `after` runs further past the pictures' end after the step.
bool further_past(double before, double after, EndsOfPictures ends) {
    const double now = past(after, ends.after);
    return now > TIME_TOLERANCE && now > past(before, ends.before) + TIME_TOLERANCE;
}

template <class Clip>
void clips_further_past(const List<Clip>& before, const List<Clip>& after, EndsOfPictures ends, Took& took) {
    std::unordered_map<std::string_view, double> was;
    for (const Clip& c : before) {
        was.emplace(c.id, c.end);
    }
    // A clip the step put in is named by the step's own label.
    for (const Clip& c : after) {
        const auto it = was.find(c.id);
        if (it != was.end() && further_past(it->second, c.end, ends)) {
            add_names(took.past_end, {clip_words(c)});
        }
    }
}

// What a step shortened or stretched is named for that: that it now runs past the last picture is part of it (the
// stretch kept at the end of a video cut down to its start).
void drop_resized_from_past_end(Took& took) {
    std::erase_if(took.past_end, [&](const std::string& n) {
        for (const auto* resized : {&took.shortened, &took.squeezed, &took.stretched, &took.cut_in_two}) {
            if (std::find(resized->begin(), resized->end(), n) != resized->end()) {
                return true;
            }
        }
        return false;
    });
}

// "3 s", "1.5 s".
std::string seconds_words(double seconds) {
    std::string n = kavro_core::format::to_fixed(1, seconds);
    if (n.ends_with(".0")) {
        n.resize(n.size() - 2);
    }
    return n + " s";
}

// "A", "A and B", "A, B and C", "A, B, C and 2 more".
std::string listed(const std::vector<std::string>& names) {
    const std::size_t named = names.size() > NAMED_TOOK ? NAMED_TOOK : names.size();
    std::string out;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) {
            out += i + 1 == named && names.size() == named ? " and " : ", ";
        }
        out += names[i];
    }
    if (names.size() > named) {
        out += fmt::format(" and {} more", names.size() - named);
    }
    return out;
}

}  // namespace

void Took::add(const Took& other) {
    add_names(removed, other.removed);
    add_names(shortened, other.shortened);
    add_names(squeezed, other.squeezed);
    add_names(stretched, other.stretched);
    add_names(cut_in_two, other.cut_in_two);
    add_names(past_end, other.past_end);
    black += other.black;
    const auto gone = [&](const std::string& n) {
        return std::find(removed.begin(), removed.end(), n) != removed.end();
    };
    for (auto* names : {&shortened, &squeezed, &stretched, &cut_in_two, &past_end}) {
        std::erase_if(*names, gone);
    }
    drop_resized_from_past_end(*this);
}

Took clips_taken(const Snapshot& before, const Snapshot& after, std::span<const std::string> asked) {
    Took took;
    take_clips(before.overlays, after.overlays, asked, took);
    take_clips(before.music, after.music, asked, took);
    take_clips(before.effects, after.effects, asked, took);
    return took;
}

void captions_taken(std::span<const Cue> before, std::span<const Cue> after, Took& took) {
    // Captions are told apart by their words: each caption after the step stands for the first caption before it
    // with the same words (or, when the step cut some of its words away, whose words hold its own). The same words
    // on another caption track (the caption in another language) are named once.
    std::vector<bool> matched(after.size(), false);
    const auto match = [&](const auto& fits) -> const Cue* {
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (!matched[i] && fits(after[i])) {
                matched[i] = true;
                return &after[i];
            }
        }
        return nullptr;
    };
    // The captions after the step with each text, in order, and how many of them are matched already: a caption
    // before takes the first of its text not yet taken (a long track holds thousands of captions).
    struct SameText {
        std::vector<std::size_t> at;
        std::size_t taken = 0;
    };
    std::unordered_map<std::string_view, SameText> by_text;
    for (std::size_t i = 0; i < after.size(); ++i) {
        by_text[after[i].text].at.push_back(i);
    }
    const auto same_text = [&](const Cue& was) -> const Cue* {
        const auto it = by_text.find(was.text);
        if (it == by_text.end() || it->second.taken == it->second.at.size()) {
            return nullptr;
        }
        const std::size_t i = it->second.at[it->second.taken++];
        matched[i] = true;
        return &after[i];
    };
    std::vector<const Cue*> unmatched;
    for (const Cue& was : before) {
        const Cue* now = same_text(was);
        if (now == nullptr) {
            unmatched.push_back(&was);
        } else if (now->end - now->start < was.end - was.start - TIME_TOLERANCE) {
            add_names(took.squeezed, {caption_words(was.text)});
        } else if (now->end - now->start > was.end - was.start + TIME_TOLERANCE) {
            add_names(took.stretched, {caption_words(was.text)});
        }
    }
    // A caption the step tore apart shows all its words as captions of their own, in whatever order they now lie.
    const auto cut_into_parts = [&](std::string_view whole) {
        std::vector<std::size_t> parts;
        std::string_view rest = whole;
        for (bool found = true; found && !rest.empty();) {
            found = false;
            for (std::size_t i = 0; i < after.size() && !found; ++i) {
                const std::string_view t = after[i].text;
                const bool leads =
                    rest == t || (rest.starts_with(t) && rest.size() > t.size() && rest[t.size()] == ' ');
                if (!matched[i] && !t.empty() && leads && std::find(parts.begin(), parts.end(), i) == parts.end()) {
                    parts.push_back(i);
                    rest.remove_prefix(std::min(rest.size(), t.size() + 1));
                    found = true;
                }
            }
        }
        if (!rest.empty() || parts.size() < 2) {
            return false;
        }
        for (const std::size_t i : parts) {
            matched[i] = true;
        }
        return true;
    };
    for (const Cue* was : unmatched) {
        if (cut_into_parts(was->text)) {
            add_names(took.cut_in_two, {caption_words(was->text)});
            continue;
        }
        const Cue* part = match([&](const Cue& c) { return words_within(c.text, was->text); });
        add_names(part != nullptr ? took.shortened : took.removed, {caption_words(was->text)});
    }
}

double pictures_end(const Snapshot& s) {
    // Only the black at the end is walked past: the last picture is near the back.
    for (std::size_t i = s.items.size(); i-- > 0;) {
        if (!kavro_core::model::is_gap(s.items[i])) {
            return s.items[i].end;
        }
    }
    return 0;
}

void clips_past_end(const Snapshot& before, const Snapshot& after, EndsOfPictures ends, Took& took) {
    clips_further_past(before.overlays, after.overlays, ends, took);
    clips_further_past(before.music, after.music, ends, took);
    clips_further_past(before.effects, after.effects, ends, took);
    drop_resized_from_past_end(took);
}

void captions_past_end(std::span<const Cue> before, std::span<const Cue> after, EndsOfPictures ends, Took& took) {
    // The captions before with each text, in order: a caption after stands for the first of its text not yet taken.
    struct SameText {
        std::vector<double> ends;
        std::size_t taken = 0;
    };
    std::unordered_map<std::string_view, SameText> by_text;
    for (const Cue& c : before) {
        by_text[c.text].ends.push_back(c.end);
    }
    // A caption whose words were not there before is one the step set itself.
    for (const Cue& c : after) {
        const auto it = by_text.find(c.text);
        if (it == by_text.end() || it->second.taken == it->second.ends.size()) {
            continue;
        }
        if (further_past(it->second.ends[it->second.taken++], c.end, ends)) {
            add_names(took.past_end, {caption_words(c.text)});
        }
    }
    drop_resized_from_past_end(took);
}

bool moved_captions_taken(const kavro_text::captions::TrackSide& before, const kavro_text::captions::TrackSide& after,
                          const kavro_text::captions::track_words::MovedEdits& moved, Took& took) {
    const auto around = kavro_text::captions::cues_around(before, after, moved);
    if (!around) {
        return false;
    }
    captions_taken(around->before, around->after, took);
    return true;
}

std::vector<std::vector<Cue>> caption_cues(const kavro_core::model::Project& project, CaptionTracks tracks) {
    std::vector<std::vector<Cue>> out;
    const std::size_t languages = kavro_text::captions::language_count(project);
    for (std::size_t n = 0; n <= languages; ++n) {
        const bool paged = n == 0 ? tracks.main : tracks.languages;
        out.push_back(paged ? kavro_text::captions::caption_cues_of(project, n) : std::vector<Cue>{});
    }
    return out;
}

namespace {

// Each kind of change the step made to what lies on the pictures, in words, in the order they are said.
std::vector<std::string> took_parts(const Took& took) {
    std::vector<std::string> parts;
    if (!took.removed.empty()) {
        parts.push_back(fmt::format("removed {}", listed(took.removed)));
    }
    if (!took.shortened.empty()) {
        parts.push_back(fmt::format("shortened {}", listed(took.shortened)));
    }
    if (!took.squeezed.empty()) {
        parts.push_back(fmt::format("squeezed {}", listed(took.squeezed)));
    }
    if (!took.stretched.empty()) {
        parts.push_back(fmt::format("stretched {}", listed(took.stretched)));
    }
    if (!took.cut_in_two.empty()) {
        parts.push_back(fmt::format("cut {} in two", listed(took.cut_in_two)));
    }
    if (!took.past_end.empty()) {
        parts.push_back(fmt::format("left {} past the pictures\u2019 end, over {} of black", listed(took.past_end),
                                    seconds_words(took.black)));
    }
    return parts;
}

}  // namespace

std::string took_words(const Took& took) {
    const std::vector<std::string> parts = took_parts(took);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += i == 0 ? "" : i + 1 == parts.size() ? ", and " : ", ";
        out += parts[i];
    }
    return out;
}

std::string took_label(std::string_view label, const Took& took) {
    if (took.empty()) {
        return std::string(label);
    }
    return fmt::format("{}{} {}", label, took_parts(took).size() == 1 ? " and" : ",", took_words(took));
}

std::string took_sentence(const Took& took) {
    std::string words = took_words(took);
    if (words.empty()) {
        return words;
    }
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words + ".";
}

}  // namespace kavro_editor::editor::edit
