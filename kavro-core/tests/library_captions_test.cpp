/*
 * Checks how library items for caption templates, lab styles, fonts and caption animations are
 * split into typed parts. Each reader takes a parsed value and fills a record in which missing and
 * mistyped members are both absent; a null pointer to the main object tells that the item is not
 * of that sort. To compare many optional members at once, the tests turn them into text with "-"
 * for an absent one. Several parts are pointers into the parsed value, which therefore has to
 * outlive them.
 */
#include "kavro_core/library/caption_anims.h"
#include "kavro_core/library/captions.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_core;
using namespace kavro_core::library::caption_anims;
using namespace kavro_core::library::captions;

namespace {

std::string text_or_dash(const std::optional<std::string_view>& s) { return s ? std::string(*s) : "-"; }

// std::to_string writes six decimals, so 0.5 shows as 0.500000 in the expected texts.
std::string number_or_dash(const std::optional<double>& n) { return n ? std::to_string(*n) : "-"; }

// A definition's members, in the record's order.
std::string shown(const DefinitionParts& d) {
    std::string out = text_or_dash(d.id) + "|" + text_or_dash(d.type) + "|" + text_or_dash(d.impl) + "|" +
                      text_or_dash(d.name) + "|" + text_or_dash(d.status) + "|" + text_or_dash(d.description) + "|" +
                      number_or_dash(d.duration) + "|" + (d.params != nullptr ? json::to_text(*d.params) : "-");
    // Each parameter follows in its own brackets in list order, so a skipped one shows as a
    // missing pair.
    for (const ParameterParts& p : d.parameters)
        out += " [" + text_or_dash(p.key) + "," + text_or_dash(p.label) + "," + number_or_dash(p.min) + "," +
               number_or_dash(p.max) + "," + number_or_dash(p.step) + "," + number_or_dash(p.fallback) + "]";
    return out;
}

}  // namespace

