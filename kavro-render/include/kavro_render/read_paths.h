// Where the frame sources read a clip's file. The interface sits below the frame compositor so that the editing
// session, which keeps the playback copies, can answer it without linking the compositor.
#pragma once

#include <cstdint>
#include <filesystem>

namespace kavro_render::sources {

/// Where the preview reads a clip's file: a lighter playback copy of it, or the file itself. Asked from the drawing
/// thread.
class ReadPaths {
  public:
    virtual ~ReadPaths() = default;
    /// The file to open for the clip file `source` (asking for a copy of it when it needs one).
    [[nodiscard]] virtual std::filesystem::path read_path(const std::filesystem::path& source) = 0;
    /// Changes whenever a copy became ready, so that the readers opened before it are opened again.
    [[nodiscard]] virtual std::uint64_t generation() const = 0;
};

}  // namespace kavro_render::sources
