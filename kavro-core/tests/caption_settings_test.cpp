/*
 * Checks how caption settings are split into typed parts, how a style option's colour is looked
 * up, and what survives a change of template. The tests parse JSON text into an object, call one
 * reader and compare the outcome as text, so the stored type of a value is part of what they
 * expect. A small printer turns the parts into one line, which keeps the expectations readable and
 * shows absent members by leaving them out.
 */
#include "kavro_core/caption_settings.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_core;

namespace {

// The members the settings show, in the record's order: texts bare, stored values as their JSON text.
std::string shown(const caption_settings::Parts& p) {
    std::string out;
    // Runs before the new member is appended, so the first one shown gets no leading space and
    // settings with nothing to show give an empty line.
    auto sep = [&] { return out.empty() ? "" : " "; };
    auto text = [&](const char* name, const std::optional<std::string_view>& s) {
        if (s) out += std::string(sep()) + name + "=" + std::string(*s);
    };
    // A null pointer means the key is absent, while a stored JSON null is a value: "x":null prints
    // x=null in the second case.
    auto stored = [&](const char* name, const json::Value* v) {
        if (v != nullptr) out += std::string(sep()) + name + "=" + json::to_text(*v);
    };
    if (p.on) out += std::string("on=") + (*p.on ? "true" : "false");
    text("template", p.template_id);
    stored("size", p.size);
    stored("y", p.y);
    stored("x", p.x);
    text("textColor", p.text_color);
    text("highlightColor", p.highlight_color);
    text("font", p.font);
    text("fontFamily", p.font_family);
    stored("style", p.style);
    stored("edits", p.edits);
    stored("heard", p.heard);
    text("textLook", p.text_look);
    text("split", p.split);
    return out;
}

}  // namespace

TEST(CaptionSettingsParts, ShowsEachMemberOfItsType) {
    struct Case {
        const char* settings;
        const char* shown;
    };
    // The first input starts with split and ends with an unknown key; the line still starts with
    // on, ends with split and says nothing of the unknown key.
    const Case cases[] = {
        {R"({"split":"phrase","on":false,"template":"plain","size":1.5,"y":40,"x":50,"textColor":"#fff",)"
         R"("highlightColor":"#ff0","font":"poppins","fontFamily":"Lora","style":{"bold":true},"edits":[],)"
         R"("heard":{"lang":"en"},"textLook":"neon","other":1})",
         R"(on=false template=plain size=1.5 y=40 x=50 textColor=#fff highlightColor=#ff0 font=poppins )"
         R"(fontFamily=Lora style={"bold":true} edits=[] heard={"lang":"en"} textLook=neon split=phrase)"},
        // The switch and the texts of another type read as absent; numbers and stored values are shown as they
        // are, out of range or mistyped, for the settings reader's own rules.
        {R"({"on":"true","template":3,"size":9,"y":"40","x":null,"textColor":255,"font":["a"],"fontFamily":{},)"
         R"("style":"bold","textLook":false,"split":1})",
         R"(size=9 y="40" x=null style="bold")"},
        {R"({"on":1,"template":null})", ""},
        {R"({})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const json::Object settings = kavro_test::object(c.settings);
        const std::string before = json::to_text(settings);
        EXPECT_EQ(shown(caption_settings::parts_of(settings)), c.shown);
        // Reading leaves the stored settings as they were, unknown members and key order included.
        EXPECT_EQ(json::to_text(settings), before);
    }
}

TEST(CaptionSettingsParts, AStyleOptionsColourAsStored) {
    struct Case {
        const char* option;
        const char* color;  // null: none
    };
    // The value comes back with its stored type, so 7 stays a number. The key has to be spelled
    // color; colour gives a null pointer.
    const Case cases[] = {
        {R"({"on":true,"color":"#00ff00"})", R"("#00ff00")"},
        {R"({"color":7})", "7"},
        {R"({"on":true,"colour":"#00ff00"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Named, because the pointer read from it is used in later statements and must not outlive
        // the object.
        const json::Object option = kavro_test::object(c.option);
        const json::Value* v = caption_settings::option_color(option);
        ASSERT_EQ(v != nullptr, c.color != nullptr);
        if (v == nullptr) continue;
        EXPECT_EQ(json::to_text(*v), c.color);
    }
}

TEST(CaptionSettings, AChangeOfTemplateKeepsTheFontAndTheWords) {
    // The result has an order of its own: heard comes first in the input and last here. The switch
    // and the size are dropped.
    const json::Object kept = caption_settings::kept_on_template_change(
        kavro_test::object(R"({"heard":{"words":[]},"on":true,"font":"inter","size":9,"edits":{"for":"s"}})"));
    EXPECT_EQ(json::to_text(kept), R"({"font":"inter","edits":{"for":"s"},"heard":{"words":[]}})");
}
