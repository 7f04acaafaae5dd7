/*
 * Checks which transition programs is_cross_fade recognises as a pure mix of the two pictures by
 * progress. Each case puts one GLSL text into a LabImpl and compares the answer; layout, comments,
 * the name of the point and unread uniforms may vary, and nothing else among these cases may.
 */
#include "kavro_render/lab/cross_fade.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro_render::lab {
namespace {

TEST(CrossFade, OnlyAProgramThatIsNothingButTheMixIsOne) {
    struct Case {
        const char* why;
        std::string glsl;
        bool fades;
    };
    // The match is on the form of the program, not on its result: copying uv into q and sampling
    // one side there gives the same picture, yet it is refused. Unread uniforms pass only with a
    // known type, and a text that is cut off or has an unclosed comment answers false instead of
    // failing.
    const Case cases[] = {
        {"the plain mix", "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); }", true},
        {"spacing, comments and another name for the point",
         "// fades\nvec4 transition ( vec2 p )\n{\n  /* the mix */ return mix( getFromColor(p),getToColor(p),\n"
         "progress );\n}\n",
         true},
        {"uniforms it never reads",
         "uniform float amount, unused;\nuniform highp vec3 tint;\nuniform bool invert;\n"
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); }",
         true},
        {"a weight other than the progress",
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress * amount); }", false},
        {"the sides swapped", "vec4 transition(vec2 uv) { return mix(getToColor(uv), getFromColor(uv), progress); }",
         false},
        {"a side sampled elsewhere",
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv + 0.1), getToColor(uv), progress); }", false},
        {"each side sampled at another point",
         "vec4 transition(vec2 uv) { vec2 q = uv; return mix(getFromColor(q), getToColor(uv), progress); }", false},
        {"a weight that depends on the point",
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), uv.x); }", false},
        {"more code after it",
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); }\nfloat f() {}", false},
        {"a macro that could rename anything",
         "#define progress 0.5\nvec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); }",
         false},
        {"a uniform of a type no program has",
         "uniform wobble w;\nvec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); }",
         false},
        {"an unclosed comment",
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); } /*", false},
        {"a cut-off program", "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress);",
         false},
        {"an empty program", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LabImpl program;
        // The id is the same for all cases, so only the GLSL text can change the answer.
        program.id = "fade";
        program.glsl = c.glsl;
        EXPECT_EQ(is_cross_fade(program), c.fades);
    }
}

}  // namespace
}  // namespace kavro_render::lab
