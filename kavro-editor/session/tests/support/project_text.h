// Small own-footage project documents for the session's tests: cuts and gaps of one clip, text and sticker layers,
// sounds of one file and captions, opened in a temporary folder that holds the media they name.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace session_support::project_text {

/// A cut of a `clip_seconds` long clip from `offset` seconds into it.
inline std::string cut(int index, double start, double end, double offset, double clip_seconds = 20) {
    return fmt::format(
        R"({{"index":{},"start":{},"end":{},"visual":{{"id":"clip","kind":"video","source":"local",)"
        R"("localPath":"media/clip.mp4","durationSeconds":{},"creatorName":"Beach day.MOV","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":""}},"videoOffset":{},"phraseIndex":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"sea"}})",
        index, start, end, clip_seconds, offset);
}
/// A gap of the main track.
inline std::string gap(int index, double start, double end) {
    return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":null,"videoOffset":0,"phraseIndex":0,
        "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","gap":true}})",
                       index, start, end);
}
/// A layer of graphic `kind` ("text", "sticker").
inline std::string layer(std::string_view id, int lane, double start, double end, std::string_view kind) {
    return fmt::format(
        R"({{"id":"{}","lane":{},"start":{},"end":{},"visual":{{"id":"{}-v","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":512,"graphic":{{"kind":"{}"}}}},)"
        R"("videoOffset":0}})",
        id, lane, start, end, id, kind);
}
/// A text layer showing `words`.
inline std::string text(std::string_view id, int lane, double start, double end, std::string_view words) {
    return fmt::format(
        R"({{"id":"{}","lane":{},"start":{},"end":{},"visual":{{"id":"{}-v","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":512,)"
        R"("graphic":{{"kind":"text","text":"{}"}}}},"videoOffset":0}})",
        id, lane, start, end, id, words);
}
/// A sound effect, or without `sfx` a song, named `title`, of a 45 s file.
inline std::string sound(std::string_view id, int lane, double start, double end, std::string_view title,
                         bool sfx = true, double fade_in = 0, double fade_out = 0) {
    return fmt::format(
        R"({{"id":"{}","lane":{},"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
        R"("url":"media/music-0123456789ab.wav","title":"{}","author":"","page":null,"license":null,"duration":45}},)"
        R"("volumeDb":0,"fadeIn":{},"fadeOut":{},"duck":false,"sfx":{}}})",
        id, lane, start, end, title, fade_in, fade_out, sfx);
}

/// The pieces of a project document.
struct Doc {
    std::vector<std::string> items, overlays, music;
    double duration = 0;
    double fps = 30;
    std::vector<kavro_editor::editor::captions::Cue> captions{};  ///< imported into the first language once opened
};

inline std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        out += out.empty() ? p : "," + p;
    }
    return out;
}

/// The project document of `d`.
inline std::string document(const Doc& d) {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":{}}},
            "items":[{}],"overlays":[{}],"effects":[],"music":[{}],"duration":{}}})",
        d.fps, joined(d.items), joined(d.overlays), joined(d.music), d.duration);
}

/// A session over `d`, kept in `folder`, which gets the media files the pieces name; null when its captions could
/// not be imported.
inline std::unique_ptr<kavro_editor::editor::Session> open(const Doc& d, const std::filesystem::path& folder) {
    auto s = session_of(document(d), folder);
    kavro_test::put(folder / "media/clip.mp4", "x");
    kavro_test::put(folder / "media/music-0123456789ab.wav", "x");
    if (!d.captions.empty() && !kavro_editor::editor::captions::import_cues(*s, 0, d.captions)) {
        return nullptr;
    }
    return s;
}

}  // namespace session_support::project_text
