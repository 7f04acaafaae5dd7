// The starter library the build writes: every item reads through the library folder's reader and is taken by the
// engine that shows it; every picture item draws a frame on the GPU and on the CPU's path that is not blank, and
// every sound plays.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "kavro_core/anim_recipe.h"
#include "kavro_core/library.h"
#include "kavro_core/music.h"
#include "kavro_media/audio.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/library.h"
#include "kavro_render/lab/library.h"
#include "kavro_text/live.h"
#include "support/cpu_frames.h"
#include "support/dejavu_book.h"
#include "support/media.h"
#include "support/project.h"

namespace {

namespace fs = std::filesystem;
namespace lib = kavro_core::library;
using frames_test::Way;

// A quarter of a 1080p frame: what is checked is that each item draws something, which does not depend on the size,
// and at 1080p drawing every item twice under the sanitizers took minutes.
constexpr std::uint32_t W = 960, H = 540;
const std::string CLIP_SIZE = fmt::format("{}x{}", W, H);

// The spread of the frame's brightness and its mean: a blank frame (one colour, or nothing) has no spread.
struct Spread {
    double mean = 0, deviation = 0;
};
Spread spread_of(const std::vector<std::uint8_t>& rgba) {
    double sum = 0, sq = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4 * 7) {
        const double y = 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
        sum += y;
        sq += y * y;
        ++n;
    }
    if (n == 0) return {};
    const double mean = sum / double(n);
    return {mean, std::sqrt(std::max(0.0, sq / double(n) - mean * mean))};
}

class StarterLibrary : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        library_ = new lib::Library(
            lib::Library::open(STARTER_LIBRARY, [](const std::string& problem) { ADD_FAILURE() << problem; }));
        folder_ = new fs::path(media_test::scratch() / "frames-starter");
        frames_test::make_two_clips(*folder_, {CLIP_SIZE});
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(*library_)));
        kavro_render::lab::set_library(
            std::make_shared<const kavro_render::lab::LabLibrary>(kavro_render::lab::LabLibrary::of(*library_)));
        kavro_core::anim_recipe::set_recipes(kavro_core::anim_recipe::kept_recipes(*library_), {});
        world_ = new kavro_text::live::TextWorld(
            kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), *library_));
    }
    static void TearDownTestSuite() {
        kavro_qm::library::set_library(nullptr);
        kavro_render::lab::set_library(nullptr);
        kavro_core::anim_recipe::set_recipes({}, {});
        delete world_;
        delete folder_;
        delete library_;
    }

    // The two clips as two cuts, the second coming in at 1 s through `transition`, the first under `filter`,
    // with `extra` top-level members.
    static kavro_core::editor_doc::EditorDoc project(std::string_view filter, std::string_view transition,
                                                     std::string_view extra, std::string_view overlays = "") {
        frames_test::ProjectSpec p;
        p.duration = 2;
        const std::string graded =
            filter.empty() ? std::string() : fmt::format(R"(,"filter":{{"id":"{}","strength":100}})", filter);
        p.items = frames_test::cut(0, 0, 1, fmt::format("media/a-{}.mp4", CLIP_SIZE), graded) + "," +
                  frames_test::cut(1, 1, 2, fmt::format("media/b-{}.mp4", CLIP_SIZE),
                                   fmt::format(R"(,"transitionIn":{{"type":"{}","duration":0.6}})",
                                               transition.empty() ? "dissolve" : transition));
        p.extra = extra;
        p.overlays = overlays;
        p.options = R"("frameRate":30,)";
        return frames_test::open(p, *folder_);
    }

    // Draws `frame` on the GPU and on the export's CPU path, with `gpu` where the GPU draws: no error, a full
    // frame, not blank.
    static void draws(const kavro_core::editor_doc::EditorDoc& doc, std::int64_t frame,
                      kavro_render::frames::GpuDraw& gpu) {
        for (const Way way : {Way::Gpu, Way::Rgba}) {
            SCOPED_TRACE(way == Way::Gpu ? "GPU" : "CPU path");
            const auto drawn = frames_test::draw_frame(doc, *folder_, frame, way, gpu, W, H);
            ASSERT_EQ(drawn.bytes.size(), std::size_t{W} * H * 4);
            const Spread s = spread_of(drawn.bytes);
            EXPECT_GT(s.deviation, 4.0) << "a blank frame (mean " << s.mean << ")";
        }
    }

    static lib::Library* library_;
    static fs::path* folder_;
    static kavro_text::live::TextWorld* world_;
};
lib::Library* StarterLibrary::library_ = nullptr;
fs::path* StarterLibrary::folder_ = nullptr;
kavro_text::live::TextWorld* StarterLibrary::world_ = nullptr;

