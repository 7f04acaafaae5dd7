// Projects written into a temporary projects root for the editor's tests and benchmarks.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_os/fs.h"

namespace editor_fixture {

namespace fs = std::filesystem;

/// A small own-footage project: two video cuts whose files are not in the project folder, and a gap.
inline std::string small_project(std::string_view id, std::string_view name) {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"{}","name":"{}","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":4,"phraseIndex":0,"visual":{{"id":"c1","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/missing-one.mp4","width":1920,"height":1080}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}},)"
        R"({{"index":1,"start":4,"end":6,"phraseIndex":0,"visual":null,"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","gap":true}},)"
        R"({{"index":2,"start":6,"end":10,"phraseIndex":0,"visual":{{"id":"c2","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/missing-two.mp4"}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],"duration":10}})",
        id, name);
}

/// A main-track cut of a saved project: cut `k` starts at 2k s and lasts 2 s; a gap, or else picture "c<k>".
inline std::string saved_cut(int k, bool gap) {
    return fmt::format(R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{},"videoOffset":0,)"
                       R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""{}}})",
                       k, 2 * k, 2 * k + 2,
                       gap ? "null" : fmt::format(R"({{"id":"c{}","kind":"image","pexelsId":0,"sourceUrl":""}})", k),
                       gap ? R"(,"gap":true)" : "");
}

/// A text title of a saved project, its text its id.
inline std::string saved_title(std::string_view id, double start, double length = 1.5, int lane = 0) {
    return fmt::format(R"({{"id":"{}","lane":{},"start":{},"end":{},"visual":{{"id":"v-{}","kind":"image",)"
                       R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","graphic":{{"kind":"text","text":"{}"}}}},)"
                       R"("videoOffset":0,"transform":{{"x":0.5,"y":0.5,"scale":1}},"opacity":0.9}})",
                       id, lane, start, start + length, id, id);
}

/// A saved project of `cuts` cuts (`saved_cut`, those `gap(k)` picks being gaps) and the titles (`saved_title`),
/// as long as its track. `kind`: its "kind" ("own" for own footage); none leaves the key out.
template <class Gap>
std::string saved_project(std::string_view id, std::string_view name, std::optional<std::string_view> kind, int cuts,
                          Gap gap, const std::vector<std::string>& titles) {
    std::string items;
    for (int k = 0; k < cuts; ++k) {
        items += (k > 0 ? "," : "") + saved_cut(k, gap(k));
    }
    return fmt::format(R"({{"schemaVersion":5,{}"id":"{}","name":"{}","createdAt":"2026-01-01T10:00:00.000Z",)"
                       R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
                       R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
                       R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],)"
                       R"("duration":{},"overlays":[{}]}})",
                       kind ? fmt::format(R"("kind":"{}",)", *kind) : std::string(), id, name, items, 2 * cuts,
                       fmt::join(titles, ","));
}

/// Writes `text` as the project.json of project `id` under `root`.
inline void write_project(const fs::path& root, std::string_view id, std::string_view text) {
    fs::create_directories(root / std::string(id));
    std::ofstream(root / std::string(id) / "project.json", std::ios::binary | std::ios::trunc) << text;
}

/// The whole content of a file.
inline std::string read(const fs::path& file) { return kavro_os::read_all(file).value_or(std::string{}); }

}  // namespace editor_fixture
