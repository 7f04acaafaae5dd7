/*
 * Checks the records a frame plan is made of: the texture key of a source, the order in which a
 * plan lists its sources, equality, and the debug and serial text. Small builders make sources and
 * layers with fixed geometry for the tests to vary. A plan holds both owned parts, copied along
 * with it, and shared ones that its copies point to together, so equality has to follow pointers
 * to the values behind them.
 */
#include "kavro_core/hash.h"
#include "kavro_render/plan.h"
#include "plan_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavro_render::plan {
namespace {

Source clip_source(std::string p, std::optional<Mix> mix = std::nullopt, bool apart = false) {
    return Source{ClipSource{Path{p}, 1.5, mix, apart}};
}

Source sticker_source(std::string p, double start) { return Source{StickerSource{Path{p}, 0.3, false, start}}; }

class TestPayload : public live::LivePayload {
  public:
    explicit TestPayload(std::string text) : text_(std::move(text)) {}
    // A payload of another type makes the cast null and so compares unequal.
    bool equals(const live::LivePayload& other) const override {
        auto* o = dynamic_cast<const TestPayload*>(&other);
        return o && o->text_ == text_;
    }
    // The text has to appear here, because a draw's serial is made from its text form: without it,
    // two draws that differ only in text would share a serial.
    std::string text_form() const override { return "Test(\"" + text_ + "\")"; }