std::size_t count_prefixed(const std::vector<std::shared_ptr<const lib::KeptItem>>& items, std::string_view prefix) {
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [&](const auto& i) { return i->app_id && i->app_id->starts_with(prefix); }));
}

TEST_F(StarterLibrary, FillsEveryShelfWithStarterItemsOfOurOwn) {
    const struct {
        std::string_view kind, prefix;
        std::size_t least;
    } shelves[] = {
        {"effect", "qm:", 40},
        {"filter", "qm:", 24},
        {"transition", "", 20},
        {"transition", "lab:", 1},
        {"caption", "", 16},
        {"animation", "anim:caption:", 1},
        {"text", "", 16},
        {"template", "", 16},
        {"animation", "anim:text:", 16},
        {"animation", "anim:clip:", 16},
        {"sticker", "", 40},
    };
    for (const auto& s : shelves) {
        SCOPED_TRACE(fmt::format("{} {}", s.kind, s.prefix));
        EXPECT_GE(count_prefixed(library_->of_kind(s.kind), s.prefix), s.least);
    }
    EXPECT_GE(library_->of_kind("sound").size() + library_->of_kind("music").size(), 12U);
    for (const auto& item : library_->items) {
        SCOPED_TRACE(item->name);
        EXPECT_TRUE(item->starter);
        EXPECT_EQ(item->origin, "builtin");
        EXPECT_FALSE(item->id.empty());
    }
    // Every primitive of the effect engine is used by some preset.
    std::set<std::string> used;
    for (const auto& e : kavro_qm::library::library()->effects)
        for (const auto& layer : e->layers) used.insert(layer.use);
    for (const auto& prim : kavro_qm::effects::registry().prims) {
        EXPECT_TRUE(used.contains(std::string(prim->id()))) << prim->id() << " is used by no starter effect";
    }
}

TEST_F(StarterLibrary, EveryItemIsTakenByItsEngine) {
    const auto qm = kavro_qm::library::library();
    EXPECT_TRUE(qm->problems.empty()) << qm->problems.front();
    const auto lab = kavro_render::lab::library();
    std::set<std::string> looks, templates;
    for (const auto& l : world_->catalogue->looks) looks.insert(l.id);
    for (const auto& t : world_->catalogue->templates) templates.insert(t.id);
    std::size_t coming_in = 0;
    for (const auto& item : library_->items) {
        SCOPED_TRACE(fmt::format("{} {}", item->kind, item->key()));
        const std::string& id = *item->app_id;
        if (item->kind == "effect") {
            EXPECT_TRUE(qm->effect(id));
        } else if (item->kind == "filter") {
            EXPECT_TRUE(qm->filter(id));
        } else if (item->kind == "transition") {
            EXPECT_NE(lab->kept(id), nullptr);
        } else if (item->kind == "caption") {
            EXPECT_EQ(world_->captions->find(id)->id, id);
            coming_in += world_->captions->find(id)->animation.in ? 1 : 0;
        } else if (item->kind == "text") {
            EXPECT_TRUE(looks.contains(id));
            EXPECT_TRUE(world_->text_look(id));
        } else if (item->kind == "template") {
            EXPECT_TRUE(templates.contains(id));
        } else if (id.starts_with("anim:caption:")) {
            const auto found = world_->captions->animations().find(id.substr(13));
            ASSERT_NE(found, world_->captions->animations().end());
            EXPECT_TRUE(found->second.offered());
        } else if (id.starts_with("anim:text:")) {
            EXPECT_TRUE(world_->motions->get(id.substr(10)));
        } else if (id.starts_with("anim:clip:")) {
            const auto entry = kavro_core::anim_recipe::recipe_entry(id.substr(10));
            ASSERT_TRUE(entry);
            EXPECT_TRUE(entry->recipe);
        } else if (item->kind == "sticker" || item->kind == "sound" || item->kind == "music") {
            ASSERT_TRUE(item->file);
            ASSERT_TRUE(item->data.is_object());
            const auto named = kavro_core::json::str_of(item->data.get_object(), "file");
            ASSERT_TRUE(named);
            EXPECT_EQ(fs::path(STARTER_LIBRARY) / *named, *item->file) << "the payload the item names is its own";
        } else {
            ADD_FAILURE() << "an item no engine takes";
        }
    }
    EXPECT_GE(coming_in, 15U) << "the caption templates come in with their page transitions";
}

