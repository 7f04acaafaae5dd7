// Caption presets: their names and ids, what a saved look keeps, the list's bound, and a preset given to a track.
#include <gtest/gtest.h>

#include "kavro_editor/editor/captions/presets.h"

namespace caption_presets_test {
namespace {

namespace cp = kavro_editor::editor::captions::presets;
namespace cs = kavro_text::captions::settings;
namespace json = kavro_core::json;

// Each preset made here has the same id, "p1", so a case with several names also holds repeated
// ids. The next name has to come from the names alone.
cp::CaptionPreset named(std::string name) { return {"p1", std::move(name), json::Object{{"template", "plain"}}}; }

cs::CaptionSettings track() {
    cs::CaptionSettings s;
    s.on = true;
    s.template_id = "boxed";
    s.size = 1.5;
    s.x = 30;
    s.y = 70;
    s.text_color = "#ffd400";
    s.split = "sentence";
    s.edits = json::Object{{"for", "sig"}, {"words", json::Array{}}};
    s.heard = json::Object{{"lang", ""}, {"words", json::Array{}}};
    return s;
}

TEST(CaptionPresets, TakeTheFirstFreeNameAndTheirTimeAsId) {
    struct Case {
        std::vector<std::string> names;
        const char* next;
    };
    const Case cases[] = {
        {{}, "My style 1"},
        {{"My style 1", "My style 3"}, "My style 2"},
        {{"My style 3", "My style 2", "My style 1"}, "My style 4"},
        {{"My style 2"}, "My style 1"},
        {{"Mine"}, "My style 1"},
    };
    // The lowest free number wins, not the highest plus one: with 1 and 3 taken the next is 2, and
    // the order of the list plays no part. A name of another form, such as "Mine", takes no
    // number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        std::vector<cp::CaptionPreset> list;
        for (const auto& n : c.names) list.push_back(named(n));
        const auto made = cp::save(list, track(), 1'700'000'000'000);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name, c.next);
        // The id is "p" and the number given to save in lower-case hexadecimal: 1700000000000 is
        // 18bcfe56800.
        EXPECT_EQ(made->id, "p18bcfe56800");
        EXPECT_EQ(list.front(), *made);
    }
}

TEST(CaptionPresets, ALookLeavesOutTheSwitchTheEditsAndThePlace) {
    const auto look = cp::look_of(track());
    ASSERT_TRUE(look && look->is_object());
    const json::Object& o = look->get_object();
    for (const char* gone : {"on", "edits", "x", "y"}) {
        EXPECT_FALSE(o.contains(gone)) << gone;
    }
    for (const char* kept : {"template", "size", "textColor", "split", "heard"}) {
        EXPECT_TRUE(o.contains(kept)) << kept;
    }
}

TEST(CaptionPresets, TheListKeepsTheNewestFifty) {
    std::vector<cp::CaptionPreset> list;
    // Ids run from p0 to p32, as 50 is 32 in hexadecimal. Each save goes to the front, so the 51st
    // pushes p0 off the back and leaves p1 last.
    for (int k = 0; k < 51; ++k) ASSERT_TRUE(cp::save(list, track(), k));
    ASSERT_EQ(list.size(), cp::MAX_PRESETS);
    EXPECT_EQ(list.front().id, "p32");
    EXPECT_EQ(list.back().id, "p1");  // the first saved, p0, went
    // Stored and read back the list is the same; entries missing a member are left out.
    json::Value stored = cp::list_value(list);
    // One entry has no look and the next is a bare number. Reading skips them and keeps the rest,
    // so the result still equals the fifty.
    stored.get_array().push_back(json::Object{{"id", "q"}, {"name", "no look"}});
    stored.get_array().push_back(7);
    EXPECT_EQ(cp::presets_of(stored), list);
    EXPECT_TRUE(cp::presets_of(json::Value("x")).empty());
    cp::remove(list, "p32");
    EXPECT_EQ(list.size(), cp::MAX_PRESETS - 1);
    EXPECT_EQ(list.front().id, "p31");
}

TEST(CaptionPresets, APresetGivesItsLookAndTheTrackKeepsItsOwn) {
    std::vector<cp::CaptionPreset> list;
    const auto made = cp::save(list, track(), 5);
    ASSERT_TRUE(made);
    // This track sets x but neither y nor edits, while the preset's track had them all. An unset y
    // must therefore stay unset and not become 70.
    cs::CaptionSettings other;
    other.on = false;
    other.template_id = "plain";
    other.x = 12;
    other.heard = json::Object{{"lang", "fr"}, {"words", json::Array{}}};
    const auto applied = cp::apply(other, *made);
    ASSERT_TRUE(applied);
    EXPECT_FALSE(applied->on);
    EXPECT_EQ(applied->x, std::optional<double>(12));
    EXPECT_EQ(applied->y, std::nullopt);
    EXPECT_EQ(applied->edits, std::nullopt);
    // What was heard belongs to the track: a saved look carries a "heard" member too, yet applying
    // it must not replace the French one.
    EXPECT_EQ(applied->heard, other.heard);
    EXPECT_EQ(applied->template_id, "boxed");
    EXPECT_EQ(applied->size, std::optional<double>(1.5));
    EXPECT_EQ(applied->split, std::optional<std::string>("sentence"));
    // A look that is not settings cannot be given.
    EXPECT_FALSE(cp::apply(other, cp::CaptionPreset{"p2", "Broken", json::Value(3)}));
    EXPECT_FALSE(cp::settings_of(cp::CaptionPreset{"p2", "Broken", json::Value(3)}));
}

}  // namespace
}  // namespace caption_presets_test
