// The assistant's captions tool over a small world: what it refuses, how names are matched, how the arguments
// fold into the project's caption settings, and the one undoable change it makes.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <set>
#include "chat_fixture.h"

#include "kavro_ai/tools.h"
#include "kavro_editor/chat/agent_captions.h"
#include "kavro_editor/chat/agent_tools.h"
#include "kavro_editor/editor/captions/shelves.h"
#include "support/text_world.h"

namespace {

using namespace chat_fixture;
namespace bj = boost::json;
namespace jv = kavro_core::json;
namespace at = kavro_editor::chat::agent_tools;
namespace capt = kavro_editor::chat::agent_captions;

// A template item's data: `highlight` "none" or "fill".
bj::value template_data(std::string_view id, std::string_view name, std::string_view highlight) {
    // The text is a format string, so each doubled brace comes out as one literal brace and only
    // the three single pairs take `id`, `name` and `highlight`. An unpaired brace added to the
    // JSON makes the formatting fail. The stroke colour #112233 is one that a later test looks for
    // in the stored captions, so the two must change together.
    return bj::parse(fmt::format(
        R"({{"template":{{"id":"{}","name":"{}","text":{{"fontFamily":"DejaVu Sans","fontWeight":400,)"
        R"("sizeVmin":6,"lineHeight":1.2,"fill":"#FFFFFF","stroke":{{"color":"#112233","widthEm":0.1}}}},)"
        R"("layout":{{"splitters":[{{"type":"maxWords","limit":2}}],"maxLines":1,"minPageMs":300,"maxPageMs":5000,)"
        R"("holdAfterMs":0,"bridgeGapsUnderMs":300,"punctuation":"keep"}},"highlight":{{"mode":"{}"}},)"
        R"("position":{{"perAspect":{{"16:9":{{"yPct":80,"maxWidthPct":80}},"9:16":{{"yPct":80,"maxWidthPct":90}}}}}}}}}})",
        id, name, highlight));
}

// Installs a world of three templates and two entrance animations for the life of the value.
struct SmallWorld {
    SmallWorld() {
        // The library is given the addresses of these values, so they are static: they outlive
        // every SmallWorld and anything still sharing the world it installed.
        static const bj::value bold = template_data("bold-pop", "Bold Pop", "none");
        static const bj::value karaoke = template_data("karaoke-fill", "Karaoke Fill", "fill");
        static const bj::value box = template_data("box-highlight", "Box Highlight", "fill");
        static const bj::value pop = bj::parse(
            R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"Pop Up","status":"implemented","duration":0.5,"params":{}}})");
        static const bj::value fade = bj::parse(
            R"({"definition":{"id":"in-fade","type":"in","impl":"fade","name":"Soft Fade","status":"implemented","duration":0.5,"params":{}}})");
        kavro_text::live::TextWorld world{kavro_text::test::dejavu_book()};
        // Some entries carry a shorter name than the data they point to: the entry "Karaoke" holds
        // "Karaoke Fill" and the entry "Pop" holds "Pop Up". The tests rely on the difference to
        // show that the tool matches and reports the name inside the data, not the entry's.
        world.captions = std::make_shared<const kavro_text::captions::templates::CaptionLibrary>(
            kavro_text::captions::templates::CaptionLibrary::of(
                {{"caption", "Bold Pop", "builtin", &bold, "bold-pop"},
                 {"caption", "Karaoke", "builtin", &karaoke, "karaoke-fill"},
                 {"caption", "Box", "builtin", &box, "box-highlight"},
                 {"animation", "Pop", "builtin", &pop, "anim:caption:in-pop"},
                 {"animation", "Fade", "builtin", &fade, "anim:caption:in-fade"}}));
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(std::move(world)));
    }
    // The installed world is shared by the whole process, so it is taken away again here;
    // otherwise a later test that expects no library would find this one. Two of these values must
    // not overlap, because the first to go clears the world for both.
    ~SmallWorld() { kavro_text::live::set_world(nullptr); }
    // A copy would clear the shared world when it was destroyed, while the original still counted
    // on it.
    SmallWorld(const SmallWorld&) = delete;
    SmallWorld& operator=(const SmallWorld&) = delete;
};

