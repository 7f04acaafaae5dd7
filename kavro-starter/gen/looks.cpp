// The effect presets over the engine's primitives, the filter looks and the transitions.
#include <fmt/format.h>

#include "write.h"

namespace kavro_starter::gen {

namespace {

// One row of the preset table. Its two JSON texts stay plain strings until `add_effects` parses
// them, so the compiler accepts a malformed one; a slip shows only when the generator runs.
struct Effect {
    // Used twice: bare inside the preset, and behind "qm:" as the id of the library item, as in
    // "qm:dark-edges". `add_filters` uses the same prefix, so an effect and a filter of one id
    // would differ only in the item's kind.
    const char* id;
    const char* name;
    const char* category;
    // Each entry names a primitive in "use"; "with" holds the settings the preset gives it and is
    // left out where there are none, as in "vhs-tape". The text must be a whole array, brackets
    // included, even for a single layer.
    const char* layers;    ///< the preset's "layers" array
    // A control's targets point at a layer by its index in `layers`, counted from 0, and at a
    // parameter by name. Putting a layer in front of the others therefore means renumbering the
    // targets. The parameter need not stand in the layer's "with": the control of "silver-screen"
    // targets "mix", which its layer 0 does not set. A preset without controls has "[]", not an
    // empty text.
    const char* controls;  ///< its "controls" array
};

// Every primitive of the engine is used by at least one of these.
constexpr Effect EFFECTS[] = {
    {"warm-boost", "Warm boost", "basic", R"([{"use":"adjust","with":{"temperature":0.3,"saturation":1.15}}])",
     R"([{"key":"amount","label":"Warmth","targets":[{"layer":0,"param":"temperature"}],"min":0,"max":1}])"},
    {"silver-screen", "Silver screen", "cinematic",
     R"([{"use":"colorStyle","with":{"mode":"grayscale"}},{"use":"vignette","with":{"amount":0.4}}])",
     R"([{"key":"amount","label":"Amount","targets":[{"layer":0,"param":"mix"}],"min":0,"max":1}])"},
    {"sepia-memory", "Sepia memory", "film",
     R"([{"use":"colorStyle","with":{"mode":"sepia"}},{"use":"grain","with":{"amount":0.1}}])", "[]"},
    {"duotone-pop", "Duotone pop", "colorfx", R"([{"use":"colorStyle","with":{"mode":"duotone"}}])", "[]"},
    {"sunset-wash", "Sunset wash", "light",
     R"([{"use":"fill","with":{"fill":"linear","color1":[1,0.5,0.2],"color2":[0.4,0.1,0.6],"blend":"soft-light","opacity":0.6}}])",
     R"([{"key":"amount","label":"Amount","targets":[{"layer":0,"param":"opacity"}],"min":0,"max":1}])"},
    {"dark-edges", "Dark edges", "basic", R"([{"use":"vignette","with":{"amount":0.7}}])",
     R"([{"key":"amount","label":"Amount","targets":[{"layer":0,"param":"amount"}],"min":0,"max":1}])"},
    {"soft-focus", "Soft focus", "blur", R"([{"use":"blur","with":{"radius":0.01}}])",
     R"([{"key":"size","label":"Size","targets":[{"layer":0,"param":"radius","scale":0.02}],"min":0,"max":1}])"},
    {"tilt-shift", "Tilt shift", "lens", R"([{"use":"blur","with":{"mask":"band","radius":0.02}}])", "[]"},
    {"zoom-burst", "Zoom burst", "zoom", R"([{"use":"radialBlur","with":{"mode":"zoom","amount":0.2}}])", "[]"},
    {"spin-blur", "Spin blur", "motion", R"([{"use":"radialBlur","with":{"mode":"spin","amount":0.1}}])", "[]"},
    {"crisp-details", "Crisp details", "basic", R"([{"use":"sharpen","with":{"amount":1.5}}])", "[]"},
    {"dreamy-glow", "Dreamy glow", "glow", R"([{"use":"glow","with":{"intensity":1.2,"threshold":0.5}}])", "[]"},
    {"neon-bloom", "Neon bloom", "glow", R"([{"use":"glow","with":{"source":"colors","tintMode":"rainbow"}}])", "[]"},
    {"camera-shake", "Camera shake", "camera", R"([{"use":"transform","with":{"motion":"shake"}}])", "[]"},
    {"slow-push", "Slow push in", "zoom", R"([{"use":"transform","with":{"motion":"push-in"}}])", "[]"},
    {"heat-haze", "Heat haze", "distortion", R"([{"use":"warp","with":{"mode":"heat"}}])", "[]"},
    {"water-ripple", "Water ripple", "distortion", R"([{"use":"warp","with":{"mode":"ripple"}}])", "[]"},
    {"kaleidoscope", "Kaleidoscope", "mirror", R"([{"use":"mirror","with":{"mode":"kaleido"}}])", "[]"},
    {"four-mirrors", "Four mirrors", "mirror", R"([{"use":"mirror","with":{"mode":"quad"}}])", "[]"},
    {"pixel-art", "Pixel art", "artistic", R"([{"use":"pixelate","with":{"size":0.015}}])", "[]"},
    {"rgb-split", "RGB split", "chromatic", R"([{"use":"chroma","with":{"amount":0.01}}])", "[]"},
    {"film-grain", "Film grain", "film", R"([{"use":"grain","with":{"amount":0.15}}])", "[]"},
    {"old-movie", "Old movie", "film", R"([{"use":"film"},{"use":"colorStyle","with":{"mode":"sepia","mix":0.6}}])",
     "[]"},
    {"vhs-tape", "VHS tape", "vhs", R"([{"use":"analog"}])", "[]"},
    {"retro-tv", "Retro TV", "vhs", R"([{"use":"crt"}])", "[]"},
    {"digital-glitch", "Digital glitch", "glitch", R"([{"use":"glitch"}])", "[]"},
    {"light-leak", "Light leak", "light", R"([{"use":"light","with":{"mode":"leak"}}])", "[]"},
    {"lens-flare", "Lens flare", "light", R"([{"use":"light","with":{"mode":"flare"}}])", "[]"},
    {"confetti", "Confetti", "party", R"([{"use":"particles","with":{"shape":"confetti","count":60}}])", "[]"},
    {"floating-hearts", "Floating hearts", "love",
     R"([{"use":"particles","with":{"emitter":"float","shape":"heart","count":24}}])", "[]"},
    {"rain", "Rain", "nature", R"([{"use":"weather","with":{"mode":"rain"}}])", "[]"},
    {"snowfall", "Snowfall", "seasonal", R"([{"use":"weather","with":{"mode":"snow"}}])", "[]"},
    {"star-field", "Star field", "space", R"([{"use":"weather","with":{"mode":"stars"}}])", "[]"},
    {"morning-fog", "Morning fog", "nature", R"([{"use":"atmosphere","with":{"mode":"fog"}}])", "[]"},
    {"flames", "Flames", "fire", R"([{"use":"fire","with":{"mode":"flames"}}])", "[]"},
    {"lightning", "Lightning", "energy", R"([{"use":"energy","with":{"mode":"lightning"}}])", "[]"},
    {"digital-rain", "Digital rain", "scifi", R"([{"use":"scifi","with":{"mode":"rain"}}])", "[]"},
    {"speed-lines", "Speed lines", "cartoon", R"([{"use":"lines","with":{"mode":"speed"}}])", "[]"},
    {"cinema-bars", "Cinema bars", "frames", R"([{"use":"frame","with":{"mode":"letterbox"}}])", "[]"},
    {"rec-frame", "Recording", "frames", R"([{"use":"hud","with":{"painter":"rec"}}])", "[]"},
    {"pencil-sketch", "Pencil sketch", "artistic", R"([{"use":"stylize","with":{"mode":"sketch"}}])", "[]"},
    {"neon-edges", "Neon edges", "artistic", R"([{"use":"stylize","with":{"mode":"neon"}}])", "[]"},
    {"comic-dots", "Comic dots", "cartoon", R"([{"use":"halftone","with":{"mode":"dots"}}])", "[]"},
    {"old-paper", "Old paper", "texture", R"([{"use":"texture","with":{"mode":"old-paper"}}])", "[]"},
    {"ghost-trail", "Ghost trail", "time", R"([{"use":"echo"}])", "[]"},
    {"stutter", "Stutter", "time", R"([{"use":"timeRemap","with":{"mode":"stutter"}}])", "[]"},
};

// One row of the filter table. Unlike an effect, a filter has no layers and no controls: its whole
// look is a single grade object.
struct Filter {
    const char* id;
    const char* name;
    const char* category;
    // A complete JSON object, braces included, so it can be parsed as it stands. It lists just the
    // settings the look gives; some are plain numbers, others objects of their own, such as
    // "mono", "split" and "curves".
    const char* grade;
};

// None goes by the name of one of the program's built-in looks, which the Filters tab lists beside these.
constexpr Filter FILTERS[] = {
    {"natural-bright", "Natural bright", "natural", R"({"exposure":0.15,"vibrance":0.15})"},
    {"clear-day", "Clear day", "natural", R"({"contrast":0.1,"saturation":0.1,"highlights":-0.1})"},
    {"golden-hour", "Golden hour", "warm", R"({"temperature":0.35,"tint":0.05,"saturation":0.1})"},
    {"honey", "Honey", "warm", R"({"temperature":0.25,"fade":0.1,"split":{"highlightHue":45,"highlightAmount":0.3}})"},
    {"arctic", "Arctic", "cool", R"({"temperature":-0.35,"saturation":-0.1})"},
    {"blue-hour", "Blue hour", "cool", R"({"temperature":-0.25,"tint":0.1,"shadows":0.1})"},
    {"classic-mono", "Classic mono", "mono", R"({"mono":{"amount":1},"contrast":0.15})"},
    {"soft-mono", "Soft mono", "mono", R"({"mono":{"amount":1},"fade":0.2})"},
    {"noir", "Deep noir", "mono", R"({"mono":{"amount":1},"contrast":0.4,"vignette":{"amount":0.4}})"},
    {"faded-film", "Faded film", "film", R"({"fade":0.25,"contrast":-0.1,"curves":{"master":[[0,0.08],[1,0.92]]}})"},
    {"warm-film", "Warm film", "film", R"({"temperature":0.3,"contrast":0.15,"grain":{"amount":0.15}})"},
    {"teal-orange", "Teal shadows", "cinematic",
     R"({"split":{"shadowHue":190,"shadowAmount":0.4,"highlightHue":30,"highlightAmount":0.35},"contrast":0.15})"},
    {"blockbuster", "Blockbuster", "cinematic",
     R"({"contrast":0.25,"saturation":-0.1,"vignette":{"amount":0.3},"split":{"shadowHue":200,"shadowAmount":0.3}})"},
    {"seventies", "Seventies", "retro", R"({"temperature":0.2,"fade":0.2,"saturation":-0.15,"tint":0.1})"},
    {"polaroid", "Instant photo", "retro", R"({"fade":0.15,"curves":{"blue":[[0,0.1],[1,0.9]]},"temperature":0.1})"},
    {"punchy", "Punchy", "vivid", R"({"contrast":0.3,"saturation":0.3})"},
    {"candy", "Candy", "vivid", R"({"vibrance":0.5,"tint":0.15,"exposure":0.1})"},
    {"matte", "Soft matte", "matte", R"({"curves":{"master":[[0,0.12],[0.5,0.5],[1,0.9]]},"saturation":-0.1})"},
    {"pastel", "Pastel", "pastel", R"({"fade":0.3,"saturation":-0.2,"exposure":0.2})"},
    {"moody", "Moody", "moody", R"({"exposure":-0.2,"contrast":0.2,"saturation":-0.25,"temperature":-0.1})"},
    {"night-city", "Night city", "night", R"({"temperature":-0.2,"tint":0.2,"contrast":0.2,"shadows":-0.1})"},
    {"high-contrast", "High contrast", "contrast", R"({"contrast":0.5,"blacks":-0.2,"whites":0.2})"},
    {"soft-skin", "Soft skin", "portrait", R"({"highlights":-0.15,"shadows":0.15,"temperature":0.1,"contrast":-0.1})"},
    {"fresh-food", "Fresh food", "food", R"({"vibrance":0.35,"temperature":0.1,"exposure":0.1})"},
    {"green-valley", "Green valley", "landscape", R"({"vibrance":0.3,"tint":-0.1,"contrast":0.1})"},
    {"autumn", "Autumn", "seasonal", R"({"temperature":0.3,"saturation":0.15,"tint":-0.05})"},
};

// One transition drawn by a shader. `add_transitions` turns the row into a library item that
// carries the shader's source text.
struct Lab {
    const char* id;
    const char* name;
    // Becomes the item's category, the same place the second half of a `CLASSIC` pair goes to, so
    // both sorts of transition share names such as "mask" and "camera".
    const char* group;
    // GLSL source that defines `transition(vec2 uv)` and nothing else. It uses `progress`,
    // `getFromColor` and `getToColor` without declaring them, so whatever compiles it has to
    // supply them. The picture must be wholly the old one at progress 0 and wholly the new one at
    // 1, which explains the odd factors: in "circle-reveal" a corner lies 0.707 from the middle,
    // and 0.75 − 0.04 = 0.71 just passes it; in "diamond-wipe" a corner lies at 1.0, and 1.05 −
    // 0.04 = 1.01 passes that.
    const char* shader;
};

// Transitions drawn by the library's own programs: a function of the two pictures and the progress.
constexpr Lab LABS[] = {
    {"circle-reveal", "Circle reveal", "mask",
     "vec4 transition(vec2 uv) { float d = distance(uv, vec2(0.5)); float e = progress * 0.75; "
     "return mix(getFromColor(uv), getToColor(uv), 1.0 - smoothstep(e - 0.04, e, d)); }"},
    {"diamond-wipe", "Diamond wipe", "mask",
     "vec4 transition(vec2 uv) { float d = abs(uv.x - 0.5) + abs(uv.y - 0.5); float e = progress * 1.05; "
     "return mix(getFromColor(uv), getToColor(uv), 1.0 - smoothstep(e - 0.04, e, d)); }"},
    {"pixel-dissolve", "Pixel dissolve", "glitch",
     "vec4 transition(vec2 uv) { vec2 cell = floor(uv * 48.0); "
     "float n = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453); "
     "return n < progress ? getToColor(uv) : getFromColor(uv); }"},
    {"blinds", "Blinds", "split",
     "vec4 transition(vec2 uv) { return fract(uv.x * 10.0) < progress ? getToColor(uv) : getFromColor(uv); }"},
    {"zoom-fade", "Zoom fade", "camera",
     "vec4 transition(vec2 uv) { vec2 p = 0.5 + (uv - 0.5) * (1.0 - 0.3 * progress); "
     "return mix(getFromColor(p), getToColor(uv), progress); }"},
    {"radial-sweep", "Clock sweep", "mask",
     "vec4 transition(vec2 uv) { float a = atan(uv.y - 0.5, uv.x - 0.5) / 6.2831853 + 0.5; "
     "return a < progress ? getToColor(uv) : getFromColor(uv); }"},
    {"light-burn", "Light burn", "light",
     "vec4 transition(vec2 uv) { float w = 1.0 - abs(progress * 2.0 - 1.0); "
     "vec4 c = mix(getFromColor(uv), getToColor(uv), progress); return mix(c, vec4(1.0, 0.85, 0.6, 1.0), w * 0.7); }"},
    {"split-open", "Split open", "split",
     "vec4 transition(vec2 uv) { float h = progress * 0.5; "
     "return abs(uv.x - 0.5) < h ? getToColor(uv) : getFromColor(uv); }"},
};

}  // namespace

// Appends one item per table row, in table order, and leaves what `out` already holds alone, so
// the generator can call the `add_` functions one after another on the same list.
void add_effects(std::vector<Item>& out) {
    for (const Effect& e : EFFECTS) {
        // The preset repeats the id, name and category that the item itself carries; here the id
        // has no prefix.
        json::Object preset{{"id", e.id}, {"name", e.name}, {"category", e.category}};
        // The text is an array, so it is wrapped as the value of a throwaway key "a", parsed as an
        // object and taken out again. Doubled braces are fmt's way to write a single one:
        // "dark-edges" gives {"a":[{"use":"vignette","with":{"amount":0.7}}]}. The braces inside
        // `e.layers` need no doubling, because it is an argument and not the format string.
        preset["layers"] = object(fmt::format(R"({{"a":{}}})", e.layers))["a"];
        // The same wrapping; "[]" comes out as an empty array, so the preset has a "controls" key
        // even when there is nothing to control.
        preset["controls"] = object(fmt::format(R"({{"a":{}}})", e.controls))["a"];
        // Moving `preset` has to be the last use of it. The other fields are read from the table
        // row, not from the preset, so the move does not touch them. The last two fields are the
        // payload and the credits, which `add_stickers` and `add_sounds` fill where they have
        // them; an effect is described by its data alone.
        out.push_back({"effect", fmt::format("qm:{}", e.id), e.name, e.category,
                       json::Object{{"preset", std::move(preset)}}, std::nullopt, std::nullopt});
    }
}

// Works as `add_effects` does, from the filter table, and gives its items the kind "filter".
void add_filters(std::vector<Item>& out) {
    for (const Filter& f : FILTERS) {
        // No wrapping in a key "a" is needed here, since the grade is already an object and not an
        // array.
        json::Object preset{{"id", f.id}, {"name", f.name}, {"category", f.category}, {"grade", object(f.grade)}};
        out.push_back({"filter", fmt::format("qm:{}", f.id), f.name, f.category,
                       json::Object{{"preset", std::move(preset)}}, std::nullopt, std::nullopt});
    }
}

// Adds two sorts of transition under one kind. The first go by their bare id with empty data,
// because the program has them already; the second get a "lab:" prefix and bring their shader
// along. The prefix also keeps a shader's id from meeting one of the program's own.
void add_transitions(std::vector<Item>& out) {
    // The program's own transitions, so that the library lists them beside its programs.
    constexpr std::pair<const char*, const char*> CLASSIC[] = {
        {"dissolve", "basic"},  {"fadeBlack", "basic"},  {"fadeWhite", "basic"}, {"blur", "blur"},
        {"slideLeft", "slide"}, {"slideRight", "slide"}, {"pushLeft", "slide"},  {"pushUp", "slide"},
        {"wipeRight", "mask"},  {"wipeDown", "mask"},    {"softWipe", "mask"},   {"circleOpen", "mask"},
        {"zoomIn", "camera"},   {"zoomOut", "camera"},   {"whipPan", "slide"},   {"spin", "camera"}};
    // Runs parallel to `CLASSIC`: a name belongs to the pair at the same index, so index 2 makes
    // "fadeWhite" show as "Flash (white)" and index 8 makes "wipeRight" show as "Wipe". Both lists
    // have 16 entries. Add, remove or move entries in both at once: a name out of step would still
    // compile and label the wrong transition.
    constexpr const char* CLASSIC_NAMES[] = {"Dissolve",   "Fade through black", "Flash (white)", "Blur",
                                             "Slide left", "Slide right",        "Push left",     "Push up",
                                             "Wipe",       "Wipe down",          "Soft wipe",     "Circle open",
                                             "Zoom in",    "Zoom out",           "Whip pan",      "Spin"};
    // The bound comes from `CLASSIC` alone, so a name list shorter than it would be read past its
    // end.
    for (std::size_t i = 0; i < std::size(CLASSIC); ++i) {
        // The id goes in without a prefix, exactly as the table spells it, capitals included.
        out.push_back({"transition", CLASSIC[i].first, CLASSIC_NAMES[i], CLASSIC[i].second, json::Object{},
                       std::nullopt, std::nullopt});
    }
    for (const Lab& l : LABS) {
        // The id in here is the bare one, while the item below carries it with "lab:". The
        // parameter list is present but empty, as the shaders have their numbers written into
        // them.
        json::Object impl{{"kind", "webgl"}, {"id", l.id}, {"parameters", json::Array{}}};
        // Length, easing and thumb are the same for every row; a transition that needs its own
        // would first need a field in `Lab`. `impl` is moved in, so it must be complete before
        // this statement.
        json::Object data{{"shader", l.shader}, {"impl", std::move(impl)}, {"length", 0.6}, {"easing", "easeInOut"},
                          {"thumb", 0.5},       {"words", l.name}};
        // `data` is moved in as the row's last step; payload and credits stay empty, since the
        // shader text travels inside the data.
        out.push_back(
            {"transition", fmt::format("lab:{}", l.id), l.name, l.group, std::move(data), std::nullopt, std::nullopt});
    }
}

}  // namespace kavro_starter::gen
