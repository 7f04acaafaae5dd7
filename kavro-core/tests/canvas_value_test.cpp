// A cut's canvas written and read back: every kind keeps its value, and writing replaces the whole object.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/edit.h"

namespace {

namespace looks = kavro_core::looks;
namespace json = kavro_core::json;

TEST(CanvasValue, EveryKindReadsBackAsWritten) {
    json::Object picture;
    picture["kind"] = "image";
    picture["id"] = "p1";
    const looks::Canvas cases[] = {looks::CanvasBlack{}, looks::CanvasColour{255, 16, 0}, looks::CanvasBlur{3},
                                   looks::CanvasBlur{1}, looks::CanvasImage{picture}};
    for (const auto& c : cases) {
        SCOPED_TRACE(json::to_text(looks::canvas_value(c)));
        json::Object item;
        item["canvas"] = json::parse(R"({"background":"blur","blur":4,"stale":true})").value();
        looks::set_canvas(item, c);
        EXPECT_FALSE(item.at("canvas").get_object().contains("stale")) << "the whole object is replaced";
        EXPECT_EQ(looks::canvas_of(item.if_contains("canvas")), c);
    }
    EXPECT_EQ(json::to_text(looks::canvas_value(looks::CanvasColour{255, 16, 0})),
              R"({"background":"color","color":"#ff1000"})");
    json::Object item;
    item["a"] = 1;
    item["canvas"] = json::Object();
    looks::set_canvas(item, std::nullopt);
    EXPECT_FALSE(item.contains("canvas"));
}

}  // namespace