// The chat's project held in memory; an edit replaces its captions.
class CaptionWorld final : public at::ChatWorld {
  public:
    explicit CaptionWorld(kavro_core::model::Project p) : project_(std::move(p)) {}
    std::optional<at::ChatRecord> chat() override {
        at::ChatRecord r;
        r.id = "chat-captions1";
        r.project_id = std::string(Host::PROJECT);
        return r;
    }
    std::optional<at::Project> project() override { return project_; }
    std::optional<std::string> project_name() override { return "Spice market"; }
    std::optional<bool> voice_saved() override { return true; }
    std::string_view busy() override { return "none"; }
    bool own_project() override { return false; }
    // The label is noted before anything else, so `labels` counts the calls to edit and not only
    // those that changed something. The track change is ignored, and a captions edit that holds no
    // Set leaves the project as it was. Items are returned on every path, so the tool never sees a
    // failed edit here.
    std::optional<at::Items> edit(std::string_view label, const at::TrackChange&, at::CaptionsEdit captions) override {
        labels.emplace_back(label);
        if (const auto* set = std::get_if<at::CaptionsEdit::Set>(&captions.what)) {
            jv::set(project_.options.extra, "captions", set->value);
        }
        return project_.items;
    }
    void mark_undone(std::size_t, bool) override {}
    void changed(const std::vector<std::uint32_t>&) override {}

    // A project without the key gives nullopt, which is different from a key that holds null.
    // stored() relies on this to print "(none)" only when no captions were ever written.
    std::optional<jv::Value> captions() const {
        if (!project_.options.extra.may_hold("captions")) return std::nullopt;
        const auto* c = project_.options.extra.get().if_contains("captions");
        return c != nullptr ? std::optional<jv::Value>(*c) : std::nullopt;
    }
    kavro_core::model::Project project_;
    std::vector<std::string> labels;
};

// Each test starts from a newly opened project with no recorded changes. The host lasts for the
// whole test, while fresh() replaces the project in memory, so one test can run many cases without
// one case seeing the captions of the one before.
struct CaptionsTool : ::testing::Test {
    Host host;
    std::unique_ptr<CaptionWorld> world;
    kavro_ai::turn::TurnCtx turn;
    kavro_ai::changes::TurnChanges changes;

    void SetUp() override { fresh(); }
    // Edits made through CaptionWorld stay in memory, so opening the stored project again drops
    // them. The labels go with the old world, and `changes` is emptied to match. Pointers and
    // references into the former world are dead after this call.
    void fresh(std::optional<std::string_view> captions = std::nullopt) {
        auto opened = host.store->open(Host::PROJECT);
        ASSERT_TRUE(opened.has_value());
        world = std::make_unique<CaptionWorld>(opened->take_project());
        if (captions) jv::set(world->project_.options.extra, "captions", bj::parse(*captions));
        // The recorded changes are kept under this id, which is why the tests look up
        // `changes.replies` by "turn-1".
        turn.turn_id = "turn-1";
        changes = {};
    }
    // The tools object lives for one call only. What has to carry over from one call to the next
    // is in `world`, `turn` and `changes`, which the fixture owns and the tests inspect
    // afterwards.
    at::ToolOutcome call(std::string_view args) {
        at::ChatTools tools(*world, turn, changes);
        return tools.call("set_captions", bj::parse(args));
    }
    std::string stored() const {
        const auto c = world->captions();
        return c ? bj::serialize(*c) : "(none)";
    }
};

// The "error" entry is read only for a failed outcome. A success gives "(done)", so a call that
// was wrongly accepted shows up as a plain text mismatch instead of an exception from a missing
// key.
std::string message_of(const at::ToolOutcome& o) {
    return o.ok ? "(done)" : std::string(o.data.at("error").as_string());
}

TEST(CaptionNames, NormalisedScoredAndClose) {
    // Case, punctuation, hyphens and runs of spaces don't count in a name: both spellings become
    // "bold pop". A letter outside ASCII is lost rather than replaced by its base letter, so
    // "Café" turns into "caf".
    EXPECT_EQ(capt::norm("bold-pop"), "bold pop");
    EXPECT_EQ(capt::norm("  Bold  Pop! "), "bold pop");
    EXPECT_EQ(capt::norm("Caf\u00e9 neon"), "caf neon");
    // The score counts the asked words that the name matches, and part of a word is enough:
    // "karaoke" and "fil" both match "Karaoke Fill", which makes 2.
    EXPECT_EQ(capt::score("karaoke fil", "Karaoke Fill"), 2u);
    EXPECT_EQ(capt::score("karaoke fil", "Box Highlight"), 0u);
    EXPECT_EQ(capt::score("a b c", "!!!"), 3u) << "an empty name matches every word";
    const std::vector<std::string> names{"Box Highlight", "Karaoke Fill", "Karaoke", "One Word"};
    // Names that score zero are dropped, so "Box Highlight" and "One Word" are not offered.
    // "Karaoke" stays because one of the two asked words matches it.
    EXPECT_EQ(capt::close("karaoke fill", names), (std::vector<std::string>{"Karaoke Fill", "Karaoke"}));
    EXPECT_TRUE(capt::close("zzz", names).empty());
    std::vector<std::string> many(12, "Pop");
    // Suggestions stop at eight, and equal names are not merged: twelve times "Pop" comes back as
    // eight.
    EXPECT_EQ(capt::close("pop", many).size(), 8u);
}

