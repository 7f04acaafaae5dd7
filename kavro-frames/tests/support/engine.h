#pragma once
// Projects under engine effects for the frame tests: one preset installed as the engine library, and a short
// project of one moving or flat clip under effect clips.

#include "support/engine_library.h"
#include "support/media.h"
#include "support/project.h"

#include "kavro_render/frames.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace frames_test {

/// One content-library item (an engine effect or filter preset, as JSON) installed as the engine library for the life
/// of the object.
struct WithEnginePreset : EngineLibrary {
    explicit WithEnginePreset(std::string_view item) : EngineLibrary({std::string(item)}) {}
};

/// A 2 s project at 30 frames a second in the scratch folder `name`: one clip made by FFmpeg from the 2 s lavfi
/// source `source` (160 × 90), under the effect clips `effects` (JSON objects joined by commas).
inline kavro_render::frames::Project one_clip_under(std::string_view name, const std::string& source,
                                                    std::string_view effects) {
    const auto folder = media_test::scratch() / name;
    std::filesystem::create_directories(folder / "media");
    std::filesystem::copy_file(
        media_test::make(std::string(name) + ".mp4", {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset",
                                                      "ultrafast", "-pix_fmt", "yuv420p"}),
        folder / "media" / "clip.mp4", std::filesystem::copy_options::overwrite_existing);
    ProjectSpec p;
    p.duration = 2;
    p.items = cut(0, 0, 2, "media/clip.mp4");
    p.extra = fmt::format(R"("effects":[{}],)", effects);
    p.options = R"("frameRate":30,)";
    return kavro_render::frames::Project::of(open(p, folder));
}

}  // namespace frames_test
