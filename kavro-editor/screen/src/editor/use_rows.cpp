/*
 * Fills a command table with rows that add things to the open project or change its captions. Each
 * row wraps a step, a function that gets the editor state and the command's text tail and answers
 * whether it achieved anything; the wrapper turns that answer and the messages said meanwhile into
 * the command's result. The steps read the tail in forms of their own: a plain id, a kind and a
 * value joined by a colon, or a JSON object. The table's closures hold the state by reference, so
 * the state has to outlive the table.
 */
#include "kavro_editor/editor/use_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "kavro_core/json.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/state.h"
#include "kavro_text/captions/cues.h"

namespace kavro_editor::editor::use_rows {
namespace {

namespace json = kavro_core::json;
namespace lib = audio::library;
using commands::Args;
using commands::Result;

using Step = std::function<bool(EditorState&, std::string_view tail)>;

// A row over the editor state: refused with what the state said meanwhile, else that there was nothing to act on.
void row(commands::Table& table, EditorState& state, std::string_view id, std::string_view label, Step step) {
    // The id and label are copied into strings because the closure is called long after the views
    // passed in may have gone; only the state is kept by reference.
    table.add({std::string(id),
               std::string(label),
               {},
               [&state, label = std::string(label), step = std::move(step)](Session& s, const Args& a) -> Result {
                   // Counted before the step runs, so that the check afterwards can tell this
                   // step's messages from older ones.
                   const std::size_t before = s.messages.size();
                   const bool worked = step(state, a.tail);
                   return commands::checked(s, before, label, worked);
               }});
}

// "music:…" or "sound:…": the kind and the rest.
std::optional<std::pair<lib::Kind, std::string_view>> kind_and_rest(std::string_view tail) {
    // Splits at the first colon only, so a path or id may hold colons itself: "music:a:b" gives
    // Music and "a:b". A tail without a colon, or with another word before it, gives none. The
    // second part is a view into the tail and must not outlive it.
    const auto colon = tail.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto head = tail.substr(0, colon);
    if (head != "music" && head != "sound") return std::nullopt;
    return std::pair{head == "sound" ? lib::Kind::Sound : lib::Kind::Music, tail.substr(colon + 1)};
}

// The catalogue is asked for afresh on each call and only for the kind named, so the id is matched
// within that kind. The sound lands at the start of the frame under the playhead.
bool add_library_sound(EditorState& state, std::string_view tail) {
    const auto split = kind_and_rest(tail);
    if (!split) return false;
    const auto rows = lib::catalogue(state.library.service, state.data_folder, split->first);
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const lib::LibRow& r) { return r.id == split->second; });
    if (it == rows.end()) return false;
    audio::add_library_row(state, state.audio_parts(), *it, split->first,
                           audio::Landing{std::nullopt, state.playhead_frame_start()});
    return true;
}

bool add_sound_file(EditorState& state, std::string_view tail) {
    const auto split = kind_and_rest(tail);
    // With an error code the file test answers false for an unreadable path instead of throwing.
    // The split is tested first because the path is read out of it; a folder or an empty path is
    // refused too.
    std::error_code ec;
    if (!split || !std::filesystem::is_regular_file(std::filesystem::path(split->second), ec)) return false;
    audio::add_own_music(state, state.audio_parts(), std::filesystem::path(split->second), split->first,
                         audio::Landing{std::nullopt, state.playhead_frame_start()});
    return true;
}

// The tail is a template's id, matched exactly. It fails when there is no template library, when
// the id is unknown, or when the pick itself is refused; the track is the one chosen in the
// captions panel.
bool caption_style(EditorState& state, std::string_view id) {
    const auto library = kavro_text::captions::installed_templates();
    if (!library) return false;
    const auto& all = library->templates();
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& t) { return t->id == id; });
    return it != all.end() && captions::pick_style(state, state.captions_ui.track, (*it)->id, (*it)->name);
}

// The members the tail names: a number sets one, null clears it; the rest stay.
bool caption_look(EditorState& state, std::string_view tail) {
    const auto parsed = json::parse(tail);
    if (!parsed || !parsed->is_object()) return false;
    const auto& o = parsed->get_object();
    // Starts from the track's present settings, so a key the object lacks keeps its value:
    // {"y":0.5,"x":null} sets y, clears x and leaves size alone.
    auto settings = captions::settings_of(state, state.captions_ui.track);
    if (const auto* on = o.if_contains("on"); on != nullptr && on->is_bool()) settings.on = on->get_bool();
    const auto number = [&](std::string_view key, std::optional<double>& into) {
        if (const auto* v = o.if_contains(key); v != nullptr) {
            // A value that is present but no number clears the member, just as null does.
            into = v->is_number() ? std::optional(v->to_number<double>()) : std::nullopt;
        }
    };
    number("y", settings.y);
    number("x", settings.x);
    number("size", settings.size);
    const auto colour = [&](std::string_view key, std::optional<std::string>& into) {
        // Narrower than the numbers: only a string is taken, and anything else leaves the colour
        // as it was.
        if (const auto* v = o.if_contains(key); v != nullptr && v->is_string()) into = std::string(v->get_string());
    };
    colour("text_color", settings.text_color);
    colour("highlight_color", settings.highlight_color);
    // Writing the same settings back is no failure: the caller asked for them as they are.
    return captions::change_settings(state, state.captions_ui.track, settings, "Captions") ||
           captions::settings_of(state, state.captions_ui.track) == settings;
}

bool hear_speech(EditorState& state, std::string_view tail) {
    const auto colon = tail.find(':');
    if (colon == std::string_view::npos) return false;
    auto& heard = state.captions_ui.heard;
    // Checked before any field is written, so a run in progress keeps the language and quality it
    // was started with.
    if (heard.busy() || state.data_folder.empty()) return false;
    heard.models_folder = state.data_folder;
    heard.language = std::string(tail.substr(0, colon));
    // "en:better" gives language "en" and quality 1; any other word after the colon, or none,
    // gives 0.
    heard.quality = tail.substr(colon + 1) == "better" ? 1 : 0;
    captions::heard::listen_local(state, heard, 0);
    return true;
}

}  // namespace

void add(commands::Table& table, EditorState& state) {
    // The effect and filter steps need their tab's parts, which the lambdas fetch at each call and
    // not once at registration.
    row(table, state, "useEffect", "Add an effect",
        [](EditorState& s, std::string_view id) { return effects::use_tile_id(s, s.effects_tab_parts(), id); });
    row(table, state, "useFilter", "Put a filter on",
        [](EditorState& s, std::string_view id) { return colour::use_look_id(s, s.filters_parts(), id); });
    row(table, state, "addLibrarySound", "Add from the library", add_library_sound);
    row(table, state, "addSoundFile", "Add a sound file", add_sound_file);
    row(table, state, "captionStyle", "Caption style", caption_style);
    row(table, state, "captionLook", "Captions", caption_look);
    row(table, state, "hearSpeech", "Captions from the speech", hear_speech);
}

}  // namespace kavro_editor::editor::use_rows
