// The caption templates with their animations, the text looks and templates, and the text motions and clip
// animations.
#include <fmt/format.h>

#include <array>

#include "write.h"

namespace kavro_starter::gen {

namespace {

// One row of the caption table. The strings are spliced into JSON text by caption_template with no
// escaping, so a straight double quote or a backslash in a name would corrupt the result. The text
// fields are tested by their first character, so an unused one must be an empty literal and never
// a null pointer.
struct Caption {
    const char* id;
    const char* name;
    const char* fill;
    // Written without outer braces and without a comma at either end, because caption_template
    // adds the leading comma itself and places the keys right after "fill". Rows also use it for
    // "case" and "italic". Keys the format string already writes, such as "fontWeight", do not
    // belong here, as they would then occur twice in one object.
    const char* extra_text;  ///< more keys of "text": stroke, background, shadow
    // Sits directly in the template object, between "layout" and "animation", with commas fixed on
    // both sides. It therefore can't be empty: a row without highlighting still has to spell out
    // the mode "none".
    const char* highlight;   ///< "highlight" and the keys beside it
    // A complete object with its own braces, unlike the two fields above. A caption that does not
    // animate uses {} here, since an empty string would leave the "animation" key without a value.
    const char* animation;   ///< "animation" object
    // A whole percentage, not a fraction as in the text templates below. The same number is
    // written for both aspect ratios: 88 gives "yPct":88 under 16:9 and under 9:16, and only the
    // width limit differs between them.
    int y;
    // Read in two places that must agree on what empty means: caption_template leaves the "group"
    // key out, and add_captions files the item under "basic". Rows are filled by position, so a
    // row that wants its own weight, words or lines has to give a group as well.
    const char* group = "";  ///< the shelf it stands on; none: the program's own shelf
    int weight = 800;
    // Becomes the limit of the "maxWords" splitter and also picks the shortest page time: a limit
    // of 1 gives 300 ms, any other value 800 ms.
    int words = 4;  ///< the most words a page
    int lines = 2;
};

// The values follow the field order of Caption, and a row that stops after y takes the defaults:
// no group, weight 800, four words, two lines. The JSON pieces use single braces, because fmt does
// not scan inserted arguments for placeholders. To the compiler they are plain strings, so a
// missing brace or comma shows up only when the generator runs.
constexpr Caption CAPTIONS[] = {
    {"cap-clean", "Clean", "#FFFFFF",
     R"("shadow":{"color":"#000000","opacity":0.7,"offsetXEm":0.03,"offsetYEm":0.04,"blurEm":0.08})",
     R"("highlight":{"mode":"none"})", R"({"in":{"type":"fade","durationMs":200}})", 80},
    {"cap-karaoke", "Karaoke", "#FFE600", R"("stroke":{"color":"#000000","widthEm":0.06})",
     R"("highlight":{"mode":"karaoke"},"upcoming":{"fill":"#FFFFFF"})", R"({"in":{"type":"fade","durationMs":150}})",
     75},
    {"cap-boxed", "Boxed", "#FFFFFF",
     R"("background":{"color":"#1E40AF","opacity":0.9,"padXEm":0.3,"padYEm":0.15,"radiusEm":0.25,"mode":"line"})",
     R"("highlight":{"mode":"none"})", R"({"in":{"type":"pop","durationMs":250,"fromScale":0.8}})", 80},
    // A new caption track starts from this one, by the id the program gives its default template.
    {"bold-pop", "Bold pop", "#FFFFFF", R"("stroke":{"color":"#000000","widthEm":0.1})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#22D3EE","scale":1.15})",
     R"({"in":{"type":"pop","durationMs":220,"fromScale":0.6,"easing":"spring"}})", 70},
    {"cap-highlighter", "Highlighter", "#111111",
     R"("background":{"color":"#FFFFFF","opacity":0.95,"padXEm":0.25,"padYEm":0.1,"radiusEm":0.1,"mode":"line"})",
     R"("highlight":{"mode":"box"},"active":{"box":{"color":"#FACC15","padXEm":0.1,"padYEm":0.05,"radiusEm":0.15}})",
     R"({"in":{"type":"slide","durationMs":250,"distanceEm":0.5}})", 78},
    {"cap-neon", "Neon", "#F0ABFC",
     R"("shadow":{"color":"#C026D3","opacity":0.9,"offsetXEm":0,"offsetYEm":0,"blurEm":0.3})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FFFFFF"})", R"({"in":{"type":"fade","durationMs":300}})",
     75},
    {"cap-news", "Newsroom", "#FFFFFF",
     R"("background":{"color":"#B91C1C","opacity":1,"padXEm":0.4,"padYEm":0.15,"radiusEm":0,"mode":"box"})",
     R"("highlight":{"mode":"none"})", R"({"in":{"type":"slide","durationMs":300,"distanceEm":1}})", 85},
    {"cap-subtitle", "Subtitle", "#F5F5F5", R"("stroke":{"color":"#000000","widthEm":0.04})",
     R"("highlight":{"mode":"none"})", R"({})", 88},
    {"cap-sunny", "Sunny", "#FDE047", R"("stroke":{"color":"#7C2D12","widthEm":0.08})",
     R"("highlight":{"mode":"karaoke"},"upcoming":{"fill":"#FEF9C3"})",
     R"({"in":{"type":"pop","durationMs":200,"fromScale":0.7}})", 72},
    {"cap-mint", "Mint", "#A7F3D0",
     R"("background":{"color":"#064E3B","opacity":0.85,"padXEm":0.3,"padYEm":0.12,"radiusEm":0.3,"mode":"line"})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FFFFFF","scale":1.1})",
     R"({"in":{"type":"fade","durationMs":180}})", 80},
    {"cap-comic", "Comic", "#FFFFFF", R"("stroke":{"color":"#1D4ED8","widthEm":0.12})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FDE047","scale":1.2})",
     R"({"in":{"type":"pop","durationMs":260,"fromScale":0.5,"easing":"spring"}})", 70},
    {"cap-minimal", "Minimal", "#E5E5E5", "", R"("highlight":{"mode":"none"})",
     R"({"in":{"type":"fade","durationMs":250},"out":{"type":"fade","durationMs":200}})", 85},
    {"cap-cinema", "Cinema", "#FEF3C7",
     R"("shadow":{"color":"#000000","opacity":0.9,"offsetXEm":0,"offsetYEm":0.05,"blurEm":0.15})",
     R"("highlight":{"mode":"none"})",
     R"({"in":{"type":"fade","durationMs":400},"out":{"type":"fade","durationMs":300}})", 86},
    {"cap-rose", "Rose", "#FFFFFF",
     R"("background":{"color":"#E11D48","opacity":0.9,"padXEm":0.3,"padYEm":0.12,"radiusEm":0.5,"mode":"line"})",
     R"("highlight":{"mode":"box"},"active":{"box":{"color":"#9F1239","padXEm":0.08,"padYEm":0.04,"radiusEm":0.2}})",
     R"({"in":{"type":"pop","durationMs":200,"fromScale":0.85}})", 78},
    {"cap-ocean", "Ocean", "#E0F2FE", R"("stroke":{"color":"#0C4A6E","widthEm":0.07})",
     R"("highlight":{"mode":"karaoke"},"upcoming":{"fill":"#7DD3FC"})",
     R"({"in":{"type":"slide","durationMs":260,"distanceEm":0.4}})", 76},
    {"cap-gamer", "Gamer", "#4ADE80", R"("stroke":{"color":"#052E16","widthEm":0.1})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FFFFFF","scale":1.25})",
     R"({"in":{"type":"pop","durationMs":180,"fromScale":0.4}})", 68},
    {"cap-center", "Centre stage", "#FFFFFF", R"("stroke":{"color":"#000000","widthEm":0.08})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#F97316"})",
     R"({"in":{"type":"pop","durationMs":220,"fromScale":0.7}})", 50},
    // The library's groups, each with a few of its own; the styles the assistant names first go by those ids.
    {"tiktok-green", "TikTok green", "#FFFFFF", R"("case":"upper","stroke":{"color":"#000000","widthEm":0.12})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#39FF14","scale":1.12})",
     R"({"in":{"type":"pop","durationMs":180,"fromScale":0.7,"easing":"spring"}})", 62, "social", 900, 3, 2},
    {"karaoke-fill", "Karaoke fill", "#FFFFFF", R"("stroke":{"color":"#000000","widthEm":0.08})",
     R"("highlight":{"mode":"karaoke"},"upcoming":{"fill":"#9CA3AF"})", R"({"in":{"type":"fade","durationMs":150}})",
     74, "trending", 800, 5, 2},
    {"box-highlight", "Box highlight", "#FFFFFF", R"("stroke":{"color":"#000000","widthEm":0.06})",
     R"("highlight":{"mode":"box"},"active":{"box":{"color":"#7C3AED","padXEm":0.12,"padYEm":0.06,"radiusEm":0.2}})",
     R"({"in":{"type":"pop","durationMs":200,"fromScale":0.85}})", 72, "trending", 800, 3, 2},
    {"one-word", "One word", "#FFFFFF", R"("case":"upper","stroke":{"color":"#000000","widthEm":0.1})",
     R"("highlight":{"mode":"none"})", R"({"in":{"type":"pop","durationMs":120,"fromScale":0.6}})", 50, "trending", 900,
     1, 1},
    {"classic-subtitle", "Classic subtitle", "#FFFFFF",
     R"("background":{"color":"#000000","opacity":0.6,"padXEm":0.25,"padYEm":0.08,"radiusEm":0.05,"mode":"line"})",
     R"("highlight":{"mode":"none"})", R"({})", 88, "editorial", 500, 12, 2},
    {"cap-film-italic", "Film italic", "#FFF7E6",
     R"("italic":true,"shadow":{"color":"#000000","opacity":0.85,"offsetXEm":0,"offsetYEm":0.04,"blurEm":0.12})",
     R"("highlight":{"mode":"none"})",
     R"({"in":{"type":"fade","durationMs":350},"out":{"type":"fade","durationMs":250}})", 84, "editorial", 600, 8, 2},
    {"cap-documentary", "Documentary", "#F5F5F4",
     R"("background":{"color":"#1C1917","opacity":0.75,"padXEm":0.35,"padYEm":0.12,"radiusEm":0,"mode":"box"})",
     R"("highlight":{"mode":"none"})", R"({"in":{"type":"slide","durationMs":300,"distanceEm":0.3}})", 86, "editorial",
     400, 8, 2},
    {"cap-terminal", "Terminal", "#4ADE80",
     R"("background":{"color":"#0B0F14","opacity":0.9,"padXEm":0.3,"padYEm":0.12,"radiusEm":0.1,"mode":"box"})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FFFFFF"})", R"({"in":{"type":"fade","durationMs":120}})",
     82, "tech", 700, 5, 2},
    {"cap-clean-sans", "Clean sans", "#FFFFFF",
     R"("shadow":{"color":"#000000","opacity":0.5,"offsetXEm":0,"offsetYEm":0.03,"blurEm":0.1})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#60A5FA"})", R"({"in":{"type":"fade","durationMs":200}})",
     80, "tech", 600, 5, 2},
    {"cap-hud", "HUD", "#67E8F9",
     R"("case":"upper","shadow":{"color":"#0891B2","opacity":0.9,"offsetXEm":0,"offsetYEm":0,"blurEm":0.25})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FFFFFF","scale":1.08})",
     R"({"in":{"type":"slide","durationMs":220,"distanceEm":0.3}})", 78, "tech", 700, 4, 2},
    {"cap-bubblegum", "Bubblegum", "#FFFFFF", R"("stroke":{"color":"#DB2777","widthEm":0.14})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FBCFE8","scale":1.2})",
     R"({"in":{"type":"pop","durationMs":260,"fromScale":0.5,"easing":"spring"}})", 68, "pop", 900, 3, 2},
    {"cap-marker", "Marker", "#FDE047", R"("italic":true,"stroke":{"color":"#1F2937","widthEm":0.08})",
     R"("highlight":{"mode":"karaoke"},"upcoming":{"fill":"#FFFFFF"})",
     R"({"in":{"type":"pop","durationMs":200,"fromScale":0.8}})", 72, "pop", 800, 4, 2},
    {"cap-burst", "Burst", "#FFFFFF", R"("case":"upper","stroke":{"color":"#B91C1C","widthEm":0.12})",
     R"("highlight":{"mode":"box"},"active":{"box":{"color":"#F97316","padXEm":0.1,"padYEm":0.05,"radiusEm":0.15}})",
     R"({"in":{"type":"pop","durationMs":220,"fromScale":0.6,"easing":"spring"}})", 66, "pop", 900, 3, 2},
    {"cap-story-bar", "Story bar", "#111827",
     R"("background":{"color":"#FFFFFF","opacity":0.95,"padXEm":0.3,"padYEm":0.12,"radiusEm":0.35,"mode":"line"})",
     R"("highlight":{"mode":"none"})", R"({"in":{"type":"pop","durationMs":200,"fromScale":0.9}})", 70, "social", 700,
     5, 2},
    {"cap-reel-bold", "Reel bold", "#FFFFFF", R"("case":"upper","stroke":{"color":"#000000","widthEm":0.08})",
     R"("highlight":{"mode":"activeWord"},"active":{"fill":"#FACC15","scale":1.1})",
     R"({"in":{"type":"slide","durationMs":200,"distanceEm":0.4}})", 64, "social", 800, 3, 2},
};

// Caption animations: the slot, the implementation and the name.
constexpr std::array<std::array<const char*, 3>, 12> CAPTION_ANIMS = {{
    {"in", "pop", "Pop"},
    {"in", "fade", "Fade"},
    {"in", "slide", "Slide"},
    {"in", "bounce", "Bounce"},
    {"in", "zoom", "Zoom"},
    {"in", "type", "Typewriter"},
    {"out", "fade", "Fade"},
    {"out", "expand", "Expand"},
    {"out", "sunset", "Sink"},
    {"loop", "pulse", "Pulse"},
    {"loop", "wave", "Wave"},
    {"loop", "shake", "Shake"},
}};

// One text look. Its name is used twice by add_text, as the name of the item and as its "family",
// so renaming a look changes both.
struct Look {
    const char* id;
    const char* name;
    const char* category;
    // Copied into the output as it stands. In the table the rows with an "fx-" id are effects and
    // those with an "st-" id are styles, but nothing checks that the prefix and this field agree.
    const char* kind;  ///< "style" or "effect"
    // A whole JSON object, outer braces included, handed to object() without passing through fmt.
    // Braces are therefore written once here, not doubled as in the format strings further down.
    const char* look;
};

// Each look is a raw string, which ends at the first closing bracket followed by a double quote. A
// colour written as rgb(0,0,0) inside its JSON quotes would contain just that pair and cut the
// literal short; the hex form does not. Strokes, shadows and glows are arrays, so a look can stack
// several, as the double outline does with widths 4 and 10.
constexpr Look LOOKS[] = {
    {"st-white", "Plain white", "basic", "style", R"({"fill":{"kind":"solid","color":"#ffffff"}})"},
    {"st-black-outline", "Black outline", "outline", "style",
     R"({"fill":{"kind":"solid","color":"#ffffff"},"strokes":[{"color":"#000000","width":6}]})"},
    {"st-double-outline", "Double outline", "outline", "style",
     R"({"fill":{"kind":"solid","color":"#fde047"},"strokes":[{"color":"#000000","width":4},{"color":"#ffffff","width":10}]})"},
    {"st-drop-shadow", "Drop shadow", "shadow", "style",
     R"({"fill":{"kind":"solid","color":"#ffffff"},"shadows":[{"color":"#000000","x":6,"y":8,"blur":12,"opacity":0.7}]})"},
    {"st-long-shadow", "Hard shadow", "shadow", "style",
     R"({"fill":{"kind":"solid","color":"#f97316"},"shadows":[{"color":"#7c2d12","x":10,"y":10,"blur":0,"opacity":1}]})"},
    {"fx-neon-pink", "Neon pink", "glow", "effect",
     R"({"fill":{"kind":"solid","color":"#fdf4ff"},"glows":[{"color":"#e879f9","blur":24,"opacity":0.9,"strength":2}]})"},
    {"fx-neon-blue", "Neon blue", "glow", "effect",
     R"({"fill":{"kind":"solid","color":"#ecfeff"},"glows":[{"color":"#22d3ee","blur":24,"opacity":0.9,"strength":2}]})"},
    {"st-sunset-gradient", "Sunset gradient", "gradient", "style",
     R"({"fill":{"kind":"linear","angle":90,"stops":[{"at":0,"color":"#f97316"},{"at":1,"color":"#db2777"}]}})"},
    {"st-ocean-gradient", "Ocean gradient", "gradient", "style",
     R"({"fill":{"kind":"linear","angle":0,"stops":[{"at":0,"color":"#22d3ee"},{"at":1,"color":"#1d4ed8"}]}})"},
    {"fx-gold", "Gold", "metal", "effect",
     R"({"fill":{"kind":"linear","angle":90,"stops":[{"at":0,"color":"#fef08a"},{"at":0.5,"color":"#ca8a04"},{"at":1,"color":"#fde68a"}]},"strokes":[{"color":"#713f12","width":3}]})"},
    {"fx-chrome", "Chrome", "metal", "effect",
     R"({"fill":{"kind":"linear","angle":90,"stops":[{"at":0,"color":"#f8fafc"},{"at":0.5,"color":"#64748b"},{"at":1,"color":"#e2e8f0"}]},"shadows":[{"color":"#000000","x":0,"y":4,"blur":6,"opacity":0.6}]})"},
    {"st-retro-pop", "Retro pop", "retro", "style",
     R"({"fill":{"kind":"solid","color":"#fef3c7"},"strokes":[{"color":"#dc2626","width":5}],"shadows":[{"color":"#1e3a8a","x":8,"y":8,"blur":0,"opacity":1}]})"},
    {"st-comic", "Comic", "comic", "style",
     R"({"fill":{"kind":"solid","color":"#facc15"},"strokes":[{"color":"#000000","width":8}],"shadows":[{"color":"#000000","x":6,"y":6,"blur":0,"opacity":1}]})"},
    {"fx-glitch-cyan", "Cyan shift", "glitch", "effect",
     R"({"fill":{"kind":"solid","color":"#ffffff"},"shadows":[{"color":"#06b6d4","x":-5,"y":0,"blur":0,"opacity":0.9},{"color":"#ef4444","x":5,"y":0,"blur":0,"opacity":0.9}]})"},
    {"st-cinema", "Cinema", "cinematic", "style",
     R"({"fill":{"kind":"solid","color":"#fef3c7"},"shadows":[{"color":"#000000","x":0,"y":2,"blur":20,"opacity":0.8}]})"},
    {"st-social", "Social", "social", "style",
     R"({"fill":{"kind":"solid","color":"#111111"},"background":{"paint":{"kind":"solid","color":"#ffffff"},"radius":16,"padX":24,"padY":10}})"},
    {"fx-gamer", "Gamer", "gaming", "effect",
     R"({"fill":{"kind":"solid","color":"#4ade80"},"strokes":[{"color":"#052e16","width":6}],"glows":[{"color":"#22c55e","blur":18,"opacity":0.7}]})"},
    {"st-winter", "Winter", "seasonal", "style",
     R"({"fill":{"kind":"solid","color":"#e0f2fe"},"strokes":[{"color":"#0369a1","width":4}]})"},
};

// One title scene: a main line, with an optional second line and an optional bar. All of it is
// placed from the single y, so moving a template means changing one number.
struct Template {
    const char* id;
    const char* name;
    const char* category;
    // Always written as the "head" element, unlike sub and bar, which are dropped when empty.
    const char* head;
    const char* sub;
    const char* bar;  ///< the colour of a bar behind the words, or empty for none
    double y;
    // Shared by the main line and the second line. With a bar set, it has to stay readable on the
    // bar colour, which is why the yellow sale bar goes with a near-black #111111.
    const char* colour;
};

constexpr Template TEMPLATES[] = {
    {"tpl-headline", "Headline", "title", "Big news today", "Everything you need to know", "", 0.45, "#ffffff"},
    {"tpl-chapter", "Chapter", "title", "Chapter one", "The beginning", "#111827", 0.5, "#fde68a"},
    {"tpl-bold-title", "Bold title", "title", "Make it bold", "", "", 0.5, "#f97316"},
    {"tpl-name-bar", "Name bar", "lower-third", "Jordan Lee", "Designer", "#1f2937", 0.82, "#ffffff"},
    {"tpl-name-blue", "Name in blue", "lower-third", "Sam Rivera", "Guest", "#1d4ed8", 0.8, "#ffffff"},
    {"tpl-location", "Location", "lower-third", "Lisbon, Portugal", "Day three", "", 0.85, "#ffffff"},
    {"tpl-follow", "Follow me", "social", "Follow for more", "@yourname", "#db2777", 0.7, "#ffffff"},
    {"tpl-subscribe", "Subscribe", "social", "Subscribe", "New videos every week", "#dc2626", 0.75, "#ffffff"},
    {"tpl-sale", "Sale", "promo", "50% off", "This weekend only", "#facc15", 0.5, "#111111"},
    {"tpl-launch", "Launch", "promo", "Now available", "Order today", "#0f766e", 0.55, "#ffffff"},
    {"tpl-quote", "Quote", "quote", "\u201cStay curious.\u201d", "Someone wise", "", 0.45, "#f5f5f4"},
    {"tpl-quote-card", "Quote card", "quote", "\u201cLess, but better.\u201d", "A designer", "#1c1917", 0.5, "#fafaf9"},
    {"tpl-intro-hello", "Hello", "intro", "Hello!", "Welcome to the channel", "", 0.45, "#fde047"},
    {"tpl-intro-episode", "Episode", "intro", "Episode 12", "Let's begin", "#312e81", 0.5, "#ffffff"},
    {"tpl-ending-thanks", "Thanks for watching", "ending", "Thanks for watching", "See you next time", "", 0.45,
     "#ffffff"},
    {"tpl-ending-credits", "The end", "ending", "The end", "Made with Kavro", "#000000", 0.5, "#e5e5e5"},
};

// One text motion. The id carries data: add_animations cuts the phase out of it, so renaming a
// motion can change its phase too.
struct Motion {
    const char* id;  ///< phase, "-", name
    const char* name;
    const char* category;
    // Spliced in after a comma and before the closing brace, so it must hold at least one key and
    // have no outer braces or trailing comma. Rows of the phases "in" and "out" give "duration"
    // and "keyframes"; rows of the phase "loop" give "period" and "props" instead.
    const char* body;  ///< the motion's keys after id, phase, name and category
};

// Keyframes run in rising order from "at" 0 to "at" 1. The entrances end at the resting values
// (opacity 1, offset 0, scale 1) and the exits start from them, so the text meets its normal state
// without a jump. A pose names just the values it sets: "in-pop" reaches opacity 1 at 0.7,
// overshoots to scale 1.1, and its last pose gives only the scale.
constexpr Motion MOTIONS[] = {
    {"in-fade", "Fade in", "fade",
     R"("duration":0.5,"keyframes":[{"at":0,"pose":{"opacity":0}},{"at":1,"pose":{"opacity":1}}])"},
    {"in-rise", "Rise", "slide",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"opacity":0,"y":60}},{"at":1,"pose":{"opacity":1,"y":0}}])"},
    {"in-drop", "Drop in", "slide",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"opacity":0,"y":-80}},{"at":1,"pose":{"opacity":1,"y":0}}])"},
    {"in-slide-left", "Slide from left", "slide",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"opacity":0,"x":-160}},{"at":1,"pose":{"opacity":1,"x":0}}])"},
    {"in-pop", "Pop", "scale",
     R"("duration":0.5,"keyframes":[{"at":0,"pose":{"opacity":0,"scale":0.3}},{"at":0.7,"pose":{"opacity":1,"scale":1.1}},{"at":1,"pose":{"scale":1}}])"},
    {"in-zoom", "Zoom in", "scale",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"opacity":0,"scale":2}},{"at":1,"pose":{"opacity":1,"scale":1}}])"},
    {"in-spin", "Spin in", "rotate",
     R"("duration":0.7,"keyframes":[{"at":0,"pose":{"opacity":0,"rotate":-180,"scale":0.5}},{"at":1,"pose":{"opacity":1,"rotate":0,"scale":1}}])"},
    {"in-blur", "Focus in", "blur",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"opacity":0,"blur":20}},{"at":1,"pose":{"opacity":1,"blur":0}}])"},
    {"in-wipe", "Reveal", "wipe",
     R"("duration":0.7,"keyframes":[{"at":0,"pose":{"reveal":0}},{"at":1,"pose":{"reveal":1}}])"},
    {"out-fade", "Fade out", "fade",
     R"("duration":0.5,"keyframes":[{"at":0,"pose":{"opacity":1}},{"at":1,"pose":{"opacity":0}}])"},
    {"out-sink", "Sink", "slide",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"opacity":1,"y":0}},{"at":1,"pose":{"opacity":0,"y":60}}])"},
    {"out-shrink", "Shrink", "scale",
     R"("duration":0.5,"keyframes":[{"at":0,"pose":{"scale":1}},{"at":1,"pose":{"opacity":0,"scale":0.2}}])"},
    {"out-blur", "Blur out", "blur",
     R"("duration":0.6,"keyframes":[{"at":0,"pose":{"blur":0}},{"at":1,"pose":{"opacity":0,"blur":24}}])"},
    {"loop-pulse", "Pulse", "scale", R"("period":1,"props":{"scale":{"amp":0.06}})"},
    {"loop-float", "Float", "wave", R"("period":2,"props":{"y":{"amp":12}})"},
    {"loop-sway", "Sway", "rotate", R"("period":1.6,"props":{"rotate":{"amp":5}})"},
    {"loop-shimmer", "Shimmer", "light", R"("period":1.2,"props":{"brightness":{"amp":0.25}})"},
    {"loop-jitter", "Jitter", "shake", R"("period":0.3,"props":{"x":{"amp":3}})"},
};

// One clip animation. Unlike a text motion, the recipe holds neither id nor name; those reach the
// output solely through the item that add_animations builds.
struct Clip {
    const char* id;
    const char* name;
    const char* group;
    // A whole JSON object with its braces, in one of two kinds. A "move" gives the state it starts
    // "from" and an "ease". A "combo" gives either "waves", each with a channel, an amplitude and
    // a frequency, or "keys", as "kv-flash" does: alpha goes from 1 to 0.3 at the halfway point
    // and back to 1. Distances are small fractions such as 0.25, while the text motions use values
    // such as 60, so numbers can't be carried from one table to the other.
    const char* recipe;
};

// Clip animations, under the library's own ids ("kv-" and a name), never the program's built-in ones.
constexpr Clip CLIPS[] = {
    {"kv-rise", "Rise up", "clip-move-slide", R"({"kind":"move","from":{"alpha":0,"dy":0.25},"ease":"out-cubic"})"},
    {"kv-drop", "Drop down", "clip-move-slide", R"({"kind":"move","from":{"alpha":0,"dy":-0.25},"ease":"out-back"})"},
    {"kv-from-left", "From the left", "clip-move-slide",
     R"({"kind":"move","from":{"alpha":0,"dx":-0.3},"ease":"out-quart"})"},
    {"kv-from-right", "From the right", "clip-move-slide",
     R"({"kind":"move","from":{"alpha":0,"dx":0.3},"ease":"out-quart"})"},
    {"kv-grow", "Grow", "clip-move-zoom", R"({"kind":"move","from":{"alpha":0,"scale":0.4},"ease":"out-back"})"},
    {"kv-shrink-in", "Shrink in", "clip-move-zoom",
     R"({"kind":"move","from":{"alpha":0,"scale":1.8},"ease":"out-expo"})"},
    {"kv-twist", "Twist in", "clip-move-rotate",
     R"({"kind":"move","from":{"alpha":0,"rotate":-90,"scale":0.6},"ease":"out-cubic"})"},
    {"kv-focus", "Focus in", "clip-move-blur", R"({"kind":"move","from":{"alpha":0,"blur":1},"ease":"out-quad"})"},
    {"kv-bounce", "Bounce in", "clip-move-bounce", R"({"kind":"move","from":{"dy":-0.4},"ease":"out-bounce"})"},
    {"kv-elastic", "Elastic pop", "clip-move-bounce",
     R"({"kind":"move","from":{"alpha":0,"scale":0.2},"ease":"out-elastic"})"},
    {"kv-squash", "Squash", "clip-move-zoom",
     R"({"kind":"move","from":{"sx":1.6,"sy":0.3,"alpha":0},"ease":"out-back"})"},
    {"kv-fade", "Soft fade", "clip-move-fade", R"({"kind":"move","from":{"alpha":0},"ease":"linear"})"},
    {"kv-wobble", "Wobble", "clip-combo-fun",
     R"({"kind":"combo","loops":true,"waves":[{"ch":"rotate","amp":6,"freq":2}]})"},
    {"kv-heartbeat", "Heartbeat", "clip-combo-fun",
     R"({"kind":"combo","loops":true,"waves":[{"ch":"scale","amp":0.08,"freq":2}]})"},
    {"kv-hover", "Hover", "clip-combo-fun",
     R"({"kind":"combo","loops":true,"waves":[{"ch":"dy","amp":0.03,"freq":1}]})"},
    {"kv-swing", "Swing", "clip-combo-fun",
     R"({"kind":"combo","loops":true,"waves":[{"ch":"rotate","amp":10,"freq":1},{"ch":"dx","amp":0.02,"freq":1}]})"},
    {"kv-flash", "Flash", "clip-combo-light",
     R"({"kind":"combo","keys":{"alpha":[[0,1],[0.5,0.3,"in-out-cubic"],[1,1]]}})"},
};

// Builds the full template as JSON text and has object() turn it into a json::Object. Everything
// that is the same for all captions, such as the font family, size, line height and page timing,
// lives in the format string; a change there reaches every row of CAPTIONS.
json::Object caption_template(const Caption& c) {
    // The comma belongs to the optional piece, so it vanishes with it. "cap-minimal" has no extra
    // keys and gets "fill":"#E5E5E5" followed directly by the closing brace; a fixed comma in the
    // format string would leave a dangling one, which is not valid JSON.
    const std::string extra = c.extra_text[0] != '\0' ? fmt::format(",{}", c.extra_text) : std::string();
    // Here the comma trails, because the key is inserted before "text", which always follows. For
    // "one-word" the piece is "group":"trending" and a comma; for a row without a group it is
    // empty and "text" comes straight after "name".
    const std::string group = c.group[0] != '\0' ? fmt::format(R"("group":"{}",)", c.group) : std::string();
    // A page of one word is held only briefly: the next word takes its place as it is said.
    const int min_page = c.words == 1 ? 300 : 800;
    // The placeholders are numbered because they are not used in argument order and {6}, the
    // height, is used twice. A new argument should go at the end of the list, since one put in the
    // middle shifts every later number and fills the wrong keys. Doubled braces are literal JSON
    // braces, single ones are placeholders. The format string is several raw strings joined by the
    // compiler, so the braces have to balance over all of them together.
    return object(fmt::format(
        R"({{"template":{{"id":"{0}","name":"{1}",{7}"text":{{"fontFamily":"Montserrat","fontWeight":{8},"sizeVmin":7,)"
        R"("lineHeight":1.15,"fill":"{2}"{3}}},)"
        R"("layout":{{"splitters":[{{"type":"maxWords","limit":{9}}}],"maxLines":{10},"minPageMs":{11},)"
        R"("maxPageMs":5000,"holdAfterMs":150,"bridgeGapsUnderMs":300,"punctuation":"keep"}},{4},"animation":{5},)"
        R"("position":{{"perAspect":{{"16:9":{{"yPct":{6},"maxWidthPct":80}},"9:16":{{"yPct":{6},"maxWidthPct":90}}}}}}}}}})",
        c.id, c.name, c.fill, extra, c.highlight, c.animation, c.y, group, c.weight, c.words, c.lines, min_page));
}

// Joins one to three elements into a JSON array and wraps them in a scene. The main line is the
// fixed middle element: the bar before it brings its own trailing comma and the second line after
// it its own leading comma, so the list is valid with either, both or neither. The scene lasts 5,
// and each element ends at 5 to match; a new length has to be changed in all of those places.
json::Object template_scene(const Template& t) {
    std::string elements;
    // The bar is listed ahead of the words. For "tpl-chapter", with y at 0.5, it is placed at
    // 0.53, between the main line at 0.5 and the second line at 0.6. Its width and height are
    // fixed and do not follow the length of the text.
    if (t.bar[0] != '\0') {
        elements += fmt::format(
            R"({{"type":"shape","id":"bar","shape":"rect","paint":{{"kind":"solid","color":"{}"}},"opacity":0.9,)"
            R"("radius":12,"start":0,"end":5,"width":0.6,"height":0.22,)"
            R"("placement":{{"x":0.5,"y":{},"scale":1,"rotation":0}}}},)",
            t.bar, t.y + 0.03);
    }
    // Carries no comma on either side, as it is the one element that is always there. fmt writes a
    // double with a point as the decimal mark whatever the locale is, so y stays a valid JSON
    // number.
    elements +=
        fmt::format(R"({{"type":"text","id":"head","text":"{}","start":0,"end":5,)"
                    R"("placement":{{"x":0.5,"y":{},"scale":1,"rotation":0,"boxWidth":0.8}},)"
                    R"("typography":{{"fontFamily":"Montserrat","fontSize":120,"fontWeight":900,"align":"center"}},)"
                    R"("look":{{"fill":{{"kind":"solid","color":"{}"}},"opacity":1,"strokes":[],)"
                    R"("shadows":[{{"color":"#000000","x":0,"y":6,"blur":18,"opacity":0.45}}],"glows":[]}}}})",
                    t.head, t.y, t.colour);
    // Starts at 0.3, a little after the main line, and ends together with it. An empty text skips
    // the whole element instead of leaving a blank one in the scene.
    if (t.sub[0] != '\0') {
        elements += fmt::format(
            R"(,{{"type":"text","id":"sub","text":"{}","start":0.3,"end":5,)"
            R"("placement":{{"x":0.5,"y":{},"scale":1,"rotation":0,"boxWidth":0.7}},)"
            R"("typography":{{"fontFamily":"Montserrat","fontSize":56,"fontWeight":500,"align":"center"}},)"
            R"("look":{{"fill":{{"kind":"solid","color":"{}"}},"opacity":1,"strokes":[],"shadows":[],"glows":[]}}}})",
            t.sub, t.y + 0.1, t.colour);
    }
    // The category is passed twice, as "category" and as the one tag, and so is the name: the
    // description is just the name with a full stop, such as "Headline.". The elements are already
    // finished JSON, and their single braces are safe from fmt because they arrive as an argument.
    return object(fmt::format(
        R"({{"template":{{"id":"{}","category":"{}","name":"{}","tags":["{}"],"description":"{}.","preview":"dark",)"
        R"("scene":{{"duration":5,"elements":[{}]}}}}}})",
        t.id, t.category, t.name, t.category, t.name, elements));
}

}  // namespace

// Appends to out and never clears it, so a second call on the same vector would add every item
// again. The templates come first, then the caption animations, each in table order.
void add_captions(std::vector<Item>& out) {
    for (const Caption& c : CAPTIONS) {
        // An item always needs a shelf, so a row without a group is filed under "basic" here,
        // although its template JSON has no "group" key at all.
        out.push_back({"caption", c.id, c.name, c.group[0] != '\0' ? c.group : "basic", caption_template(c),
                       std::nullopt, std::nullopt});
    }
    // The three names bind by position to the inner arrays: slot, implementation, display name.
    // Swapping two columns in the table would still compile, as all are plain strings.
    for (const auto& [slot, impl, name] : CAPTION_ANIMS) {
        // The slot has to be part of the id because an implementation can serve more than one:
        // "fade" occurs as an entrance and as an exit, giving "in-fade" and "out-fade".
        const std::string id = fmt::format("{}-{}", slot, impl);
        // The slot is wrapped in a string_view so that the characters are compared. Two plain char
        // pointers would be compared by address, which says nothing reliable about the text. Loops
        // get 1.0, entrances and exits 0.4.
        const double duration = std::string_view(slot) == "loop" ? 1.0 : 0.4;
        json::Object def{{"id", id},
                         {"type", slot},
                         {"impl", impl},
                         {"name", name},
                         {"status", "implemented"},
                         {"duration", duration},
                         {"params", json::Object{}}};
        // The definition keeps the short id, while the item gets the prefixed one, for example
        // "in-pop" inside and "anim:caption:in-pop" outside. The prefix matters because the text
        // motions reuse some of the same short ids, "in-pop" and "out-fade" among them.
        out.push_back({"animation", fmt::format("anim:caption:{}", id), name, "caption",
                       json::Object{{"definition", std::move(def)}}, std::nullopt, std::nullopt});
    }
}

// Appends the looks as "text" items and then the scenes as "template" items. A look is parsed
// straight from its table string, whereas a scene is first assembled by template_scene.
void add_text(std::vector<Item>& out) {
    for (const Look& l : LOOKS) {
        out.push_back({"text", l.id, l.name, l.category,
                       json::Object{{"kind", l.kind}, {"look", object(l.look)}, {"family", l.name}}, std::nullopt,
                       std::nullopt});
    }
    for (const Template& t : TEMPLATES) {
        out.push_back({"template", t.id, t.name, t.category, template_scene(t), std::nullopt, std::nullopt});
    }
}

// Appends the text motions and then the clip animations. Both are items of the kind "animation",
// like the caption ones, and are told apart by the id prefix and by the key their data sits under:
// "motion" here, "recipe" for clips, "definition" for captions.
void add_animations(std::vector<Item>& out) {
    for (const Motion& m : MOTIONS) {
        const std::string_view id(m.id);
        // Takes what stands before the first hyphen, so "in-slide-left" gives "in" and the later
        // hyphen does no harm. An id without a hyphen would become its own phase as a whole,
        // because find then returns npos and substr runs to the end.
        const std::string phase(id.substr(0, id.find('-')));
        // The body follows a fixed comma, which is why it can't be empty. The id inside the motion
        // is the short one, without the "anim:text:" prefix that the item gets below.
        json::Object motion = object(fmt::format(R"({{"id":"{}","phase":"{}","name":"{}","category":"{}",{}}})", m.id,
                                                 phase, m.name, m.category, m.body));
        out.push_back({"animation", fmt::format("anim:text:{}", m.id), m.name, "text",
                       json::Object{{"motion", std::move(motion)}}, std::nullopt, std::nullopt});
    }
    // The shelf comes from each row's group here, while every text motion goes on the one shelf
    // "text" and keeps its finer category inside the motion.
    for (const Clip& c : CLIPS) {
        out.push_back({"animation", fmt::format("anim:clip:{}", c.id), c.name, c.group,
                       json::Object{{"recipe", object(c.recipe)}}, std::nullopt, std::nullopt});
    }
}

}  // namespace kavro_starter::gen
