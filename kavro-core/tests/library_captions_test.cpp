#include "kavro_core/library/captions.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_core;
using namespace kavro_core::library::captions;

namespace {

std::string text_or_dash(const std::optional<std::string_view>& s) { return s ? std::string(*s) : "-"; }

}  // namespace

TEST(LibraryCaptions, TemplateItemsShowTheirIdAndParts) {
    struct Case {
        const char* data;
        bool read;
        const char* id;       // "-": none
        const char* objects;  // which of text, layout, position are objects
    };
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
        EXPECT_EQ(p.weights != nullptr ? static_cast<int>(p.weights->size()) : -1, c.weights);
        EXPECT_EQ(p.variable, c.variable);
        EXPECT_EQ(p.rtl, c.rtl);
    }
    EXPECT_EQ(props_font_family(kavro_test::object(R"({"fontFamily":"Lora"})")), "Lora");
    EXPECT_FALSE(props_font_family(kavro_test::object(R"({"fontFamily":["Lora"]})")));
}