TEST_F(CaptionsTool, RefusesWhatItCannotDoAndChangesNothing) {
    // No library is installed in this test, so even "bold-pop" is refused and the offered six are
    // a built-in list. A null argument counts as not given and an unknown key is ignored, so the
    // second row gets the same answer as the empty object. A colour needs all six digits: "#12345"
    // has five. The texts are compared whole, so any change of wording in the tool has to be made
    // here too.
    const std::pair<const char*, std::string> table[] = {
        {"{}",
         "Say what to change: on, template, size, position, text_color, highlight_color, reset_style, font or a Basic "
         "option."},
        {R"({"on": null, "other": 1})",
         "Say what to change: on, template, size, position, text_color, "
         "highlight_color, reset_style, font or a Basic option."},
        {R"({"font": "Montserrat"})",
         "Montserrat is not a bundled caption font: system or montserrat, poppins, "
         "archivo-black, inter, bebas-neue, plus-jakarta-sans, outfit, syne, oswald, "
         "staatliches, orbitron, bangers, luckiest-guy, cherry-bomb-one, sour-gummy, "
         "permanent-marker, gaegu, playfair-display, cinzel, dm-serif-text, "
         "libre-baskerville, tinos, arimo, public-sans, noto-sans, jetbrains-mono, "
         "courier-prime, noto-nastaliq-urdu, noto-naskh-arabic."},
        {R"({"glow_color": "red"})", "glow_color is a colour like #RRGGBB."},
        {R"({"size": "big"})", "size is a number."},
        {R"({"text_color": "#12345"})", "text_color is a colour like #RRGGBB."},
        {R"({"on": "yes"})", "on is true or false."},
        {R"({"template": "bold-pop"})",
         "bold-pop is not a caption style. The first six: bold-pop, tiktok-green, karaoke-fill, box-highlight, "
         "one-word, classic-subtitle; or any style the editor's Captions \u203a Templates shows, by its name."},
        {R"({"in_animation": "in-pop"})", "in-pop is not a in animation. Use a name from the list, or none."},
    };
    // The project is not renewed between rows, so a refusal that wrote something would fail its
    // own row and the later ones.
    for (const auto& [args, want] : table) {
        SCOPED_TRACE(args);
        EXPECT_EQ(message_of(call(args)), want);
        EXPECT_EQ(stored(), "(none)");
    }
    // An empty list shows that edit() was never called, which the stored captions alone could not
    // tell from an edit that wrote nothing.
    EXPECT_TRUE(world->labels.empty());
    EXPECT_TRUE(changes.replies.empty());

    // Before the text world exists, a size alone still works over the plain template.
    const auto sized = call(R"({"size": 1.5})");
    ASSERT_TRUE(sized.ok) << sized.summary;
    // Settings that don't exist yet begin as switched off with the template "bold-pop", and the
    // size is laid over them. A size alone does not switch the captions on.
    EXPECT_EQ(world->captions(), jv::Value(bj::parse(R"({"on":false,"template":"bold-pop","size":1.5})")));
}

// The styles a refusal offers are the library's own: each one offered is taken.
TEST_F(CaptionsTool, EveryStyleARefusalOffersIsOneItTakes) {
    const SmallWorld small;
    // This id is in the built-in list offered without a library but is not one of the three
    // templates here, so the refusal has to draw its list from the installed library.
    const std::string message = message_of(call(R"({"template": "tiktok-green"})"));
    const auto from = message.find("The first six: ");
    ASSERT_NE(from, std::string::npos) << message;
    const auto to = message.find(';', from);
    // 15 is the length of "The first six: ", so the list runs from just after that phrase up to
    // the semicolon.
    std::string list = message.substr(from + 15, to - from - 15);
    std::vector<std::string> offered;
    // The last name has no comma after it, so its end falls back to the length of the list. For
    // "Bold Pop, Karaoke Fill, Box Highlight", 37 characters long, `at` goes 0, 10, 24 and then
    // 39, which ends the loop.
    for (std::size_t at = 0; at <= list.size();) {
        const auto comma = std::min(list.find(", ", at), list.size());
        offered.push_back(list.substr(at, comma - at));
        at = comma + 2;
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"Bold Pop", "Karaoke Fill", "Box Highlight"}));
    for (const auto& name : offered) {
        SCOPED_TRACE(name);
        const auto taken = call(bj::serialize(bj::object{{"template", name}}));
        EXPECT_TRUE(taken.ok) << taken.summary;
    }
}