// The effects, the filters and the transitions are drawn in suites of their own, the effects and the
// transitions in shards, so that the test runner draws them side by side and no one test runs for minutes under
// the sanitizers.
class StarterDraws : public StarterLibrary {
  protected:
    // Draws every `shards`-th item of `kind` starting at `shard`, with the project `make` gives for its id.
    template <class Make>
    void draw_shard(std::string_view kind, std::size_t shard, std::size_t shards, int frames, Make make) {
        std::size_t seen = 0, drawn = 0;
        for (const auto& item : library_->items) {
            if (item->kind != kind) continue;
            if (seen++ % shards != shard) continue;
            SCOPED_TRACE(*item->app_id);
            // A renderer of the item's own: effects keep earlier moments of their clip from frame to frame.
            kavro_render::frames::GpuDraw gpu;
            draws(make(*item->app_id), frames, gpu);
            ++drawn;
        }
        EXPECT_GT(drawn, 0U);
    }
    void effects(std::size_t shard) {
        draw_shard("effect", shard, 4, 15, [&](const std::string& id) {
            return project("", "",
                           fmt::format(R"("effects":[{{"id":"e1","lane":0,"start":0,"end":2,"effect":"{}",)"
                                       R"("intensity":100,"speed":100,"applyTo":"all"}}],)",
                                       id));
        });
    }
    void transitions(std::size_t shard) {
        draw_shard("transition", shard, 2, 30, [&](const std::string& id) { return project("", id, ""); });
    }
};
class StarterEffects1 : public StarterDraws {};
class StarterEffects2 : public StarterDraws {};
class StarterEffects3 : public StarterDraws {};
class StarterEffects4 : public StarterDraws {};
class StarterFilters : public StarterDraws {};
class StarterTransitions1 : public StarterDraws {};
class StarterTransitions2 : public StarterDraws {};

TEST_F(StarterEffects1, EveryFourthEffectFromTheFirstDraws) { effects(0); }
TEST_F(StarterEffects2, EveryFourthEffectFromTheSecondDraws) { effects(1); }
TEST_F(StarterEffects3, EveryFourthEffectFromTheThirdDraws) { effects(2); }
TEST_F(StarterEffects4, EveryFourthEffectFromTheFourthDraws) { effects(3); }

TEST_F(StarterFilters, EveryFilterDraws) {
    draw_shard("filter", 0, 1, 10, [&](const std::string& id) { return project(id, "", ""); });
}

TEST_F(StarterTransitions1, EveryOtherTransitionFromTheFirstDraws) { transitions(0); }
TEST_F(StarterTransitions2, EveryOtherTransitionFromTheSecondDraws) { transitions(1); }

TEST_F(StarterLibrary, EveryStickerDrawsAndEverySoundPlays) {
    // One renderer draws every sticker, as one draws every frame of an export: each sticker is a picture of new
    // bytes, uploaded anew.
    kavro_render::frames::GpuDraw gpu;
    for (const auto& item : library_->items) {
        SCOPED_TRACE(fmt::format("{} {}", item->kind, item->name));
        if (item->kind == "sticker") {
            fs::copy_file(*item->file, *folder_ / "media" / "sticker.png", fs::copy_options::overwrite_existing);
            draws(project("", "", "", frames_test::picture_overlay("s1", 0, 2, "media/sticker.png")), 10, gpu);
        } else if (item->kind == "sound" || item->kind == "music") {
            const auto sound = kavro_media::audio::decode_sound_track(*item->file, std::nullopt, 48000, std::nullopt);
            ASSERT_TRUE(sound && *sound) << "no sound";
            double peak = 0;
            for (const auto& c : (*sound)->channels)
                for (float s : c) peak = std::max(peak, double(std::abs(s)));
            EXPECT_GT(peak, 0.05) << "silent";
            const auto* meta = item->data.as_object().if_contains("meta");
            ASSERT_TRUE(meta && meta->is_object()) << "credits in the item";
            const auto* licence = meta->as_object().if_contains("license");
            ASSERT_NE(licence, nullptr);
            // The credits go with the track the sound becomes in a project.
            const kavro_core::json::Object track{
                {"source", "file"}, {"url", frames_test::TONE_FILE}, {"title", item->name}, {"author", "Kavro"},
                {"page", nullptr},  {"license", *licence},           {"duration", 1}};
            EXPECT_TRUE(kavro_core::music::track_of(kavro_core::json::Value(track))) << "a licence a track keeps";
        }
    }
}

}  // namespace
