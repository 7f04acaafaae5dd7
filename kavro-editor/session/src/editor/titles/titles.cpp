/*
 * Adds, previews, restyles, searches and rewrites titles, which are overlays carrying a title
 * recipe; search and replace cover captions too. A change builds a new recipe, measures it with
 * the loaded fonts in refit, and swaps the whole overlay by id inside s.edit. Until
 * kavro_text::live::world() gives fonts, nothing can be measured, so titles are neither added nor
 * changed. The callers' counter is raised before each new title and goes into its id.
 */
#include "kavro_editor/editor/titles.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/text.h"
#include "kavro_core/title_recipe.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/layer_preview.h"
#include "kavro_text/build.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::titles {
namespace {

namespace json = kavro_core::json;
namespace lt = kavro_core::edits::live_text;
namespace layers = kavro_core::edits::layers;
using kavro_core::overlays::Overlay;

// The measured box of a recipe: none when it does not read as a title.
std::optional<std::pair<double, double>> title_box(const kavro_text::fonts::book::BookPtr& fonts,
                                                   const json::Value& recipe) {
    const auto item = kavro_text::model::glyphworks_graphic_of(recipe);
    if (!item) return std::nullopt;
    return kavro_text::live::measure_live_text(fonts, *item);
}

constexpr std::string_view TOO_MANY_WORDS = "A title holds at most 500 characters.";

// Words past what a title holds (500 UTF-16 units): such a recipe never reads as a title.
bool too_many_words(const json::Value& recipe) {
    // A recipe without readable text counts as not too long here; words_refused turns it away
    // separately, and add_text leaves it to title_box.
    const auto words = kavro_core::title_recipe::parts_of(recipe).text;
    return words && kavro_core::text::utf16_length(*words) > kavro_text::model::MAX_TEXT_UNITS;
}

// Words a title can hold: not blank and at most 500 UTF-16 units. The sentence of the refusal otherwise.
std::optional<std::string_view> words_refused(const json::Value& recipe) {
    const auto words = kavro_core::title_recipe::parts_of(recipe).text;
    if (!words || kavro_core::text::trim(*words).empty()) return "A title needs at least one word.";
    if (too_many_words(recipe)) return TOO_MANY_WORDS;
    return std::nullopt;
}

// The pointer leads into the session's overlay list, so it must not be kept across an edit of the
// document. An unknown id gives null.
const Overlay* layer_of(const Session& s, std::string_view id) {
    for (const Overlay& o : s.doc.overlays) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

// The layer refitted to a changed recipe; none when the fonts are not there or the recipe does not read.
std::optional<Overlay> refit(const Overlay& layer, const json::Value& recipe, std::string_view frame) {
    // Missing fonts and an unreadable recipe both come back as none; a caller that wants to tell
    // them apart has to ask for the world again.
    const auto world = kavro_text::live::world();
    if (!world) return std::nullopt;
    const auto box = title_box(world->fonts, recipe);
    if (!box) return std::nullopt;
    return lt::with_live_recipe(layer, recipe, frame, frame, box->first, box->second);
}

}  // namespace

std::string base36(std::uint64_t n) {
    static constexpr std::string_view DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    // The body runs once even for 0, which gives "0" and not an empty string; 36 gives "10".
    do {
        out.insert(out.begin(), DIGITS[n % 36]);
        n /= 36;
    } while (n > 0);
    return out;
}

// Ids made in the same millisecond differ only in their last part, so each call needs a new
// sequence number. A clock before the epoch counts as 0.
std::string visual_id(std::uint64_t sequence) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return "glyphworks-" + base36(ms > 0 ? static_cast<std::uint64_t>(ms) : 0) + base36(sequence);
}

json::Value fresh_default(const Session& s) {
    const auto [fw, fh] = lt::frame_pixels(s.doc.frame());
    // A landscape or square frame wraps at 86% of its width, rounded: 1920 gives 1651 and 1080
    // gives 929. Each portrait frame gets 929, whatever its width.
    const double wrap = fw >= fh ? std::floor(0.86 * fw + 0.5) : 929;
    return kavro_text::build::default_glyphworks("Default text", wrap);
}

