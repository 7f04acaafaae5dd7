#include "kavro_render/qm/glsl.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "detail/parameter_block.h"
#include "kavro_render/lab/glsl.h"

namespace kavro_render::qm::glsl {

namespace {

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

constexpr std::string_view SMOOTHSTEP =
    R"(float _fx_ss(float a, float b, float x) { float t = clamp((x - a) * (1.0 / (b - a)), 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }
vec2 _fx_ss(vec2 a, vec2 b, vec2 x) { vec2 t = clamp((x - a) * (1.0 / (b - a)), 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }
vec3 _fx_ss(vec3 a, vec3 b, vec3 x) { vec3 t = clamp((x - a) * (1.0 / (b - a)), 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }
vec4 _fx_ss(vec4 a, vec4 b, vec4 x) { vec4 t = clamp((x - a) * (1.0 / (b - a)), 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }
vec2 _fx_ss(float a, float b, vec2 x) { return _fx_ss(vec2(a), vec2(b), x); }
vec3 _fx_ss(float a, float b, vec3 x) { return _fx_ss(vec3(a), vec3(b), x); }
vec4 _fx_ss(float a, float b, vec4 x) { return _fx_ss(vec4(a), vec4(b), x); }
#define smoothstep _fx_ss
)";

}  // namespace

// A number written so that the compiler reads back exactly the same float.
std::string float_literal(float v) {
    if (v == std::trunc(v) && std::abs(v) < 16777216.0f) return std::to_string(static_cast<std::int64_t>(v)) + ".0";
    char out[32];
    std::snprintf(out, sizeof out, "%.9g", static_cast<double>(v));
    std::string text = out;
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// The program's vec4 arrays it chooses its paths by (see `Built::switch_arrays`), among the ones declared.
std::vector<std::string> switch_arrays_of(const std::string& text, const std::vector<std::string>& arrays) {
    static const std::regex compared(
        R"(\b(u[A-Za-z0-9_]*)\s*\[[^\]]*\]\s*(?:\.[xyzw]+)?\s*(?:<=|>=|==|<|>)\s*[0-9]+\.5\b)");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), compared); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    std::vector<std::string> out;
    for (const auto& name : arrays)
        if (found.contains(name)) out.push_back(name);
    return out;
}

// A vec4 array of `count` elements as a constant of the program, from four numbers per element.
std::string constant_array(const std::string& name, std::size_t count, const std::vector<float>& values) {
    std::string out =
        "const vec4 _k_" + name + "[" + std::to_string(count) + "] = vec4[" + std::to_string(count) + "](";
    for (std::size_t i = 0; i < count; ++i) {
        out += i ? ", vec4(" : "vec4(";
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = i * 4 + k;
            out += (k ? ", " : "") + float_literal(at < values.size() ? values[at] : 0.0f);
        }
        out += ")";
    }
    return out + ");\n";
}

// The program's float uniforms it chooses its path by (see `Built::switches`), among the scalar ones declared.
std::vector<std::string> switches_of(const std::string& text, const std::vector<std::string>& scalars) {
    static const std::regex compared(R"(\b(u[A-Za-z0-9_]*)\s*(?:<=|>=|==|<|>)\s*[0-9]+\.5\b)");
    static const std::regex rounded(R"(\bint\s*\(\s*floor\s*\(\s*(u[A-Za-z0-9_]*)\s*\+\s*0\.5\s*\)\s*\))");
    static const std::regex mode_argument(R"(\bfx_(?:blend|texEdge)\s*\([^;]*?,\s*(u[A-Za-z0-9_]*)\s*\))");
    std::set<std::string> found;
    for (const auto* re : {&compared, &rounded, &mode_argument})
        for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it)
            found.insert((*it)[1]);
    std::vector<std::string> out;
    for (const auto& name : scalars)
        if (found.contains(name)) out.push_back(name);
    return out;
}

