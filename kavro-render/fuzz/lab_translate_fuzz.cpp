// Library programs come from downloaded content: translation and checking must never crash on any text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kavro_render/lab/glsl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    kavro_render::lab::LabImpl program;
    program.id = "fuzz";
    program.glsl = std::move(text);
    program.helpers = size % 2 == 0;
    (void)kavro_render::lab::glsl::hoist_globals(program.glsl);
    auto shader = kavro_render::lab::glsl::LabShader::parse(program);
    if (shader) (void)shader->uniform_bytes({{"a", {1, 2, 3, 4, 5}}, {"b", {}}}, 0.5f, 1.5f);
    return 0;
}