// Returns none without adding when the fonts are missing, the words are too many or the recipe
// cannot be measured; only the first two tell the user.
std::optional<std::string> add_text(Session& s, std::optional<json::Value> recipe, std::uint64_t& counter, AddAt at) {
    const auto world = kavro_text::live::world();
    if (!world) {
        s.say(FONTS_LOADING);
        return std::nullopt;
    }
    const json::Value graphic = recipe ? std::move(*recipe) : fresh_default(s);
    if (too_many_words(graphic)) {
        s.say(TOO_MANY_WORDS);
        return std::nullopt;
    }
    const auto box = title_box(world->fonts, graphic);
    if (!box) return std::nullopt;
    // Raised only once the refusals are past, so a failed attempt uses up no number.
    ++counter;
    // A title added at a time starts there, also near an own video's end: it may run past the pictures.
    return s.add_overlay(title_visual(graphic, *box, counter), at.lane.value_or(0),
                         at.time.value_or(s.playhead_frame_start()), Reach::PastPictures);
}

// The box must already be measured for this same recipe, and the caller raises the sequence
// beforehand.
kavro_core::model::Visual title_visual(const json::Value& recipe, std::pair<double, double> box,
                                       std::uint64_t sequence) {
    return lt::live_text_visual(visual_id(sequence), recipe, box.first, box.second);
}

// Makes the same visual as add_text but leaves placing it to the caller. It has no session, so
// failures are silent, and the counter then stays as it was.
std::optional<kavro_core::model::Visual> new_title_visual(const json::Value& recipe, std::uint64_t& counter) {
    const auto world = kavro_text::live::world();
    if (!world) return std::nullopt;
    const auto box = title_box(world->fonts, recipe);
    if (!box) return std::nullopt;
    ++counter;
    return title_visual(recipe, *box, counter);
}

// Shows how the title would look with the patch, without editing the document. Refused words are
// not reported here, unlike in change_text, which says why.
void preview_title(Session& s, std::string_view id, const std::optional<kavro_text::edits::TextPatch>& patch) {
    std::optional<Overlay> shown;
    const Overlay* layer = patch ? layer_of(s, id) : nullptr;
    if (const json::Value* recipe = layer != nullptr ? lt::title_recipe(*layer) : nullptr) {
        const json::Value next = kavro_text::edits::patched_lab(*recipe, *patch);
        // An unchanged recipe, refused words or a failed refit leave `shown` empty.
        if (next != *recipe && !words_refused(next)) shown = refit(*layer, next, s.doc.frame());
    }
    // Called on every path, so an earlier preview does not outlive a call that has nothing to
    // show.
    show_layer_preview(s, std::move(shown));
}

bool change_text(Session& s, std::string_view id, const kavro_text::edits::TextPatch& patch,
                 std::optional<std::string_view> merge_key) {
    // The preview is ended before any return below, so a refused or empty change leaves none
    // behind.
    preview_title(s, id, std::nullopt);
    const Overlay* layer = layer_of(s, id);
    const json::Value* recipe = layer != nullptr ? lt::title_recipe(*layer) : nullptr;
    if (recipe == nullptr) return false;
    const json::Value next = kavro_text::edits::patched_lab(*recipe, patch);
    // A patch that changes nothing ends here and never reaches s.edit.
    if (next == *recipe) return false;
    if (const auto refused = words_refused(next)) {
        s.say(*refused);
        return false;
    }
    auto changed = refit(*layer, next, s.doc.frame());
    if (!changed) {
        // refit gives no reason, so the fonts are asked for again: if they are there, the recipe
        // did not read and nothing is said.
        if (!kavro_text::live::world()) s.say(FONTS_LOADING);
        return false;
    }
    // The lambda owns its id and layer, since `id` is only a view and `layer` points into the
    // document.
    return s.edit({.label = CHANGED_TEXT, .merge = merge_key}, [id = std::string(id),
                                                                changed = std::move(*changed)](edit::Snapshot snap) {
        snap.overlays.edit_if([&](const Overlay& o) { return o.id == id; }, [&](Overlay& o) { o = changed; });
        return snap;
    });
}