// Over the starter library a fresh install has, every style and group the tool's description names is there: each
// style is taken, each group is a shelf with templates of its own, and a refusal offers the description's six.
TEST_F(CaptionsTool, EveryStyleTheDescriptionNamesIsInTheStarterLibrary) {
    kavro_text::live::set_world(support::starter_world());
    const auto spec = std::find_if(kavro_ai::tools::SPECS->begin(), kavro_ai::tools::SPECS->end(),
                                   [](const bj::value& v) { return v.at("name") == "set_captions"; });
    ASSERT_NE(spec, kavro_ai::tools::SPECS->end());
    const std::string description(spec->at("description").as_string());
    // The helper returns a value, and the ASSERT macros work only in functions that return void.
    // So a missing phrase is reported with EXPECT and gives an empty list, which the loops below
    // pass over.
    const auto between = [&](std::string_view from, std::string_view to) {
        const auto at = description.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at == std::string::npos) return std::vector<std::string>{};
        const std::string list = description.substr(at + from.size(), description.find(to, at) - at - from.size());
        std::vector<std::string> out;
        for (std::size_t i = 0; i <= list.size();) {
            const auto comma = std::min(list.find(", ", i), list.size());
            out.push_back(list.substr(i, comma - i));
            i = comma + 2;
        }
        return out;
    };
    const auto six = between("the first six are ", ";");
    EXPECT_EQ(six.size(), 6U);
    std::vector<std::string> taken_ids;
    for (const auto& id : six) {
        SCOPED_TRACE(id);
        // With the captions cleared each time, the template read back below can only come from
        // this call.
        fresh();
        const auto taken = call(bj::serialize(bj::object{{"template", id}}));
        ASSERT_TRUE(taken.ok) << message_of(taken);
        const auto kept = world->captions();
        ASSERT_TRUE(kept && kept->is_object());
        const std::string chosen(kept->get_object().at("template").as_string());
        // The settings keep the template's id, while the description may spell the style another
        // way. Looking the id up and comparing normalised names accepts both spellings but not a
        // different template.
        EXPECT_EQ(capt::norm(kavro_text::live::world()->captions->find(chosen)->name), capt::norm(id));
        taken_ids.push_back(chosen);
    }
    // Two names that led to the same template would each pass the loop above; the set drops
    // repeated ids, so its size would then fall short.
    EXPECT_EQ(std::set<std::string>(taken_ids.begin(), taken_ids.end()).size(), six.size()) << "six looks, not one";

    // The refusal names the same six, in the description's order, by the names the editor shows.
    fresh();
    const std::string refused = message_of(call(R"({"template": "no such style"})"));
    const auto from = refused.find("The first six: ");
    ASSERT_NE(from, std::string::npos) << refused;
    std::string offered = refused.substr(from + 15, refused.find(';', from) - from - 15);
    std::string wanted;
    for (const auto& id : six) wanted += (wanted.empty() ? "" : ", ") + id;
    // Normalising removes the commas as well as case and hyphens, so the two lists are compared as
    // one run of words, order included.
    EXPECT_EQ(capt::norm(offered), capt::norm(wanted)) << refused;

    // Each group the description names is a shelf of the Captions tab with templates on it.
    const auto& all = kavro_text::live::world()->captions->templates();
    const auto shelves = kavro_editor::editor::captions::shelves::template_shelves(false);
    for (const auto& group : between("the library's groups are ", " \u2014")) {
        SCOPED_TRACE(group);
        const auto shelf =
            std::find_if(shelves.begin(), shelves.end(), [&](const auto& s) { return s.title == group; });
        ASSERT_NE(shelf, shelves.end());
        EXPECT_FALSE(kavro_editor::editor::captions::shelves::on_shelf(all, shelf->id).empty());
    }
    // No SmallWorld owns the starter world, so it is cleared by hand.
    kavro_text::live::set_world(nullptr);
}