TEST(LibraryCaptions, TemplateItemsShowTheirIdAndParts) {
    struct Case {
        const char* data;
        bool read;
        const char* id;       // "-": none
        const char* objects;  // which of text, layout, position are objects
    };
    // The second template reads although its id is a number and two of its parts are no objects:
    // it shows "-" for the id and "p" for the position alone.
    const Case cases[] = {
        {R"({"template":{"id":"pop","text":{},"layout":{},"position":{},"x":1}})", true, "pop", "tlp"},
        {R"({"template":{"id":3,"text":[],"layout":"l","position":{}}})", true, "-", "p"},
        {R"({"template":{}})", true, "-", ""},
        {R"({"template":"pop"})", false, "-", ""},
        {R"({"style":{"id":"pop"}})", false, "-", ""},
        {R"(["template"])", false, "-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const json::Value data = kavro_test::parsed(c.data);
        const auto p = template_parts_of(data);
        EXPECT_EQ(p.template_value != nullptr, c.read);
        if (p.template_value != nullptr) {
            // The template is the very value held in data, so data is a named variable that lives
            // as long as p.
            EXPECT_EQ(p.template_value, data.get_object().if_contains("template"));
        }
        EXPECT_EQ(text_or_dash(p.id), c.id);
        const std::string objects = std::string(p.text ? "t" : "") + (p.layout ? "l" : "") + (p.position ? "p" : "");
        EXPECT_EQ(objects, c.objects);
    }
}

TEST(LibraryCaptions, LabStyleItemsShowTheirTexts) {
    struct Case {
        const char* data;
        bool read;
        const char* texts;  // id, family, name, source, notes joined by "|", "-" for none
    };
    // The first item lists its members in another order than the expected text, so they must be
    // found by name. A style with nothing but mistyped members still counts as read.
    const Case cases[] = {
        {R"({"style":{"notes":"n","source":"custom","name":"Pop","family":"pop","id":"p1","props":{}}})", true,
         "p1|pop|Pop|custom|n"},
        {R"({"style":{"id":1,"family":null,"name":["Pop"],"source":{},"notes":false}})", true, "-|-|-|-|-"},
        {R"({"style":"p1"})", false, "-|-|-|-|-"},
        {R"(3)", false, "-|-|-|-|-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const json::Value data = kavro_test::parsed(c.data);
        const auto p = lab_style_parts_of(data);
        EXPECT_EQ(p.style != nullptr, c.read);
        EXPECT_EQ(text_or_dash(p.id) + "|" + text_or_dash(p.family) + "|" + text_or_dash(p.name) + "|" +
                      text_or_dash(p.source) + "|" + text_or_dash(p.notes),
                  c.texts);
    }
}

TEST(LibraryCaptions, FontItemsShowFamilyWeightsAndFlags) {
    struct Case {
        const char* data;
        const char* family;  // "-": none
        int weights;         // -1: no array
        bool variable, rtl;
    };
    // The weights are handed on unfiltered: [400,"700",null] counts 3, so whoever uses them has to
    // check each element. The flags are set by the boolean true alone, not by "yes" or 1.
    const Case cases[] = {
        {R"({"family":"Lora","weights":[400,"700",null],"variable":true,"rtl":true})", "Lora", 3, true, true},
        {R"({"family":7,"weights":{"400":1},"variable":"yes","rtl":1})", "-", -1, false, false},
        {R"({"variable":false})", "-", -1, false, false},
        {R"("Lora")", "-", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const json::Value data = kavro_test::parsed(c.data);
        const auto p = font_parts_of(data);
        EXPECT_EQ(text_or_dash(p.family), c.family);
        // The cast to int lets a missing array show as -1, apart from an empty one, which would
        // give 0.
        EXPECT_EQ(p.weights != nullptr ? static_cast<int>(p.weights->size()) : -1, c.weights);
        EXPECT_EQ(p.variable, c.variable);
        EXPECT_EQ(p.rtl, c.rtl);
    }
    EXPECT_EQ(props_font_family(kavro_test::object(R"({"fontFamily":"Lora"})")), "Lora");
    // A lab style's own members: its description, looks and shadow with the shadow's colour as stored.
    const json::Value style = kavro_test::parsed(R"({"description":"d","looks":["neon",3],"shadow":{"color":7}})");
    const auto lab = lab_style_of(style);
    EXPECT_EQ(lab.style, &style);
    EXPECT_EQ(lab.description, "d");
    ASSERT_NE(lab.looks, nullptr);
    // The number 3 among the looks is counted too, as the array is passed on as stored.
    EXPECT_EQ(lab.looks->size(), 2U);
    ASSERT_NE(lab.shadow_color, nullptr);
    EXPECT_EQ(json::to_text(*lab.shadow_color), "7");
    // The parsed value is gone after this statement, so the checks below look just at members that
    // must be absent or null and follow no pointer.
    const auto mistyped = lab_style_of(kavro_test::parsed(R"({"description":1,"looks":{},"shadow":"#000"})"));
    EXPECT_FALSE(mistyped.description);
    EXPECT_EQ(mistyped.looks, nullptr);
    EXPECT_EQ(mistyped.shadow, nullptr);
    EXPECT_EQ(mistyped.shadow_color, nullptr);
    EXPECT_FALSE(props_font_family(kavro_test::object(R"({"fontFamily":["Lora"]})")));
}

TEST(LibraryCaptionAnims, DefinitionsShowEachMemberOfItsType) {
    struct Case {
        const char* item;
        const char* shown;  // null: no definition
    };
    // Members the record has no place for, such as "extra" and "unit", are ignored, and a
    // parameter's "default" shows as its last number. An object in place of the parameter list
    // gives no parameters, yet the definition still reads.
    const Case cases[] = {
        {R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"Pop","status":"implemented",)"
         R"("description":"d","duration":0.5,"params":{"k":1},"extra":true,)"
         R"("parameters":[{"key":"k","label":"K","min":0,"max":2,"step":0.5,"default":1,"unit":"x"}]}})",
         "in-pop|in|pop|Pop|implemented|d|0.500000|{\"k\":1}"
         " [k,K,0.000000,2.000000,0.500000,1.000000]"},
        // Members of another type read as absent; parameters that are not objects are skipped, and a parameter's
        // mistyped members are absent for the reader to drop the parameter.
        {R"({"definition":{"id":3,"type":null,"impl":[],"name":{},"status":1,"description":false,)"
         R"("duration":"0.5","params":[1],"parameters":[3,{"key":"k","min":"0","default":-7}]}})",
         "-|-|-|-|-|-|-|- [k,-,-,-,-,-7.000000]"},
        {R"({"definition":{"parameters":{"key":"k"}}})", "-|-|-|-|-|-|-|-"},
        {R"({"definition":"in-pop"})", nullptr},
        {R"({"id":"in-pop"})", nullptr},
        {R"("in-pop")", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const json::Value item = kavro_test::parsed(c.item);
        const auto d = definition_parts_of(item);
        // After this assertion d.definition and c.shown are both null or both set, so past the
        // next line c.shown can be compared as text.
        ASSERT_EQ(d.definition != nullptr, c.shown != nullptr);
        if (d.definition == nullptr) continue;
        EXPECT_EQ(shown(d), c.shown);
    }
}
