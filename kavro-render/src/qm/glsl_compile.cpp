// A built shader compiled to SPIR-V and kept by its source and constants, and the bytes of its uniform block.
#include "kavro_render/qm/glsl.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "detail/kept.h"
#include "detail/spirv.h"

namespace kavro_render::qm::glsl {

namespace {

tl::expected<QmShader, RenderError> parse_now(const std::string& source, const Constants& constants) {
    QmShader out;
    try {
        out.built = build(source, constants);
    } catch (const std::exception& e) {
        return tl::make_unexpected(RenderError{e.what()});
    }
    auto made = detail::compile(out.built.text, detail::Stage::Fragment, true);
    if (!made) {
        return tl::make_unexpected(RenderError{detail::first_lines(made.error(), 6)});
    }
    if (!made->block_size) return tl::make_unexpected(RenderError{"no uniform block"});
    out.module = std::move(made->module);
    out.built.size = std::max<std::uint32_t>(16, *made->block_size);
    for (const detail::BlockField& f : made->fields) {
        std::string name = f.name;
        if (const auto bracket = name.find('['); bracket != std::string::npos) name.resize(bracket);
        if (name.starts_with("_b_")) name = name.substr(3);
        Member m;
        m.offset = f.offset;
        if (f.is_matrix) {
            if (f.matrix_cols != 3 || f.matrix_rows != 3) continue;
            m.components = 9;
        } else if (f.is_vector) {
            m.components = f.vector_size;
        } else if (!f.is_scalar) {
            continue;
        }
        m.is_int = !f.is_matrix && !f.is_float;
        if (f.is_array) {
            m.count = f.array_size;
            m.stride = f.array_stride;
        }
        out.built.members[name] = m;
    }
    return out;
}

// The programs translated so far in this process, by source and constants: every renderer (the player's, each
// export's, the effect tiles') translates the same engine programs, and the translation's pattern matching costs
// far more than a copy of its result (about two fifths of the processor time of the effect pages' tests went to
// it). A failure is kept too: the same text fails the same way.
using KeptShaders = kavro_render::detail::Kept<std::string, tl::expected<QmShader, RenderError>>;

// The source and the constants, each number by its bits: two keys are equal exactly when the inputs are.
std::string shader_key(const std::string& source, const Constants& constants) {
    std::string key = source;
    for (const auto& [name, values] : constants) {
        key += '\0';
        key += name;
        key += '=';
        for (const float v : values) key += fmt::format("{:08x},", std::bit_cast<std::uint32_t>(v));
    }
    return key;
}

}  // namespace

tl::expected<QmShader, RenderError> QmShader::parse(const std::string& source, const Constants& constants) {
    auto& kept = KeptShaders::process();
    auto key = shader_key(source, constants);
    if (const auto found = kept.find(key)) return *found;
    auto made = parse_now(source, constants);
    std::size_t cost = key.size();
    if (made) cost += made->built.text.size() + made->module.size() * sizeof(std::uint32_t);
    kept.keep(std::move(key), made, cost);
    return made;
}

std::vector<std::uint8_t> uniform_bytes(const Built& shader,
                                        const std::vector<std::pair<std::string, std::vector<float>>>& list) {
    std::vector<std::uint8_t> bytes(shader.size, 0);
    auto put = [&](std::uint32_t at, float v, bool is_int) {
        if (at + 4 > bytes.size()) return;
        if (is_int) {
            const auto i = static_cast<std::int32_t>(v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f));
            std::memcpy(&bytes[at], &i, 4);
        } else {
            std::memcpy(&bytes[at], &v, 4);
        }
    };
    for (const auto& [name, values] : list) {
        const auto it = shader.members.find(name);
        if (it == shader.members.end()) continue;
        const auto& m = it->second;
        if (m.components == 9) {
            for (std::size_t j = 0; j < values.size() && j < std::size_t{m.count} * 9; ++j) {
                const auto mi = static_cast<std::uint32_t>(j / 9), k = static_cast<std::uint32_t>(j % 9);
                put(m.offset + mi * m.stride + (k / 3) * 16 + (k % 3) * 4, values[j], false);
            }
        } else if (m.count >= 2) {
            for (std::size_t j = 0; j < values.size() && j < std::size_t{m.count} * m.components; ++j) {
                put(m.offset + static_cast<std::uint32_t>(j / m.components) * m.stride +
                        static_cast<std::uint32_t>(j % m.components) * 4,
                    values[j], m.is_int);
            }
        } else {
            const bool one = values.size() == 1;
            for (std::uint32_t c = 0; c < m.components; ++c) {
                float v = 0;
                if (c == 0)
                    v = values.empty() ? 0 : values[0];
                else if (c == 3)
                    v = one ? 1 : (values.size() > 3 ? values[3] : 0);
                else
                    v = one ? values[0] : (values.size() > c ? values[c] : 0);
                put(m.offset + c * 4, v, m.is_int);
            }
        }
    }
    return bytes;
}

}  // namespace kavro_render::qm::glsl
