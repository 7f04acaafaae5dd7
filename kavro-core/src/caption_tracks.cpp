#include "kavro_core/caption_tracks.h"

#include "kavro_core/kept_options.h"

namespace kavro_core::caption_tracks {

const json::Value* main_settings(const model::Options& options) {
    return options.extra.if_contains(kept_options::CAPTIONS);
}

const json::Value* languages(const model::Options& options) {
    return options.extra.if_contains(kept_options::CAPTION_LANGUAGES);
}

std::optional<LanguageEntry> language_entry_of(const json::Value& v) {
    const json::Object* o = v.if_object();
    if (o == nullptr) return std::nullopt;
    return LanguageEntry{json::str_of(*o, "lang"), json::str_of(*o, "name"), o->if_contains("captions")};
}

}  // namespace kavro_core::caption_tracks