  private:
    std::string text_;
};

// Each call builds a new draw and payload, so two equal results share no pointer and can only
// match by value.
Source live_source(std::string id, double t = 0, std::string text = "hello") {
    auto d = std::make_shared<live::LiveDraw>();
    d->id = std::move(id);
    d->what = {live::LiveKind::Text, std::make_shared<TestPayload>(std::move(text))};
    d->t = t;
    d->frame = {1920, 1080};
    return Source{LiveSource{d}};
}

Layer layer_of(Source s) {
    Layer l;
    l.who = WhoOverlay{"o1"};
    l.source = std::move(s);
    l.size = {640, 360};
    l.box_w = 640;
    l.box_h = 360;
    l.centre = {960, 540};
    return l;
}

TEST(SourceKey, OneKeyPerTextureNeeded) {
    struct Case {
        Source source;
        std::string want;
    };
    // A mix is written as its flag in 1 or 0, its fraction in whole percent and its last number.
    // Halves round up: 0.005 is half a percent and gives 1, and a sticker start of 0.0025 is 2.5
    // thousandths and gives 3. The apart mark follows any mix, and a picture and a plain clip of
    // one path share a key.
    const Case cases[] = {
        {test::picture_source("/m/a.png"), "/m/a.png"},
        {clip_source("/m/a.png"), "/m/a.png"},
        {clip_source("/m/v.mp4", Mix{true, 0.35, 2}), "/m/v.mp4#mix-1-35-2"},
        {clip_source("/m/v.mp4", Mix{false, 0.005, 0}), "/m/v.mp4#mix-0-1-0"},
        {clip_source("/m/v.mp4", Mix{true, 0.35, 2}, true), "/m/v.mp4#mix-1-35-2#apart"},
        {clip_source("/m/v.mp4", std::nullopt, true), "/m/v.mp4#apart"},
        {sticker_source("/s/cat.webp", 1.25), "/s/cat.webp#sticker-1250"},
        {sticker_source("/s/cat.webp", 0.0025), "/s/cat.webp#sticker-3"},
        {live_source("title 1"), "live:title 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(c.source.key(), c.want);
    }
    // The start is part of a sticker's key, so one file placed at two times needs two textures.
    EXPECT_NE(sticker_source("/s/cat.webp", 1).key(), sticker_source("/s/cat.webp", 2).key());
    // The time into the clip is not part of the key: one texture serves every frame.
    Source later = clip_source("/m/v.mp4");
    std::get<ClipSource>(later.v).at = 9;
    EXPECT_EQ(later.key(), clip_source("/m/v.mp4").key());
}

TEST(PlanSources, LayersThenTransitionSidesThenGrounds) {
    FramePlan plan;
    plan.layers.push_back(layer_of(clip_source("/m/a.mp4")));
    plan.top.push_back(layer_of(live_source("captions")));
    std::vector<std::string> keys;
    for (const Source* s : plan.sources()) keys.push_back(s->key());
    EXPECT_EQ(keys, (std::vector<std::string>{"/m/a.mp4", "live:captions"}));

    // The ground is set before the transition but listed after both of its sides, with the plan's
    // own ground ahead of the to side's. The from side keeps its default ground, which adds no
    // source.
    plan.ground = GroundBlur{3, test::picture_source("/m/under.png"), {100, 100}};
    plan.transition = std::make_unique<TransitionPlan>();
    plan.transition->from.layer = layer_of(clip_source("/m/from.mp4"));
    plan.transition->to.layer = layer_of(clip_source("/m/to.mp4"));
    plan.transition->to.ground = GroundImage{test::picture_source("/m/to-ground.png"), {10, 10}};
    keys.clear();
    for (const Source* s : plan.sources()) keys.push_back(s->key());
    EXPECT_EQ(keys, (std::vector<std::string>{"/m/a.mp4", "live:captions", "/m/from.mp4", "/m/to.mp4", "/m/under.png",
                                              "/m/to-ground.png"}));
}

TEST(LayerSources, OnlyLiveSamplesAddSources) {
    Layer pictures = layer_of(clip_source("/m/a.mp4"));
    pictures.samples = std::make_unique<Samples>();
    for (int i = 0; i < 3; ++i) pictures.samples->layers.push_back(layer_of(clip_source("/m/a.mp4")));
    EXPECT_EQ(layer_sources(pictures).size(), 1u);

    Layer lives = layer_of(live_source("t", 0));
    lives.samples = std::make_unique<Samples>();
    for (int i = 0; i < 3; ++i) lives.samples->layers.push_back(layer_of(live_source("t", i * 0.01)));
    // The layer's own source and three samples make 4. The first sample has the layer's time of 0
    // and the same key, yet is still listed: nothing is merged here.
    EXPECT_EQ(layer_sources(lives).size(), 4u);
}

TEST(PlanEquality, EveryFieldCountsAndNaNIsNeverEqual) {
    FramePlan a;
    a.width = 1920;
    a.height = 1080;
    a.frame = 12;
    a.layers.push_back(layer_of(clip_source("/m/a.mp4", Mix{true, 0.2, 1})));
    a.layers.back().mask = kavro_core::looks::Mask::of_shape("circle", 0.5, 0.5);
    a.layers.back().samples = std::make_unique<Samples>();
    a.layers.back().samples->layers.push_back(layer_of(clip_source("/m/a.mp4")));
    a.all_looks.push_back(LayerLook{});
    a.transition = std::make_unique<TransitionPlan>();
    a.transition->mix =
        MixLab{std::make_shared<lab::LabImpl>(lab::LabImpl{"wipe", "void main(){}", false, {}, {}}), {}};

    const FramePlan b = a;  // a deep copy: equal, sharing the program
    EXPECT_EQ(b, a);
    EXPECT_EQ(std::get<MixLab>(b.transition->mix).imp, std::get<MixLab>(a.transition->mix).imp);
    EXPECT_NE(b.layers[0].samples.get(), a.layers[0].samples.get());

    // Shared parts compare by value, not identity.
    FramePlan c = a;
    // Replaces only c's pointer; a goes on holding the first program, so two separate objects with
    // equal contents are compared.
    std::get<MixLab>(c.transition->mix).imp =
        std::make_shared<lab::LabImpl>(lab::LabImpl{"wipe", "void main(){}", false, {}, {}});
    EXPECT_EQ(c, a);

    struct Change {
        const char* what;
        std::function<void(FramePlan&)> apply;
    };
    const Change changes[] = {
        {"opacity", [](FramePlan& p) { p.layers[0].opacity = 0.5; }},
        {"sample layer", [](FramePlan& p) { p.layers[0].samples->layers[0].rotation = 1; }},
        {"mask", [](FramePlan& p) { p.layers[0].mask->feather = 3; }},
        {"transition", [](FramePlan& p) { p.transition.reset(); }},
        {"program",
         [](FramePlan& p) {
             // Puts in a new program instead of writing to the old one, which a and its copies
             // share.
             std::get<MixLab>(p.transition->mix).imp =
                 std::make_shared<lab::LabImpl>(lab::LabImpl{"wipe", "x", false, {}, {}});
         }},
        {"missing", [](FramePlan& p) { p.missing.push_back("/m/gone.mp4"); }},
        {"frame", [](FramePlan& p) { p.frame = 13; }},
        {"look", [](FramePlan& p) { std::get<LayerLook>(p.all_looks[0]).params[3] = 0.1f; }},
        {"ground",
         [](FramePlan& p) {
             p.ground = GroundColor{1, 2, 3};
         }},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.what);
        // A fresh copy each round keeps the changes from adding up. It has to be deep: were the
        // samples or the transition shared, a would change as well and the two would still be
        // equal.
        FramePlan d = a;
        ch.apply(d);
        EXPECT_NE(d, a);
    }

    FramePlan nan = a;
    // The plan is compared with itself, so a shortcut for equal addresses in the comparison would
    // break this check.
    nan.layers[0].centre.first = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

TEST(PlanRecords, PathsCompareByComponentAndDebugFormNamesFields) {
    EXPECT_EQ(test::picture_source("/m//a.png"), test::picture_source("/m/a.png"));
    EXPECT_NE(test::picture_source("/m/a.png"), test::picture_source("/m/b.png"));
    FramePlan p;
    p.width = 4;
    p.layers.push_back(layer_of(clip_source("/m/a.mp4")));
    const std::string text = debug_text(p);
    // These are fragments, not the whole text, so a new field breaks the check only if it falls
    // inside one of them.
    for (const char* field : {"FramePlan {", "width: 4", "ground: Black", "layers: [Layer { who: Overlay(\"o1\")",
                              "source: Clip { path: \"/m/a.mp4\"", "transition: None"}) {
        EXPECT_NE(text.find(field), std::string::npos) << field << " in " << text;
    }
}

TEST(LiveDraw, SerialFollowsEveryField) {
    auto a = std::get<LiveSource>(live_source("t1", 0.5).v).draw;
    auto b = std::get<LiveSource>(live_source("t1", 0.5).v).draw;
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->serial(), b->serial());
    EXPECT_NE(a->serial(), std::get<LiveSource>(live_source("t1", 0.6).v).draw->serial());
    EXPECT_NE(a->serial(), std::get<LiveSource>(live_source("t1", 0.5, "other").v).draw->serial());
    EXPECT_NE(*a, *std::get<LiveSource>(live_source("t1", 0.5, "other").v).draw);
    // The serial is the hash of the text form, so a field left out of that text could change
    // without changing the serial.
    EXPECT_EQ(a->serial(), kavro_core::hash::text_key(a->text_form()));
}

}  // namespace
}  // namespace kavro_render::plan
