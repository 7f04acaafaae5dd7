// Translating library programs into GLSL 450 and packing their uniforms.

#include "kavro_render/lab/glsl.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <tuple>

#include <fmt/format.h>

#include "detail/parameter_block.h"
#include "detail/spirv.h"
#include "kavro_core/text.h"
#include "lab/helpers.h"

namespace kavro_render::lab::glsl {
namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

Code compile_re(const std::string& pattern) {
    int err = 0;
    PCRE2_SIZE at = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), PCRE2_MULTILINE, &err, &at,
                            nullptr));
    if (!code) throw std::logic_error("bad pattern: " + pattern);
    return code;
}

struct Match {
    std::size_t start, end;
    std::vector<std::string> groups;
};

std::vector<Match> find_all(const pcre2_code* code, const std::string& text) {
    std::vector<Match> out;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
    std::size_t offset = 0;
    while (offset <= text.size()) {
        int rc =
            pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, 0, data.get(), nullptr);
        if (rc < 0) break;
        auto* ov = pcre2_get_ovector_pointer(data.get());
        Match m{ov[0], ov[1], {}};
        for (int g = 1; g < rc; ++g) {
            m.groups.push_back(ov[2 * g] == PCRE2_UNSET ? std::string()
                                                        : text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        }
        out.push_back(std::move(m));
        offset = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    return out;
}

std::string remove_all(const std::string& text, const std::vector<Match>& matches) {
    std::string out;
    std::size_t at = 0;
    for (const auto& m : matches) {
        out.append(text, at, m.start - at);
        at = m.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

const pcre2_code* uniform_re() {
    static const Code code = compile_re(
        R"((?m)^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?(float|int|bool|vec2|vec3|vec4|ivec2|ivec3|ivec4)\s+([^;]+);)");
    return code.get();
}
const pcre2_code* sampler_re() {
    static const Code code =
        compile_re(R"((?m)^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?sampler2D\s+([A-Za-z_][A-Za-z0-9_]*)\s*;)");
    return code.get();
}

// Examines one completed top-level statement: a declaration whose initialiser calls a function is split.
void examine(const std::string& statement, std::string& out, std::string& assigns) {
    std::istringstream lines(statement);
    std::string line, kept;
    bool first = true;
    while (std::getline(lines, line)) {
        if (kavro_core::text::trim_space_tab_newline(line).starts_with("//")) continue;
        if (!first) kept += '\n';
        kept += line;
        first = false;
    }
    kept = std::string(kavro_core::text::trim_space_tab_newline(kept));
    static const char* types[] = {"int",   "bool", "float", "vec2", "vec3", "vec4",    "ivec2", "ivec3",
                                  "ivec4", "mat2", "mat3",  "mat4", "lowp", "mediump", "highp"};
    const auto word = kept.substr(0, kept.find_first_of(" \t\r\n"));
    const bool typed = std::find(std::begin(types), std::end(types), word) != std::end(types);
    const auto eq = kept.find('=');
    if (typed && eq != std::string::npos && kept.find('(', eq) != std::string::npos) {
        const std::string decl(kavro_core::text::trim_space_tab_newline(std::string_view(kept).substr(0, eq)));
        std::string init(kavro_core::text::trim_space_tab_newline(std::string_view(kept).substr(eq + 1)));
        while (!init.empty() && init.back() == ';') init.pop_back();
        init = std::string(kavro_core::text::trim_space_tab_newline(init));
        const auto name_at = decl.find_last_of(" \t\r\n");
        const auto name = name_at == std::string::npos ? decl : decl.substr(name_at + 1);
        out += decl + ";\n";
        assigns += "  " + name + " = " + init + ";\n";
    } else {
        out += statement;
    }
}

// The program with each comment replaced by a space (the lines of block comments kept).
std::string without_comments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            const bool line = text[i + 1] == '/';
            const auto end = line ? text.find('\n', i) : text.find("*/", i + 2);
            out += ' ';
            if (!line) {
                for (std::size_t j = i; j < std::min(end, text.size()); ++j)
                    if (text[j] == '\n') out += '\n';
            }
            if (end == std::string::npos) break;
            i = line ? end - 1 : end + 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool any_match(const std::string& pattern, const std::string& text) {
    const auto code = compile_re(pattern);
    return !find_all(code.get(), text).empty();
}

}  // namespace

std::optional<std::string> reads_in_place(const std::string& program) {
    const std::string text = without_comments(program);
    static const Code head = compile_re(
        R"(\bvec4\s+transition\s*\(\s*(?:(?:in|const|highp|mediump|lowp)\s+)*vec2\s+([A-Za-z_][A-Za-z0-9_]*)\s*\)\s*\{)");
    const auto heads = find_all(head.get(), text);
    // One definition, named nowhere else (no prototype, no other caller), and no function that could write its
    // coordinate through an out parameter.
    if (heads.size() != 1 || any_match(R"(\b(?:out|inout)\b)", text)) return std::nullopt;
    static const Code named = compile_re(R"(\btransition\b)");
    if (find_all(named.get(), text).size() != 1) return std::nullopt;
    const std::string& name = heads[0].groups[0];
    const std::size_t open = heads[0].end;
    std::size_t close = open;
    for (int depth = 1; close < text.size(); ++close) {
        if (text[close] == '{') ++depth;
        if (text[close] == '}' && --depth == 0) break;
    }
    if (close >= text.size()) return std::nullopt;
    const std::string body = text.substr(open, close - open);
    // The coordinate must hold the pixel's own place all through the body: never written, never declared again,
    // and not named by a preprocessor line (a macro could write it).
    const std::string word = "\\b" + name + "\\b";
    const std::string parts = R"(\s*(?:\.\s*[A-Za-z_]\w*\s*|\[[^\]]*\]\s*)*)";
    if (any_match("(?m)^\\s*#.*" + word, text) ||
        any_match("(?:\\+\\+|--)\\s*" + word + "|" + word + parts + R"((?:(?:[-+*/%&|^]|<<|>>)?=(?!=)|\+\+|--))",
                  body) ||
        any_match(R"(\b(?!return\b)[A-Za-z_]\w*\s+)" + word, body))
        return std::nullopt;
    std::string read = body;
    bool any = false;
    for (const auto& [call, here] : {std::pair{"getFromColor", "_fromHere()"}, {"getToColor", "_toHere()"}}) {
        const auto code = compile_re(std::string("\\b") + call + "\\s*\\(\\s*" + name + "\\s*\\)");
        const auto found = find_all(code.get(), read);
        if (found.empty()) continue;
        std::string replaced;
        std::size_t at = 0;
        for (const auto& f : found) {
            replaced.append(read, at, f.start - at);
            replaced += here;
            at = f.end;
        }
        replaced.append(read, at, std::string::npos);
        read = std::move(replaced);
        any = true;
    }
    if (!any) return std::nullopt;
    return text.substr(0, open) + read + text.substr(close);
}

std::pair<std::string, std::string> hoist_globals(const std::string& text) {
    std::string out, assigns, pending;
    int depth = 0;
    bool line_comment = false, block_comment = false, stray = false;
    auto sink = [&]() -> std::string& { return depth == 0 && !stray ? pending : out; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (line_comment || block_comment) {
            sink() += c;
            if (line_comment && c == '\n') line_comment = false;
            if (block_comment && c == '/' && i > 0 && text[i - 1] == '*') block_comment = false;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            (text[i + 1] == '/' ? line_comment : block_comment) = true;
            sink() += c;
            sink() += text[++i];
            continue;
        }
        if (depth > 0 || stray) {
            out += c;
            if (c == '{') {
                if (stray) stray = false, depth = 0;
                ++depth;
            } else if (c == '}' && depth > 0) {
                --depth;
            }
            continue;
        }
        if (c == '#') {
            out += pending;
            pending.clear();
            const auto end = text.find('\n', i);
            out += '\n';
            out += text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            out += '\n';
            if (end == std::string::npos) break;
            i = end;
        } else if (c == '{') {
            out += pending;
            pending.clear();
            out += c;
            depth = 1;
        } else if (c == '}') {
            out += pending;
            pending.clear();
            out += c;
            stray = true;
        } else {
            pending += c;
            if (c == ';') {
                examine(pending, out, assigns);
                pending.clear();
            }
        }
    }
    out += pending;
    return {out, assigns};
}

namespace {

// The parameter block's members, (type, name) in order: the fixed ones, then the program's uniforms, a `bool` one
// kept as an `int` read back through a define.
struct BlockMembers {
    std::vector<std::pair<std::string, std::string>> members = {
        {"float", "progress"}, {"float", "ratio"}, {"vec4", "_fromFit"}, {"vec4", "_toFit"}};
    std::string defines;
};

BlockMembers block_members(const std::vector<Match>& uniforms) {
    BlockMembers block;
    auto& members = block.members;
    auto& defines = block.defines;
    for (const auto& m : uniforms) {
        const auto& type = m.groups[0];
        std::string names = m.groups[1];
        std::size_t at = 0;
        while (at <= names.size()) {
            auto comma = names.find(',', at);
            const std::string name(kavro_core::text::trim_space_tab_newline(
                std::string_view(names).substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
            if (!name.empty()) {
                if (type == "bool") {
                    members.emplace_back("int", "_b_" + name);
                    defines += "#define " + name + " (_b_" + name + " != 0)\n";
                } else {
                    members.emplace_back(type, name);
                }
            }
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    return block;
}

// The program's reads of its sampler uniforms, sent to the "from" side.
std::string sampler_reads_redirected(std::string text, const std::vector<Match>& samplers) {
    for (const auto& s : samplers) {
        auto reads = compile_re("texture2D\\(\\s*" + s.groups[0] + "\\s*,");
        auto found = find_all(reads.get(), text);
        std::string replaced;
        std::size_t at = 0;
        for (const auto& f : found) {
            replaced.append(text, at, f.start - at);
            replaced += "_texFrom(";
            at = f.end;
        }
        replaced.append(text, at, std::string::npos);
        text = std::move(replaced);
    }
    return text;
}

// The fragment's opening: version, inputs and outputs, the parameter block and the program's globals set from it,
// the sides' textures.
std::string fragment_head(const BlockMembers& fields) {
    std::string out;
    out += "#version 450\nprecision highp float;\n";
    out += "layout(location = 0) in vec2 _uv;\nlayout(location = 0) out vec4 _out;\n";
    // The program reads its uniforms as globals set from the block. Initialisers of globals run in the order they
    // are declared, so these come first: a global of the program initialised from a uniform sees its value.
    std::string block, globals;
    for (const auto& [type, name] : fields.members) {
        block += "  " + type + " " + name + ";\n";
        globals += type + " " + name + " = _params." + name + ";\n";
    }
    out += detail::parameter_block("_U", block, "_params");
    out += globals;
    out += fields.defines;
    out +=
        "layout(set = 0, binding = 1) uniform texture2D _fromT;\nlayout(set = 0, binding = 2) uniform texture2D _toT;\n"
        "layout(set = 0, binding = 3) uniform sampler _s;\n";
    out += "vec4 _texFrom(vec2 uv) { return texture(sampler2D(_fromT, _s), vec2(uv.x, 1.0 - uv.y)); }\n";
    // The fits `uniform_bytes` writes are the identity, so `_fitted` stays false and the compiler leaves the fit
    // out: the 1080p pass of a two-side mix then costs the software device a tenth to a fifth less processor time.
    out += "layout(constant_id = 0) const bool _fitted = false;\n";
    return out;
}

// The reads of each side: fitted into the output, and at the pixel's own place.
std::string side_reads() {
    std::string out;
    for (const auto& [name, fit, tex] :
         {std::tuple{"getFromColor", "_fromFit", "_fromT"}, {"getToColor", "_toFit", "_toT"}}) {
        out += fmt::format(
            "vec4 {0}(vec2 uv) {{\n  vec2 t = _fitted ? (uv - 0.5) * {1}.xy + 0.5 : uv;\n"
            "  if (_fitted && {1}.z > 0.5 && (any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0))))) return "
            "vec4(0.0, 0.0, 0.0, 1.0);\n"
            "  return texture(sampler2D({2}, _s), vec2(t.x, 1.0 - t.y));\n}}\n",
            name, fit, tex);
    }
    // Reads at the pixel's own place. Where the sides have the output's size (`_inPlace`, set by the renderer),
    // that is the texel under the pixel: fetched, it is the value the filtered read gives at the texel's centre, at
    // a part of the software device's cost.
    // The texel is the pixel's own, its row counted from the bottom where the pipeline draws flipped (`_flipped`).
    out +=
        "layout(constant_id = 1) const bool _inPlace = false;\nlayout(constant_id = 2) const bool _flipped = false;\n";
    for (const auto& [name, tex, read] :
         {std::tuple{"_fromHere", "_fromT", "getFromColor"}, {"_toHere", "_toT", "getToColor"}}) {
        out += fmt::format(
            "vec4 {0}() {{\n  if (!_inPlace || _fitted) return {2}(_uv);\n"
            "  ivec2 at = ivec2(gl_FragCoord.xy);\n"
            "  if (_flipped) at.y = textureSize(sampler2D({1}, _s), 0).y - 1 - at.y;\n"
            "  return texelFetch(sampler2D({1}, _s), at, 0);\n"
            "}}\n",
            name, tex, read);
    }
    return out;
}

}  // namespace

std::string build_fragment(const LabImpl& program) {
    auto in_place = reads_in_place(program.glsl);
    std::string text = in_place ? std::move(*in_place) : program.glsl;
    auto uniforms = find_all(uniform_re(), text);
    const BlockMembers fields = block_members(uniforms);
    text = remove_all(text, uniforms);
    auto samplers = find_all(sampler_re(), text);
    text = sampler_reads_redirected(remove_all(text, samplers), samplers);
    auto [top, assigns] = hoist_globals(text);
    std::string out = fragment_head(fields) + side_reads();
    if (program.helpers) out += HELPERS;
    out += top;
    // The alpha reads `progress` (times zero) so the block stays live and its layout can be read back from the
    // front end even for a program that uses no uniform at all.
    out += "\nvoid main() {\n" + assigns +
           "  vec4 c = transition(_uv);\n  _out = vec4(clamp(c.rgb, 0.0, 1.0), 1.0 + 0.0 * progress);\n}\n";
    return out;
}

tl::expected<LabShader, RenderError> LabShader::parse(const LabImpl& program) {
    auto made = detail::compile(build_fragment(program), detail::Stage::Fragment, true);
    if (!made) {
        return tl::make_unexpected(RenderError{detail::first_lines(made.error(), 4)});
    }
    LabShader out;
    out.in_place = reads_in_place(program.glsl).has_value();
    out.module = std::move(made->module);
    out.size = made->block_size.value_or(0);
    for (const detail::BlockField& f : made->fields) {
        if (f.is_array || f.is_matrix || (!f.is_scalar && !f.is_vector)) continue;
        std::string name = f.name;
        if (name.rfind("_b_", 0) == 0) name = name.substr(3);
        out.members[name] = Member{f.offset, f.vector_size, !f.is_float};
    }
    if (out.size == 0) return tl::make_unexpected(RenderError{"No uniform block"});
    return out;
}

std::vector<std::uint8_t> LabShader::uniform_bytes(const Uniforms& uniforms, float progress, float ratio) const {
    std::vector<std::uint8_t> bytes(size, 0);
    auto set = [&](const std::string& name, const std::vector<double>& values) {
        auto it = members.find(name);
        if (it == members.end()) return;
        const auto& m = it->second;
        const double one = 1;
        std::array<double, 4> c{};
        switch (values.size()) {
            case 0:
                c = {0, 0, 0, one};
                break;
            case 1:
                c = {values[0], values[0], values[0], one};
                break;
            case 2:
                c = {values[0], values[1], 0, one};
                break;
            case 3:
                c = {values[0], values[1], values[2], one};
                break;
            default:
                c = {values[0], values[1], values[2], values[3]};
                break;
        }
        for (std::uint32_t i = 0; i < m.count && i < 4; ++i) {
            const std::size_t at = std::size_t{m.offset} + 4 * i;
            if (at + 4 > bytes.size()) break;
            if (m.is_int) {
                const double r = std::floor(c[i] + 0.5);
                const std::int32_t v =
                    std::isnan(r)
                        ? 0
                        : static_cast<std::int32_t>(std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                                               double(std::numeric_limits<std::int32_t>::max())));
                std::memcpy(bytes.data() + at, &v, 4);
            } else {
                const float v = static_cast<float>(c[i]);
                std::memcpy(bytes.data() + at, &v, 4);
            }
        }
    };
    set("progress", {progress});
    set("ratio", {ratio});
    set("_fromFit", {1, 1, 0, 0});
    set("_toFit", {1, 1, 0, 0});
    for (const auto& [name, values] : uniforms) {
        if (name.empty() || name[0] == '_' || name == "progress" || name == "ratio") continue;
        set(name, values);
    }
    return bytes;
}

}  // namespace kavro_render::lab::glsl
