// Media made at test time, placed in a project's media folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/media.h"

namespace frames_test {

/// Two seconds of light grey (200, 200, 200), 160 × 90 at 30 fps, as ffmpeg arguments.
inline const std::vector<std::string> GREY_CLIP = {
    "-f",        "lavfi",    "-i",     "color=c=0xc8c8c8:s=160x90:r=30:d=2", "-c:v", "libx264", "-preset",
    "ultrafast", "-pix_fmt", "yuv420p"};

/// `folder`/media/`file`: a copy of the cached file `name` made by ffmpeg with `args`.
inline void media_into(const std::filesystem::path& folder, std::string_view file, std::string_view name,
                       const std::vector<std::string>& args) {
    std::filesystem::create_directories(folder / "media");
    std::filesystem::copy_file(media_test::make(name, args), folder / "media" / std::string(file),
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace frames_test
