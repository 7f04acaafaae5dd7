#include "qm/glsl.h"

#include <cmath>
#include <cstring>
#include <regex>

#include "detail/parameter_block.h"
#include "kavro_render/lab/glsl.h"

namespace kavro_render::qm::glsl {

namespace {

struct TypeInfo {
    std::uint32_t size, align, components;
    bool is_int;
};

TypeInfo type_info(const std::string& t) {
    if (t == "float") return {4, 4, 1, false};
    if (t == "int") return {4, 4, 1, true};
    if (t == "vec2") return {8, 8, 2, false};
    if (t == "vec3") return {12, 16, 3, false};
    if (t == "vec4") return {16, 16, 4, false};
    return {48, 16, 9, false};  // mat3
}

std::uint32_t round_up(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

std::string strip_comments(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "/*") == 0) {
            const auto end = s.find("*/", i + 2);
            const auto stop = end == std::string::npos ? s.size() : end + 2;
            for (std::size_t k = i; k < stop; ++k)
                if (s[k] == '\n') out += '\n';
            i = stop;
        } else if (s.compare(i, 2, "//") == 0) {
            const auto end = s.find('\n', i);
            i = end == std::string::npos ? s.size() : end;
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::uint32_t array_count(const std::string& part) {
    if (part.empty()) return 1;
    // "[64 * 3]" or "[24]": a product of whole numbers.
    std::uint32_t n = 1;
    std::string inner = part.substr(1, part.size() - 2);
    std::size_t at = 0;
    while (at < inner.size()) {
        auto star = inner.find('*', at);
        n *= static_cast<std::uint32_t>(std::stoul(inner.substr(at, star - at)));
        if (star == std::string::npos) break;
        at = star + 1;
    }
    return n;
}

}  // namespace

Built build(const std::string& source) {
    static const std::regex precision(R"(^\s*precision\s+\w+\s+float\s*;)", std::regex::multiline);
    static const std::regex varying(R"(^\s*varying\s+vec2\s+vUv\s*;)", std::regex::multiline);
    static const std::regex uniform(
        R"(^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?(float|int|bool|vec2|vec3|vec4|mat3)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\[[^\]]+\])?\s*;)",
        std::regex::multiline);
    static const std::regex sampler(
        R"(^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?sampler2D\s+([A-Za-z_][A-Za-z0-9_]*)\s*;)",
        std::regex::multiline);
    static const std::regex param(R"(\bsampler2D\s+([A-Za-z_][A-Za-z0-9_]*))");
    static const std::regex tex(R"(\btexture2D\s*\()");
    static const std::regex reserved(R"(\b(centroid|sample|patch|smooth|flat|filter|input|output|common|active)\b)");
    Built b;
    std::string text = std::regex_replace(source, precision, "");
    text = std::regex_replace(text, varying, "");
    std::string members, defines;
    std::uint32_t offset = 4;  // "_pad"
    for (auto it = std::sregex_iterator(text.begin(), text.end(), uniform); it != std::sregex_iterator(); ++it) {
        std::string type = (*it)[1], name = (*it)[2], part = (*it)[3];
        const bool is_bool = type == "bool";
        if (is_bool) type = "int", part.clear();
        const auto info = type_info(type);
        const std::uint32_t count = array_count(part);
        Member m{0, info.components, count, 0, info.is_int};
        if (!part.empty()) {
            m.stride = round_up(info.size, 16);
            offset = round_up(offset, 16);
            m.offset = offset;
            offset += m.stride * count;
        } else {
            offset = round_up(offset, info.align);
            m.offset = offset;
            offset += info.size;
        }
        const std::string member = is_bool ? "_b_" + name : name;
        members += "  " + type + " " + member + part + ";\n";
        defines += "#define " + member + " _qm_block." + member + "\n";
        if (is_bool) defines += "#define " + name + " (" + member + " != 0)\n";
        b.members[name] = m;
    }
    b.size = std::max<std::uint32_t>(16, round_up(offset, 16));
    text = std::regex_replace(text, uniform, "");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), sampler); it != std::sregex_iterator(); ++it)
        b.samplers.push_back((*it)[1]);
    text = std::regex_replace(text, sampler, "");
    text = std::regex_replace(text, param, "texture2D $1");
    text = std::regex_replace(text, tex, "_tx(");
    text = strip_comments(text);
    text = std::regex_replace(text, reserved, "_$1");
    auto [top, assignments] = kavro_render::lab::glsl::hoist_globals(text);
    std::string out =
        "#version 450\nprecision highp float;\nlayout(location = 0) in vec2 vUv;\n"
        "layout(location = 0) out vec4 _out;\n";
    out += kavro_render::detail::parameter_block("_U", "  float _pad;\n" + members, "_qm_block");
    out += defines;
    out += "\nlayout(set = 0, binding = 1) uniform sampler _s;\n";
    for (std::size_t k = 0; k < b.samplers.size(); ++k)
        out += "layout(set = 0, binding = " + std::to_string(2 + k) + ") uniform texture2D " + b.samplers[k] + ";\n";
    out += "\nvec4 _tx(texture2D t, vec2 uv) { return texture(sampler2D(t, _s), uv); }\n";
    out += top;
    out += "\nvoid main() {\n" + assignments + "  vec4 c = effect(vUv);\n";
    out += "  _out = vec4(clamp(c.rgb, 0.0, 1.0), clamp(c.a, 0.0, 1.0));\n}\n";
    b.text = std::move(out);
    return b;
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
