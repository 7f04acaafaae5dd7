/*
 * Finds the main captions and the caption languages in a project's options. The main captions may
 * be held as Captions or stored as plain JSON among the extra options, and the held form wins
 * wherever both are looked for.
 */
#include "kavro_core/caption_tracks.h"

#include "kavro_core/kept_options.h"

namespace kavro_core::caption_tracks {

const json::Value* main_settings(const model::Options& options) {
    if (const caption_runs::Captions* held = model::held_captions(options)) return &held->get();
    return options.extra.if_contains(kept_options::CAPTIONS);
}

// Spares the joining of runs that get() may do. Held captions come back with their word lists
// empty, while stored JSON still has its lists in place.
const json::Value* main_shell(const model::Options& options) {
    if (const caption_runs::Captions* held = model::held_captions(options)) return &held->shell();
    return options.extra.if_contains(kept_options::CAPTIONS);
}

std::optional<caption_runs::Captions> main_captions(const model::Options& options) {
    if (const caption_runs::Captions* held = model::held_captions(options)) return *held;
    const json::Value* stored = options.extra.if_contains(kept_options::CAPTIONS);
    // Works on a copy, because the Captions constructor moves the word lists out of the value it
    // is given.
    return stored != nullptr ? std::optional<caption_runs::Captions>(json::Value(*stored)) : std::nullopt;
}

const json::Value* languages(const model::Options& options) {
    return options.extra.if_contains(kept_options::CAPTION_LANGUAGES);
}

std::optional<LanguageEntry> language_entry_of(const json::Value& v) {
    const json::Object* o = v.if_object();
    if (o == nullptr) return std::nullopt;
    // Only a value that is no object is refused; captions stays null when the entry has none.
    return LanguageEntry{json::str_of(*o, "lang"), json::str_of(*o, "name"), o->if_contains("captions")};
}

}  // namespace kavro_core::caption_tracks
