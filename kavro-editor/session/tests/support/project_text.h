// Small own-footage project documents for the session's tests: cuts and gaps of one 20 s clip, text and sticker
// layers, sounds of one file, opened in a temporary folder that holds the media they name.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace session_support::project_text {

inline constexpr std::string_view CLIP = R"({"id":"clip","kind":"video","source":"local","localPath":"media/clip.mp4",
    "durationSeconds":20,"creatorName":"Beach day.MOV","pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";

/// A cut of the clip from `offset` seconds into it.
inline std::string cut(int index, double start, double end, double offset) {
    return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":{},"phraseIndex":0,
        "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"sea"}})",
                       index, start, end, CLIP, offset);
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
/// A sound effect named `title` of a 45 s file.
inline std::string sound(std::string_view id, int lane, double start, double end, std::string_view title) {
    return fmt::format(
        R"({{"id":"{}","lane":{},"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
        R"("url":"media/music-0123456789ab.wav","title":"{}","author":"","page":null,"license":null,"duration":45}},)"
        R"("volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false,"sfx":true}})",
        id, lane, start, end, title);
}

/// The pieces of a project document.
struct Doc {
    std::vector<std::string> items, overlays, music;
    double duration = 0;
    double fps = 30;
};

inline std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        out += out.empty() ? p : "," + p;
    }
    return out;
}

/// A session over `d`, kept in `folder`, which gets the media files the pieces name.
inline std::unique_ptr<kavro_editor::editor::Session> open(const Doc& d, const std::filesystem::path& folder) {
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":{}}},
            "items":[{}],"overlays":[{}],"effects":[],"music":[{}],"duration":{}}})",
        d.fps, joined(d.items), joined(d.overlays), joined(d.music), d.duration);
    auto s = session_of(text, folder);
    kavro_test::put(folder / "media/clip.mp4", "x");
    kavro_test::put(folder / "media/music-0123456789ab.wav", "x");
    return s;
}

}  // namespace session_support::project_text
