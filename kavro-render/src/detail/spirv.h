#pragma once
// GLSL 450 to checked SPIR-V, with the layout of a program's parameter block read back from the front end. Every
// program the renderer runs (its own passes, library transitions, engine effects) is compiled here, so a module the
// validator refuses never reaches the driver.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace kavro_render::detail {

enum class Stage { Vertex, Fragment };

/// One member of the parameter block `_U[0]` (see parameter_block.h), as the front end laid it out.
struct BlockField {
    std::string name;  ///< without the block's "_U." prefix
    std::uint32_t offset = 0;
    bool is_float = true;
    bool is_scalar = false;
    bool is_vector = false;
    bool is_matrix = false;
    bool is_array = false;
    std::uint32_t vector_size = 1;
    std::uint32_t matrix_cols = 0;
    std::uint32_t matrix_rows = 0;
    std::uint32_t array_size = 0;
    std::uint32_t array_stride = 0;
};

struct Compiled {
    std::vector<std::uint32_t> module;
    /// The parameter block's size in bytes; none when the program has no such block.
    std::optional<std::uint32_t> block_size;
    std::vector<BlockField> fields;
};

/// Compiles `glsl` and validates the module; the compiler's or validator's log on failure. With `reflect` the
/// parameter block's layout is read back too.
[[nodiscard]] tl::expected<Compiled, std::string> compile(std::string_view glsl, Stage stage, bool reflect);

/// The first `lines` lines of a compiler log, joined by " | " (what a person is shown of it).
[[nodiscard]] std::string first_lines(const std::string& log, int lines);

}  // namespace kavro_render::detail
