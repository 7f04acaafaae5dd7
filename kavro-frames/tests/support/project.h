// Small projects for the export tests, written as JSON and opened as an `EditorDoc`, and the sizes and rates the
// tests share.
#pragma once

#include "kavro_core/editor_doc.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace frames_test {

/// The frame size the drawing tests draw at, that of the clips they make.
inline constexpr std::uint32_t FRAME_W = 160, FRAME_H = 90;

/// The rate the sound tests mix at.
inline constexpr std::uint32_t MIX_RATE = 8'000;
/// The project's music file of the sound tests: the test tone, which their music clips play.
inline constexpr const char* TONE_FILE = "media/music-0123456789ab.wav";

/// A main-track cut showing `local_path` (inside the project folder) from `start` to `end`.
inline std::string cut(int index, double start, double end, std::string_view local_path, std::string_view extra = "",
                       std::string_view kind = "video") {
    return fmt::format(R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v{}","kind":"{}",)"
                       R"("source":"local","localPath":"{}"}},"videoOffset":0,"motion":null,"keyword":""{}}})",
                       index, start, end, index, kind, local_path, extra);
}

/// A music clip on `lane` playing the project file `url` ("media/music-{12 hex digits}.wav") from `start` to `end`.
inline std::string music(std::string_view id, int lane, double start, double end, std::string_view url,
                         std::string_view extra = "") {
    return fmt::format(
        R"({{"id":"{}","lane":{},"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
        R"("url":"{}","title":"t","author":"a","license":null,"page":null,"duration":60}},"volumeDb":0,"fadeIn":0,"fadeOut":0,)"
        R"("duck":false{}}})",
        id, lane, start, end, url, extra);
}

/// A picture layer on `lane` showing `local_path` (inside the project folder) from `start` to `end`.
inline std::string picture_overlay(std::string_view id, double start, double end, std::string_view local_path,
                                   int lane = 0) {
    return fmt::format(R"({{"id":"{}","lane":{},"start":{},"end":{},"visual":{{"id":"v-{}","kind":"image",)"
                       R"("source":"local","localPath":"{}","pexelsId":0,"sourceUrl":"","thumbnailUrl":""}},)"
                       R"("videoOffset":0}})",
                       id, lane, start, end, id, local_path);
}

/// A live graphic overlay (`graphic`, its JSON) whose box is a `width` × `height` project frame, shown from `start`
/// to `end`.
inline std::string graphic_overlay(std::string_view id, double start, double end, std::string_view graphic,
                                   std::uint32_t width = 854, std::uint32_t height = 480) {
    return fmt::format(
        R"({{"id":"{}","lane":0,"start":{},"end":{},"visual":{{"id":"v-{}","kind":"image","source":"local",)"
        R"("localPath":"","pexelsId":0,"sourceUrl":"","thumbnailUrl":"","width":{},"height":{},)"
        R"("graphic":{}}},"videoOffset":0}})",
        id, start, end, id, width, height, graphic);
}

struct ProjectSpec {
    double duration = 2;
    std::string kind = "own";  ///< "own", "lyric" or "" for none
    std::string items;         ///< comma-separated cut objects
    std::string overlays;      ///< comma-separated overlay objects
    std::string music;         ///< comma-separated music clip objects
    std::string options;       ///< extra option members, each followed by a comma
    std::string extra;         ///< extra top-level members, each followed by a comma
};

inline std::string project_text(const ProjectSpec& p) {
    return fmt::format(
        R"({{"schemaVersion":5,{}"id":"p1","name":"Test","createdAt":"2026-01-01T00:00:00.000Z",)"
        R"("updatedAt":"2026-01-01T00:00:00.000Z","script":"","options":{{{}"orientation":"landscape",)"
        R"("quality":"1080p","mix":"mix","voice":null,"cutLengthMode":"free"}},"phrases":[],"keywords":[],)"
        R"("words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":{},{}"overlays":[{}],"music":[{}]}})",
        p.kind.empty() ? "" : fmt::format(R"("kind":"{}",)", p.kind), p.options, p.items, p.duration, p.extra,
        p.overlays, p.music);
}

/// The project opened from `folder`.
inline kavro_core::editor_doc::EditorDoc open(const ProjectSpec& p, const std::filesystem::path& folder) {
    auto project = kavro_core::model::read_project(boost::json::parse(project_text(p)));
    if (!project) ADD_FAILURE() << "project does not read";
    return kavro_core::editor_doc::EditorDoc::make(std::move(*project), folder);
}

}  // namespace frames_test
