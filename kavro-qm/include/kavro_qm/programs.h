#pragma once
// The engine's GLSL programs, compiled into the program: the shared header and each program's text by name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_qm::programs {

struct Programs {
    std::string header;
    std::map<std::string, std::string, std::less<>> programs;
    std::uint32_t particle_cap = 64;

    /// Reads a program file; none when it is not a JSON object. Programs that are not text read as empty text.
    [[nodiscard]] static std::optional<Programs> of(std::string_view text);
    /// The text to compile for a program: header, a line break, the program with every `__MAXP__` replaced by the
    /// particle cap. None when the file has no such program.
    [[nodiscard]] std::optional<std::string> source(std::string_view name) const;
};

/// The embedded program file, read once on first use (any thread).
[[nodiscard]] const Programs& programs();

}  // namespace kavro_qm::programs
