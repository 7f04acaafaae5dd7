// The text templates the program ships with, written as library items so that they pass the same reader as the
// content library's own: a scene on the 1920 × 1080 design canvas, each element with its time span and placement.
#include "kavro_text/registry.h"

#include <boost/json/parse.hpp>

#include <array>
#include <string_view>

namespace kavro_text::registry {

namespace {

// Turns a fixed table of JSON scenes into template entries, once per run of the program. Each row
// pairs an id and a name with a JSON text; read_builtins parses that text and hands the three to
// template_entry_of, which decides whether the row becomes an entry. builtin_templates makes this
// pass on its first call and returns the same vector from then on. A row that fails to parse or is
// refused is skipped while the rest go on, so a slip in the JSON shows up as a template missing
// from the list.
struct Builtin {
    // Must equal the id inside the definition, because template_entry_of compares the two and
    // returns nothing when they differ. Renaming a template therefore means changing both: a row
    // "tpl-intro-welcome" whose JSON said "tpl-welcome" would give no entry.
    std::string_view id;
    // A fallback that template_entry_of takes when the definition gives no name of its own. To
    // change the name shown, edit the one in the JSON too, since that one wins.
    std::string_view name;
    // A view of a raw string literal, which lasts as long as the program. The JSON must not
    // contain a closing parenthesis followed directly by a double quote, as that pair ends the
    // literal. It is parsed with default options, so comments and trailing commas are syntax
    // errors. The category must be an id of TEMPLATE_CATEGORIES and a scene must be present, or
    // the row gives no entry.
    std::string_view definition;
};

// Each definition is {"template": {...}} with the item's id repeated, as library items carry it.
constexpr std::array<Builtin, 6> BUILTINS{{
    {"tpl-big-title", "Big title", R"({"template":{"id":"tpl-big-title","category":"title","name":"Big title",
      "tags":["title","headline"],"description":"A bold headline with a line under it.","preview":"dark",
      "scene":{"duration":4,"elements":[
        {"type":"text","id":"head","text":"Your big title","start":0,"end":4,
         "placement":{"x":0.5,"y":0.45,"scale":1,"rotation":0,"boxWidth":0.8},
         "typography":{"fontFamily":"Montserrat","fontSize":150,"fontWeight":900,"align":"center","lineHeight":1.05},
         "look":{"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],
                 "shadows":[{"color":"#000000","x":0,"y":6,"blur":18,"opacity":0.5}],"glows":[]}},
        {"type":"text","id":"sub","text":"A line to say more","start":0.4,"end":4,
         "placement":{"x":0.5,"y":0.62,"scale":1,"rotation":0,"boxWidth":0.7},
         "typography":{"fontFamily":"Montserrat","fontSize":64,"fontWeight":500,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#e6e6e6"},"opacity":1,"strokes":[],"shadows":[],"glows":[]}}]}}})"},
    {"tpl-lower-third", "Name and role", R"({"template":{"id":"tpl-lower-third","category":"lower-third",
      "name":"Name and role","tags":["name","interview"],"description":"A name over a bar at the lower left.",
      "scene":{"duration":5,"elements":[
        {"type":"shape","id":"bar","shape":"rect","paint":{"kind":"solid","color":"#1f6feb"},"opacity":0.92,
         "radius":12,"start":0,"end":5,"width":0.36,"height":0.15,
         "placement":{"x":0.24,"y":0.8,"scale":1,"rotation":0}},
        {"type":"text","id":"name","text":"Alex Morgan","start":0.2,"end":5,
         "placement":{"x":0.24,"y":0.77,"scale":1,"rotation":0,"boxWidth":0.34},
         "typography":{"fontFamily":"Montserrat","fontSize":64,"fontWeight":800,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[],"glows":[]}},
        {"type":"text","id":"role","text":"Host","start":0.4,"end":5,
         "placement":{"x":0.24,"y":0.84,"scale":1,"rotation":0,"boxWidth":0.34},
         "typography":{"fontFamily":"Montserrat","fontSize":40,"fontWeight":500,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#dbe7ff"},"opacity":1,"strokes":[],"shadows":[],"glows":[]}}]}}})"},
    {"tpl-intro-welcome", "Welcome", R"({"template":{"id":"tpl-intro-welcome","category":"intro","name":"Welcome",
      "tags":["intro","opening"],"description":"A greeting to open the video.","preview":"dark",
      "scene":{"duration":3,"elements":[
        {"type":"text","id":"hello","text":"Welcome","start":0,"end":3,
         "placement":{"x":0.5,"y":0.44,"scale":1,"rotation":0,"boxWidth":0.8},
         "typography":{"fontFamily":"Montserrat","fontSize":170,"fontWeight":900,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#ffd166"},"opacity":1,"strokes":[],
                 "shadows":[{"color":"#000000","x":0,"y":6,"blur":20,"opacity":0.55}],"glows":[]}},
        {"type":"shape","id":"rule","shape":"rect","paint":{"kind":"solid","color":"#ffffff"},"opacity":1,
         "radius":4,"start":0.3,"end":3,"width":0.22,"height":0.008,
         "placement":{"x":0.5,"y":0.56,"scale":1,"rotation":0}},
        {"type":"text","id":"to","text":"to my video","start":0.5,"end":3,
         "placement":{"x":0.5,"y":0.64,"scale":1,"rotation":0,"boxWidth":0.6},
         "typography":{"fontFamily":"Montserrat","fontSize":60,"fontWeight":500,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[],"glows":[]}}]}}})"},
    {"tpl-intro-chapter", "Chapter one", R"({"template":{"id":"tpl-intro-chapter","category":"intro",
      "name":"Chapter one","tags":["intro","chapter"],"description":"A chapter card in a dark box.",
      "scene":{"duration":3,"elements":[
        {"type":"text","id":"chapter","text":"Chapter one","start":0,"end":3,
         "placement":{"x":0.5,"y":0.5,"scale":1,"rotation":0,"boxWidth":0.7},
         "typography":{"fontFamily":"Montserrat","fontSize":120,"fontWeight":800,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[],"glows":[],
                 "background":{"paint":{"kind":"solid","color":"#141418"},"opacity":1,"radius":24,"padX":40,"padY":24,"mode":"box"}}}]}}})"},
    {"tpl-ending-thanks", "Thanks for watching", R"({"template":{"id":"tpl-ending-thanks","category":"ending",
      "name":"Thanks for watching","tags":["ending","outro"],"description":"A thank-you to close the video.",
      "preview":"dark","scene":{"duration":4,"elements":[
        {"type":"text","id":"thanks","text":"Thanks for watching","start":0,"end":4,
         "placement":{"x":0.5,"y":0.45,"scale":1,"rotation":0,"boxWidth":0.8},
         "typography":{"fontFamily":"Montserrat","fontSize":130,"fontWeight":900,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[{"color":"#000000","width":8}],
                 "shadows":[],"glows":[]}},
        {"type":"text","id":"later","text":"See you next time","start":0.6,"end":4,
         "placement":{"x":0.5,"y":0.63,"scale":1,"rotation":0,"boxWidth":0.6},
         "typography":{"fontFamily":"Montserrat","fontSize":60,"fontWeight":500,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#e6e6e6"},"opacity":1,"strokes":[],"shadows":[],"glows":[]}}]}}})"},
    {"tpl-ending-follow", "Follow for more", R"({"template":{"id":"tpl-ending-follow","category":"ending",
      "name":"Follow for more","tags":["ending","follow"],"description":"A call to follow on a bright button.",
      "scene":{"duration":3,"elements":[
        {"type":"shape","id":"button","shape":"rect","paint":{"kind":"solid","color":"#e5484d"},"opacity":1,
         "radius":60,"start":0,"end":3,"width":0.42,"height":0.16,
         "placement":{"x":0.5,"y":0.5,"scale":1,"rotation":0}},
        {"type":"text","id":"follow","text":"Follow for more","start":0.2,"end":3,
         "placement":{"x":0.5,"y":0.5,"scale":1,"rotation":0,"boxWidth":0.4},
         "typography":{"fontFamily":"Montserrat","fontSize":80,"fontWeight":800,"align":"center"},
         "look":{"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[],"glows":[]}}]}}})"},
}};

// Entries come out in table order, so moving a row moves its template in the list. The result can
// be shorter than the table, so code that needs one of these templates should look for its id and
// not count on a position.
std::vector<TemplateEntry> read_builtins() {
    std::vector<TemplateEntry> out;
    for (const auto& b : BUILTINS) {
        // With an error code passed in, a syntax error is reported here and not thrown, so one bad
        // row cannot cost the others.
        boost::system::error_code ec;
        // This tree lives for one turn of the loop. The reader works with views and pointers into
        // it, which is why the entry it returns holds strings and a scene of its own.
        const auto definition = boost::json::parse(b.definition, ec);
        // After a failed parse the value is a JSON null, which holds nothing to read.
        if (ec) continue;
        // The definition passes the same checks as a library item here: matching id, known
        // category, scene present. The tags and texts are also cut to the same limits.
        if (auto entry = template_entry_of(b.id, b.name, definition)) out.push_back(std::move(*entry));
    }
    return out;
}

}  // namespace

// The reference stays valid until the program ends and the vector is const, so callers may keep
// pointers to its entries, such as those filter_templates returns.
const std::vector<TemplateEntry>& builtin_templates() {
    // The language runs this initialiser once, on the first call, and makes other threads that
    // arrive meanwhile wait for it. If it throws, nothing is stored and the next call tries again.
    static const std::vector<TemplateEntry> shipped = read_builtins();
    return shipped;
}

}  // namespace kavro_text::registry