// The other titles in the same lane, in the project's order. The source itself and overlays
// without a title recipe are left out; a source that is no title has no mates.
std::vector<std::string> track_mates(const Session& s, std::string_view id) {
    std::vector<std::string> mates;
    const Overlay* source = layer_of(s, id);
    if (source == nullptr || lt::title_recipe(*source) == nullptr) return mates;
    for (const Overlay& o : s.doc.overlays) {
        if (o.id != source->id && o.lane == source->lane && lt::title_recipe(o) != nullptr) mates.push_back(o.id);
    }
    return mates;
}

std::size_t apply_style_to_track(Session& s, std::string_view source) {
    const std::vector<std::string> mates = track_mates(s, source);
    const Overlay* from = layer_of(s, source);
    const json::Value* style = from != nullptr ? lt::title_recipe(*from) : nullptr;
    if (style == nullptr || mates.empty() || !kavro_text::live::world()) return 0;
    std::vector<Overlay> changed;
    // The ids were just taken from this same, still unedited document, so both the layer and its
    // title recipe are sure to be found.
    for (const std::string& id : mates) {
        const Overlay* mate = layer_of(s, id);
        if (auto fitted =
                refit(*mate, kavro_text::edits::track_style(*lt::title_recipe(*mate), *style), s.doc.frame())) {
            // A title that cannot be refitted is passed over and keeps its old style; the label
            // and the returned number count only those that changed.
            changed.push_back(std::move(*fitted));
        }
    }
    if (changed.empty()) return 0;
    const std::size_t n = changed.size();
    // All the titles change in a single edit. If it is refused, the result is 0.
    const bool done = s.edit(
        {.label = n == 1 ? std::string("Style applied to 1 title") : fmt::format("Style applied to {} titles", n)},
        [changed = std::move(changed)](edit::Snapshot snap) {
            for (const Overlay& c : changed) {
                snap.overlays.edit_if([&](const Overlay& o) { return o.id == c.id; }, [&](Overlay& o) { o = c; });
            }
            return snap;
        });
    return done ? n : 0;
}

// Gives one entry per title or cue with the number of hits in it, where find_matches gives one
// entry per hit.
std::vector<Found> find_words(const Session& s, std::string_view find, kavro_text::edits::MatchCase match) {
    std::vector<Found> found;
    if (find.empty()) return found;
    for (const Overlay& o : s.doc.overlays) {
        const json::Value* recipe = lt::title_recipe(o);
        const auto words = recipe != nullptr ? kavro_core::title_recipe::parts_of(*recipe).text : std::nullopt;
        if (!words) continue;
        const std::size_t n = kavro_text::edits::positions(*words, find, match).size();
        if (n > 0) found.push_back({Found::Kind::Title, o.id, std::string(*words), n});
    }
    const auto& project = s.doc.project;
    // Track 0 comes on top of one track per language, hence `<=`: two languages mean tracks 0, 1
    // and 2.
    for (std::size_t track = 0; track <= kavro_text::captions::language_count(project); ++track) {
        const auto cues = kavro_text::captions::caption_cues_of(project, track);
        for (std::size_t i = 0; i < cues.size(); ++i) {
            const std::size_t n = kavro_text::edits::positions(cues[i].text, find, match).size();
            // Both numbers in the id count from 0: "caption:1:4" is the fifth cue of track 1.
            if (n > 0) found.push_back({Found::Kind::Caption, fmt::format("caption:{}:{}", track, i), cues[i].text, n});
        }
    }
    return found;
}