TEST_F(CaptionsTool, NamesResolveToTheLibrarysTemplatesAndAnimations) {
    const SmallWorld small;
    // A close name is only suggested, never taken: both words match "Karaoke Fill", yet the call
    // is refused because the normalised names are not equal.
    const auto missing = call(R"({"template": "karaoke fil"})");
    EXPECT_EQ(message_of(missing),
              "karaoke fil is not a caption style. Close names: Karaoke Fill. The first six: Bold Pop, Karaoke Fill, "
              "Box Highlight; or any style the editor's Captions \u203a Templates shows, by its name.");
    // A template that isn't text is quoted in the refusal like a name. rfind from position 0 tests
    // only how the message begins, so this also shows that no close names come before the six.
    EXPECT_EQ(message_of(call(R"({"template": 5})")).rfind("5 is not a caption style. The first six", 0), 0u);
    EXPECT_EQ(message_of(call(R"({"in_animation": "Pop"})")),
              "Pop is not a in animation. Close names: Pop Up. Use a name from the list, or none.");
    // The word "none" is matched exactly, unlike names: with a capital it is looked up as an
    // animation and not found.
    EXPECT_EQ(message_of(call(R"({"in_animation": "None"})")),
              "None is not a in animation. Use a name from the list, or none.");

    // "  KARAOKE fill!" normalises to "karaoke fill" and so equals the template's name. Choosing a
    // template also switches the captions on, and the three arguments together make one edit with
    // one label.
    const auto done = call(R"({"template": "  KARAOKE fill!", "in_animation": "soft fade", "out_animation": "none"})");
    ASSERT_TRUE(done.ok) << done.summary;
    EXPECT_EQ(done.summary, "Captions: On \u00b7 Karaoke Fill");
    EXPECT_EQ(bj::serialize(done.data), R"({"on":true,"template":"karaoke-fill","changed":true})");
    EXPECT_EQ(world->labels, (std::vector<std::string>{"AI \u00b7 Captions on \u00b7 Karaoke Fill"}));
    ASSERT_EQ(changes.replies.at("turn-1").size(), 1u) << "recorded for undoing the reply";
    EXPECT_TRUE(std::holds_alternative<kavro_ai::changes::Change::Captions>(changes.replies.at("turn-1")[0].what));
    // The animation is stored by the id in its definition, "in-fade", without the "anim:caption:"
    // that the library entry's id carries.
    EXPECT_NE(stored().find(R"("anim":{"in":"in-fade","out":"none"})"), std::string::npos) << stored();
}