namespace {

// What a program's uniforms become: the block's members, and the names the program reads them by.
struct Uniforms {
    std::string members, defines;
    std::vector<std::string> scalars, arrays;
};

// Each uniform declared in `text` as a member of the block, or as a constant when `constants` gives it; the
// declarations are taken out of `text`.
Uniforms uniforms_of(std::string& text, const Constants& constants) {
    static const std::regex uniform(
        R"(^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?(float|int|bool|vec2|vec3|vec4|mat3)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\[[^\]]+\])?\s*;)",
        std::regex::multiline);
    static const std::regex whole_count(R"(^\[\s*([0-9]+)\s*\]$)");
    Uniforms u;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), uniform); it != std::sregex_iterator(); ++it) {
        std::string type = (*it)[1], name = (*it)[2], part = (*it)[3];
        const bool is_bool = type == "bool";
        if (is_bool) type = "int", part.clear();
        const std::string member = is_bool ? "_b_" + name : name;
        u.members += "  " + type + " " + member + part + ";\n";
        const bool scalar = type == "float" && part.empty();
        std::smatch count;
        const bool array = type == "vec4" && std::regex_match(part, count, whole_count);
        if (scalar) u.scalars.push_back(name);
        if (array) u.arrays.push_back(name);
        // The block is an array of one read at the pushed slot (detail/parameter_block.h); the program reads its
        // members by their bare names, so a uniform must not be named like a field or component it reads (the
        // engine's are all named "u…").
        const auto constant = constants.find(name);
        if (scalar && constant != constants.end() && constant->second.size() == 1) {
            u.defines += "#define " + member + " (" + float_literal(constant->second[0]) + ")\n";
        } else if (array && constant != constants.end()) {
            u.defines += constant_array(name, std::stoul(count[1]), constant->second);
            u.defines += "#define " + member + " _k_" + member + "\n";
        } else {
            u.defines += "#define " + member + " _qm_block." + member + "\n";
        }
        if (is_bool) u.defines += "#define " + name + " (" + member + " != 0)\n";
    }
    text = std::regex_replace(text, uniform, "");
    return u;
}

// The sampler uniforms declared in `text`, in order; the declarations are taken out of `text`.
std::vector<std::string> samplers_of(std::string& text) {
    static const std::regex sampler(
        R"(^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?sampler2D\s+([A-Za-z_][A-Za-z0-9_]*)\s*;)",
        std::regex::multiline);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), sampler); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    text = std::regex_replace(text, sampler, "");
    return out;
}

// How the result keeps its alpha: built in when given (the software device runs every path of a branch on a
// uniform, and the path that reads the base picture costs a read of its own on every pixel).
std::string keep_alpha_define(const Constants& constants) {
    const auto keep = constants.find(KEEP_ALPHA);
    return "#define _qm_keep " +
           (keep != constants.end() && keep->second.size() == 1 ? "(" + float_literal(keep->second[0]) + ")"
                                                                : std::string("_qm_block._keep")) +
           "\n";
}

// The shared sampler, one texture per sampler of the program and the picture whose alpha the result keeps.
std::string texture_bindings(const std::vector<std::string>& samplers) {
    std::string out = "\nlayout(set = 0, binding = 1) uniform sampler _s;\n";
    for (std::size_t k = 0; k < samplers.size(); ++k)
        out += "layout(set = 0, binding = " + std::to_string(2 + k) + ") uniform texture2D " + samplers[k] + ";\n";
    out += "layout(set = 0, binding = " + std::to_string(2 + TEXTURES) + ") uniform texture2D _qm_base;\n";
    return out;
}

// A uniform's bare name is defined as a word, so the helpers' own names start with an underscore and they index
// components instead of naming them.
constexpr std::string_view READS =
    // One division for the three channels: the device divides for every pixel.
    "\nvec4 fx_straight(vec4 _k) {\n"
    "  return _k[3] > 0.0 ? vec4(min(vec3(_k[0], _k[1], _k[2]) * (1.0 / _k[3]), vec3(1.0)), _k[3]) : vec4(0.0);\n}\n"
    "vec4 _tx(texture2D _t, vec2 _p) { return fx_straight(texture(sampler2D(_t, _s), vec2(_p[0], 1.0 - _p[1]))); "
    "}\n"
    // The texel under a point as stored, neither filtered nor divided by its alpha (`fx_straight` divides it): for
    // tables of numbers and pixels read at their texels' centres (on the software device a fetch costs a fraction
    // of a filtered read). `fx_texel_at` reads the one whole texels away from it (x to the right, y up), clamped
    // to the edge as the sampler clamps.
    "\nivec2 _fx_under(texture2D _t, vec2 _p) {\n"
    "  return ivec2(floor(vec2(_p[0], 1.0 - _p[1]) * vec2(textureSize(sampler2D(_t, _s), 0))));\n}\n"
    "vec4 _fx_fetch(texture2D _t, ivec2 _n, ivec2 _q, ivec2 _o) {\n"
    "  return texelFetch(sampler2D(_t, _s), clamp(_q + ivec2(_o[0], -_o[1]), ivec2(0), _n - 1), 0);\n}\n"
    "vec4 fx_texel_at(texture2D _t, vec2 _p, ivec2 _o) {\n"
    "  return _fx_fetch(_t, textureSize(sampler2D(_t, _s), 0), _fx_under(_t, _p), _o);\n}\n"
    "vec4 fx_texel(texture2D _t, vec2 _p) { return fx_texel_at(_t, _p, ivec2(0)); }\n"
    // The texel of whole column `_x` and row `_y` (counted up, as a program sees its textures) as stored: for tables
    // read entry by entry, with no point to turn into a texel. Both must lie inside the texture.
    "vec4 fx_entry(texture2D _t, int _x, int _y) {\n"
    "  return texelFetch(sampler2D(_t, _s), ivec2(_x, textureSize(sampler2D(_t, _s), 0)[1] - 1 - _y), 0);\n}\n"
    // The straight colours read linearly `_d` texels either way along an axis of whole texels from the texel
    // under a point, summed. Each read falls between two texels of the axis and is their mix: in a pass drawn at
    // its input's size, where the point is a texel's centre, two fetches give the filtered read for less.
    "vec3 fx_texels_either_way(texture2D _t, vec2 _p, ivec2 _a, float _d) {\n"
    "  ivec2 _n = textureSize(sampler2D(_t, _s), 0), _q = _fx_under(_t, _p);\n"
    "  int _k = int(floor(_d));\n"
    "  float _f = _d - float(_k);\n"
    "  vec4 _u = mix(_fx_fetch(_t, _n, _q, _a * _k), _fx_fetch(_t, _n, _q, _a * (_k + 1)), _f);\n"
    "  vec4 _v = mix(_fx_fetch(_t, _n, _q, -_a * _k), _fx_fetch(_t, _n, _q, -_a * (_k + 1)), _f);\n"
    "  vec4 _su = fx_straight(_u), _sv = fx_straight(_v);\n"
    "  return vec3(_su[0], _su[1], _su[2]) + vec3(_sv[0], _sv[1], _sv[2]);\n}\n";