std::vector<Match> find_matches(const Session& s, std::string_view find, kavro_text::edits::MatchCase match) {
    std::vector<Match> found;
    if (find.empty()) return found;
    // Titles by start, then lane; titles alike in both keep the project's order.
    std::vector<const Overlay*> layers;
    // Pointers are sorted, not the overlays, so the project's own order stays.
    for (const Overlay& o : s.doc.overlays) layers.push_back(&o);
    std::stable_sort(layers.begin(), layers.end(), [](const Overlay* a, const Overlay* b) {
        return std::tie(a->start, a->lane) < std::tie(b->start, b->lane);
    });
    for (const Overlay* o : layers) {
        const json::Value* recipe = lt::title_recipe(*o);
        const auto words = recipe != nullptr ? kavro_core::title_recipe::parts_of(*recipe).text : std::nullopt;
        if (!words) continue;
        for (const std::size_t at : kavro_text::edits::positions(*words, find, match)) {
            // A title's match is identified by its layer id, with track and row left at 0; a
            // caption's has an empty layer and uses track and row instead. replace_words relies on
            // this when it is given one match.
            found.push_back({Found::Kind::Title, o->id, 0, 0, at, o->start});
        }
    }
    for (std::size_t track = 0; track <= kavro_text::captions::language_count(s.doc.project); ++track) {
        const auto view = captions::track_view(s, track);
        for (std::size_t row = 0; row < view.rows.size(); ++row) {
            for (const std::size_t at : kavro_text::edits::positions(view.rows[row].text, find, match)) {
                found.push_back({Found::Kind::Caption, {}, track, row, at, view.rows[row].start});
            }
        }
    }
    // Captions join the titles in time order; at one time titles come first.
    std::stable_sort(found.begin(), found.end(), [&](const Match& a, const Match& b) {
        // The sort is stable, so hits within one title or row, which share a time, stay in the
        // order found. A title and a caption at 2.0 and a caption at 1.5 come out as the 1.5
        // caption, the title, the other caption.
        if (a.time != b.time) return a.time < b.time;
        return a.kind == Found::Kind::Title && b.kind == Found::Kind::Caption;
    });
    return found;
}

// Without `only`, replaces throughout the titles and captions; with it, just that one match.
// Returns the number of replacements, or 0 when there was nothing to do or the edit was refused.
std::size_t replace_words(Session& s, std::string_view find, std::string_view with, kavro_text::edits::MatchCase match,
                          const Match* only) {
    std::vector<Overlay> changed;
    std::size_t count = 0;
    const bool titles = only == nullptr || only->kind == Found::Kind::Title;
    for (const Overlay& o : s.doc.overlays) {
        // When the one match is a caption, the recipe stays null and each overlay is skipped.
        const json::Value* recipe = titles ? lt::title_recipe(o) : nullptr;
        if (recipe == nullptr || (only != nullptr && o.id != only->layer)) continue;
        const auto words = kavro_core::title_recipe::parts_of(*recipe).text;
        const auto at = only != nullptr ? std::optional(only->at) : std::nullopt;
        const auto next = kavro_text::edits::replaced_recipe(*recipe, find, with, match, at);
        if (!words || !next) continue;
        if (auto fitted = refit(o, *next, s.doc.frame())) {
            // Hits are counted in the old words, and only after the refit succeeded, so a title
            // left unchanged adds nothing to the total.
            count += only != nullptr ? 1 : kavro_text::edits::positions(*words, find, match).size();
            changed.push_back(std::move(*fitted));
        }
    }
    // The captions of every track, as the find counts them.
    std::vector<std::pair<std::size_t, json::Value>> tracks;
    for (std::size_t track = 0; track <= kavro_text::captions::language_count(s.doc.project); ++track) {
        if (only != nullptr && (only->kind != Found::Kind::Caption || only->track != track)) continue;
        // A single match passes its row and position; a replacement throughout passes an empty row
        // list and no position.
        const std::vector<std::size_t> rows = only != nullptr ? std::vector{only->row} : std::vector<std::size_t>{};
        const auto at = only != nullptr ? std::optional(only->at) : std::nullopt;
        if (auto replaced = captions::replaced_in(s, track, find, with, rows, match, at)) {
            count += replaced->second;
            tracks.emplace_back(track, std::move(replaced->first));
        }
    }
    if (changed.empty() && tracks.empty()) return 0;
    // Titles and captions go into one edit, so they change together or not at all. The lambda is
    // `mutable` because it moves each track's value out of its capture.
    const bool done = s.edit({.label = fmt::format("Replaced \u201c{}\u201d with \u201c{}\u201d", find, with)},
                             [changed = std::move(changed), tracks = std::move(tracks)](edit::Snapshot snap) mutable {
                                 for (const Overlay& c : changed) {
                                     snap.overlays.edit_if([&](const Overlay& o) { return o.id == c.id; },
                                                           [&](Overlay& o) { o = c; });
                                 }
                                 for (auto& [track, value] : tracks) {
                                     captions::put_track_settings(snap, track, std::move(value));
                                 }
                                 return snap;
                             });
    return done ? count : 0;
}

}  // namespace kavro_editor::editor::titles