TEST_F(CaptionsTool, ArgumentsFoldIntoTheSettings) {
    const SmallWorld small;
    struct Case {
        const char* before;  // the project's captions; empty: none
        const char* args;
        const char* stored;
    };
    // Out-of-range numbers are brought to the nearest limit: size 3 becomes 2 and position 2
    // becomes 5. A curve of 0 switches it off but still stores an amount of 30, and 12.5 rounds up
    // to 13. Another template drops the old size but keeps the font and the edits; naming the
    // current one keeps the size and switches the captions on. With reset_style the old text
    // colour goes and the new size stays, while the animation asked for in the same call is not
    // stored. The font "system" removes the key.
    const Case table[] = {
        {"", R"({"size": 3, "position": 2})", R"({"on":false,"template":"bold-pop","size":2,"y":5})"},
        {"", R"({"curve": 0})", R"({"on":false,"template":"bold-pop","style":{"curve":{"on":false,"amount":30}}})"},
        {"", R"({"curve": 12.5})", R"({"on":false,"template":"bold-pop","style":{"curve":{"on":true,"amount":13}}})"},
        {"", R"({"stroke_width": 12.5})", nullptr},  // checked below
        {R"({"on":true,"template":"bold-pop","size":1.2,"font":"inter","edits":[]})",
         R"({"template": "Box Highlight"})", R"({"on":true,"template":"box-highlight","font":"inter","edits":[]})"},
        {R"({"on":false,"template":"bold-pop","size":1.2})", R"({"template": "bold-pop"})",
         R"({"on":true,"template":"bold-pop","size":1.2})"},
        {R"({"on":true,"template":"bold-pop","size":1.2,"textColor":"#ff0000"})",
         R"({"reset_style": true, "size": 1.5, "in_animation": "in-pop"})",
         R"({"on":true,"template":"bold-pop","size":1.5})"},
        {R"({"on":true,"template":"bold-pop","font":"inter"})", R"({"font": "system"})",
         R"({"on":true,"template":"bold-pop"})"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.args);
        fresh(*c.before ? std::optional<std::string_view>(c.before) : std::nullopt);
        const auto done = call(c.args);
        ASSERT_TRUE(done.ok) << done.summary;
        if (c.stored) {
            EXPECT_EQ(world->captions(), jv::Value(bj::parse(c.stored))) << stored();
        }
    }
    // A stroke width alone switches the stroke on with the template's own colour.
    fresh();
    ASSERT_TRUE(call(R"({"stroke_width": 12.5})").ok);
    // 12.5 is rounded to 13 here too, and the colour is the one template_data gives every
    // template. Only these two parts are checked, so other stroke settings may change without
    // failing the test.
    EXPECT_NE(stored().find(R"("width":13)"), std::string::npos) << stored();
    EXPECT_NE(stored().find(R"("color":"#112233")"), std::string::npos) << stored();
}

// The step the change makes says what it changed, so that the undo list and the restore points tell changes apart.
TEST_F(CaptionsTool, TheStepsLabelSaysWhatTheChangeDid) {
    const SmallWorld small;
    struct Case {
        const char* before;  // the project's captions; empty: none
        const char* args;
        const char* label;
    };
    // A size counts as bigger or smaller against the one in force: 1.5 is bigger when none is
    // stored, and 0.8 is smaller after 1.5. A new template reads "Caption style" if the captions
    // were already on and "Captions on" if the call switched them on. A change made while they
    // stay off ends in "(off)".
    const Case table[] = {
        {R"({"on":true,"template":"bold-pop"})", R"({"size": 1.5})", "AI \u00b7 Captions bigger"},
        {R"({"on":true,"template":"bold-pop","size":1.5})", R"({"size": 0.8, "position": 20})",
         "AI \u00b7 Captions smaller \u00b7 Captions moved"},
        {R"({"on":true,"template":"bold-pop"})", R"({"template": "Box Highlight"})",
         "AI \u00b7 Caption style Box Highlight"},
        {R"({"on":true,"template":"bold-pop"})", R"({"text_color": "#ff0000"})", "AI \u00b7 Caption colours"},
        {R"({"on":true,"template":"bold-pop"})", R"({"on": false})", "AI \u00b7 Captions off"},
        {"", R"({"template": "Karaoke Fill"})", "AI \u00b7 Captions on \u00b7 Karaoke Fill"},
        {"", R"({"size": 1.5})", "AI \u00b7 Captions bigger (off)"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.args);
        fresh(*c.before ? std::optional<std::string_view>(c.before) : std::nullopt);
        const auto done = call(c.args);
        ASSERT_TRUE(done.ok) << done.summary;
        EXPECT_EQ(world->labels, (std::vector<std::string>{c.label}));
    }
}

TEST_F(CaptionsTool, NothingToChangeSaysSoAndWritesNothing) {
    const SmallWorld small;
    // Captions that don't exist already count as off. "yes" for `bold` or `reset_style` is
    // ignored, whereas the same word for `on` is refused with an error.
    const char* table[] = {R"({"on": false})", R"({"bold": "yes"})", R"({"reset_style": "yes"})"};
    for (const auto* args : table) {
        SCOPED_TRACE(args);
        const auto o = call(args);
        ASSERT_TRUE(o.ok) << o.summary;
        EXPECT_EQ(o.summary, "Captions: nothing to change");
        EXPECT_EQ(o.data.at("changed"), false);
        EXPECT_EQ(stored(), "(none)");
    }
    // A highlight colour on a template without a spoken-word colour is left out, and says so.
    const auto o = call(R"({"highlight_color": "#00ff00"})");
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.summary, "Captions: nothing to change");
    // With no captions stored the template in force is Bold Pop, whose highlight mode is "none".
    // Dropping the colour leaves nothing to write, so the note gives both facts and the call still
    // succeeds.
    EXPECT_EQ(o.data.at("note"),
              "Nothing to change: the captions already are like that. Bold Pop has no spoken-word colour, so the "
              "highlight colour was left out.");
    EXPECT_TRUE(world->labels.empty());
    EXPECT_TRUE(changes.replies.empty());
}

// A whole reply through the chat agent over a real editing session: its captions change is one step of the
// reply, and "undo this reply" takes the captions back to what they were.
TEST_F(CaptionsTool, AScriptedReplyChangesTheCaptionsAndIsUndoneWithIt) {
    const SmallWorld small;
    host.open_editor();
    host.hold_project_chat();
    const auto before = host.session->snapshot().captions;
    host.agent_.script = {
        ac::Step{ac::Step::Text{"Karaoke captions, a little bigger."}},
        ac::Step{ac::Step::Tool{"set_captions", bj::parse(R"({"template": "Karaoke Fill", "size": 1.5})")}}};
    ASSERT_TRUE(ac::send(host, "karaoke captions please"));
    ASSERT_TRUE(host.agent_.working);
    // The index has to be read before pump(), because `working` is empty once the reply has
    // finished.
    const std::size_t agent_index = host.agent_.working->agent_index;
    host.pump();
    ASSERT_FALSE(host.agent_.working);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(host.toasts.empty()) << host.toasts.front();

    // The reply is read back from the chat file and not from memory, so this also shows that the
    // outcome was saved.
    const auto back = kavro_core::chats::read_chat_file(host.held_->path);
    ASSERT_TRUE(back) << back.error();
    const auto& reply = back->tree.at("events").as_array()[agent_index].as_object();
    ASSERT_EQ(reply.at("tools").as_array().size(), 1u) << bj::serialize(reply);
    EXPECT_EQ(reply.at("tools").as_array()[0].at("ok"), true) << bj::serialize(reply);
    EXPECT_EQ(reply.at("edits"), 1);

    const auto after = host.session->snapshot().captions;
    ASSERT_TRUE(after.has_value());
    const auto text = jv::to_text(after->get());
    EXPECT_NE(text.find(R"("template":"karaoke-fill")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("on":true)"), std::string::npos) << text;
    ASSERT_TRUE(ac::undo_reply(host, agent_index));
    EXPECT_EQ(host.session->snapshot().captions, before) << "the captions are as before the reply";
    const auto saved = kavro_core::chats::read_chat_file(host.held_->path);
    EXPECT_EQ(saved->tree.at("events").as_array()[agent_index].at("undone"), true);
    // Undoing the reply is itself a step in the session, named after the user's message, so an
    // ordinary undo takes it back and the reply's captions return.
    EXPECT_EQ(host.session->undo(), "AI undo \u00b7 karaoke captions please");
    EXPECT_NE(host.session->snapshot().captions, before) << "undoing the undo brings the reply's captions back";
}

// With the project not open in the editor, the same reply changes the stored captions, and its undo puts them back.
TEST_F(CaptionsTool, AReplyChangesTheCaptionsOfAStoredProjectAndIsUndoneWithIt) {
    const SmallWorld small;
    host.hold_project_chat();
    // The project is opened anew on each call, so the text shows what is in the store at that
    // moment. A failed open gives "(unread)", which can't be mistaken for a project without
    // captions.
    const auto stored_captions = [&]() -> std::string {
        auto opened = host.store->open(Host::PROJECT);
        if (!opened) return "(unread)";
        const auto* c = opened->data().if_contains("options");
        c = c != nullptr && c->is_object() ? c->get_object().if_contains("captions") : nullptr;
        return c != nullptr ? jv::to_text(*c) : "(none)";
    };
    const std::string before = stored_captions();
    host.agent_.script = {
        ac::Step{ac::Step::Tool{"set_captions", bj::parse(R"({"template": "Karaoke Fill", "size": 1.5})")}}};
    ASSERT_TRUE(ac::send(host, "karaoke captions please"));
    const std::size_t agent_index = host.agent_.working->agent_index;
    host.pump();
    EXPECT_EQ(host.reply(agent_index).at("tools").as_array()[0].at("ok"), true)
        << bj::serialize(host.reply(agent_index));
    const std::string after = stored_captions();
    EXPECT_NE(after.find(R"("template":"karaoke-fill")"), std::string::npos) << after;
    ASSERT_TRUE(ac::undo_reply(host, agent_index));
    EXPECT_EQ(stored_captions(), before);
}

}  // namespace