// The end of `main` after the program's colour: clamped and stored with the alpha `_qm_keep` chooses. The alpha
// reads the block's first member (times zero) so that the block and its layout stay in the module even for a
// program that reads no uniform. No swizzle here: a uniform named like a component would be replaced after the
// dot.
constexpr std::string_view STORE =
    "  _c = clamp(_c + vec4(0.0 * _qm_block._pad), vec4(0.0), vec4(1.0));\n"
    "  if (_qm_keep > 1.5) {\n"
    "    _c[3] = 1.0;\n"
    "  } else if (_qm_keep > 0.5) {\n"
    "    ivec2 _n = textureSize(sampler2D(_qm_base, _s), 0);\n"
    "    ivec2 _q = clamp(ivec2(gl_FragCoord[0], gl_FragCoord[1]), ivec2(0), _n - 1);\n"
    "    _c[3] = texelFetch(sampler2D(_qm_base, _s), _q, 0)[3];\n"
    "  }\n"
    "  _out = vec4(vec3(_c[0], _c[1], _c[2]) * _c[3], _c[3]);\n}\n";

}  // namespace

Built build(const std::string& source, const Constants& constants) {
    static const std::regex precision(R"(^\s*precision\s+\w+\s+float\s*;)", std::regex::multiline);
    static const std::regex varying(R"(^\s*varying\s+vec2\s+vUv\s*;)", std::regex::multiline);
    static const std::regex param(R"(\bsampler2D\s+([A-Za-z_][A-Za-z0-9_]*))");
    static const std::regex tex(R"(\btexture2D\s*\()");
    static const std::regex reserved(R"(\b(centroid|sample|patch|smooth|flat|filter|input|output|common|active)\b)");
    Built b;
    std::string text = std::regex_replace(source, precision, "");
    text = std::regex_replace(text, varying, "");
    Uniforms uniforms = uniforms_of(text, constants);
    b.samplers = samplers_of(text);
    text = std::regex_replace(text, param, "texture2D $1");
    text = std::regex_replace(text, tex, "_tx(");
    text = strip_comments(text);
    b.switches = switches_of(text, uniforms.scalars);
    b.switch_arrays = switch_arrays_of(text, uniforms.arrays);
    text = std::regex_replace(text, reserved, "_$1");
    auto [top, assignments] = kavro_render::lab::glsl::hoist_globals(text);
    std::string out =
        "#version 450\nprecision highp float;\nlayout(location = 0) in vec2 vUv;\n"
        "layout(location = 0) out vec4 _out;\n";
    // Programs use falling edges (smoothstep(0.12, 0.0, d)), which the built-in leaves undefined: this form computes
    // the same polynomial for either order of the edges. It multiplies by 1 ÷ (b − a), a number known in advance
    // for fixed edges (the device divides for every pixel). It comes before the uniforms' names are defined.
    out += SMOOTHSTEP;
    out += kavro_render::detail::parameter_block("_U", "  float _pad;\n" + uniforms.members + "  float _keep;\n",
                                                 "_qm_block");
    out += uniforms.defines + keep_alpha_define(constants);
    out += texture_bindings(b.samplers);
    out += READS;
    out += top;
    out += "\nvoid main() {\n" + assignments + "  vec4 _c = effect(vUv);\n";
    out += STORE;
    b.text = std::move(out);
    return b;
}

}  // namespace kavro_render::qm::glsl
