#include "kavro_render/lab/cross_fade.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_render::lab {
namespace {

// Programs longer than this are never a plain cross-fade; the test runs for every frame a transition covers.
constexpr std::size_t LONGEST = 4096;

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The program's tokens: words (names, keywords, numbers) and single punctuation characters, comments and spacing
// dropped. Preprocessor lines make it no cross-fade (none when one is found, as for an unclosed comment).
std::optional<std::vector<std::string_view>> tokens_of(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (s.substr(i, 2) == "//") {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end;
        } else if (s.substr(i, 2) == "/*") {
            const std::size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) return std::nullopt;
            i = end + 2;
        } else if (c == '#') {
            return std::nullopt;
        } else if (word_char(c)) {
            const std::size_t from = i;
            while (i < s.size() && word_char(s[i])) ++i;
            out.push_back(s.substr(from, i - from));
        } else {
            out.push_back(s.substr(i++, 1));
        }
    }
    return out;
}

bool is_identifier(std::string_view t) {
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) != 0 || t[0] == '_');
}

// The built-in types a library uniform may have: none of them changes what the mix below draws.
bool uniform_type(std::string_view t) {
    constexpr std::array<std::string_view, 17> TYPES = {"float", "int",   "bool",  "vec2",  "vec3",     "vec4",
                                                        "ivec2", "ivec3", "ivec4", "bvec2", "bvec3",    "bvec4",
                                                        "mat2",  "mat3",  "mat4",  "uint",  "sampler2D"};
    for (const auto type : TYPES)
        if (t == type) return true;
    return false;
}

bool precision(std::string_view t) { return t == "lowp" || t == "mediump" || t == "highp"; }

// Skips "uniform [precision] type name (, name)* ;" at `at`; false (with `at` unchanged) when none is there.
bool skip_uniform(const std::vector<std::string_view>& t, std::size_t& at) {
    std::size_t i = at;
    if (i >= t.size() || t[i] != "uniform") return false;
    ++i;
    if (i < t.size() && precision(t[i])) ++i;
    if (i >= t.size() || !uniform_type(t[i])) return false;
    ++i;
    for (;;) {
        if (i >= t.size() || !is_identifier(t[i]) || uniform_type(t[i])) return false;
        ++i;
        if (i < t.size() && t[i] == ";") {
            at = i + 1;
            return true;
        }
        if (i >= t.size() || t[i] != ",") return false;
        ++i;
    }
}

}  // namespace

bool is_cross_fade(const LabImpl& program) {
    if (program.glsl.size() > LONGEST) return false;
    const auto tokens = tokens_of(program.glsl);
    if (!tokens) return false;
    const auto& t = *tokens;
    std::size_t at = 0;
    while (skip_uniform(t, at)) {
    }
    // The one function; "" stands for the name of its point, which every sample must use.
    constexpr std::array<std::string_view, 24> BODY = {
        "vec4", "transition", "(", "vec2", "",  ")", "{",        "return", "mix", "(", "getFromColor", "(", "", ")",
        ",",    "getToColor", "(", "",     ")", ",", "progress", ")",      ";",   "}"};
    if (t.size() - at != BODY.size()) return false;
    const std::string_view point = t[at + 4];
    if (!is_identifier(point) || point == "progress") return false;
    for (std::size_t k = 0; k < BODY.size(); ++k) {
        if (t[at + k] != (BODY[k].empty() ? point : BODY[k])) return false;
    }
    return true;
}

}  // namespace kavro_render::lab
