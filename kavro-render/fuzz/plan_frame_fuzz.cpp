// Fuzzed projects planned at fuzzed frames: the cuts, overlays, effect clips, canvas, duration, frame rate and an
// installed library all come from the input. Planning must never crash, hang or fail, whatever the project holds.
#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/live.h"
#include "kavro_render/plan/planner.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace json = kavro_core::json;
namespace plan = kavro_render::plan;

// Answers the planner's media questions from the item's own id and numbers, so missing files and
// missing sizes can be provoked by the input and no real media is needed.
class Host final : public plan::Media {
  public:
    std::optional<std::filesystem::path> file(const kavro_core::model::Visual& v) override {
        if (v.id.empty() || v.id[0] == 'x') return std::nullopt;  // some media is missing
        // The path is only put together here, never opened: the id "a7" gives "/m/a7", while "x7"
        // has already been answered as missing.
        return std::filesystem::path("/m/" + v.id);
    }
    std::optional<plan::Pair> size(const std::filesystem::path&, const kavro_core::model::Visual& v) override {
        // Both numbers must be present or the size is unknown. No range is checked here, so zero
        // and negative sizes can reach the planner.
        const auto w = json::num_of(v.extra, "pw"), h = json::num_of(v.extra, "ph");
        if (w && h) return plan::Pair{*w, *h};
        return std::nullopt;
    }
    std::shared_ptr<const kavro_render::colour::lut::Lut> lut(std::string_view) override { return nullptr; }
};

class Payload final : public kavro_render::live::LivePayload {
  public:
    // A payload holds no state, so two of them are equal whenever the other one is also a
    // `Payload`.
    bool equals(const LivePayload& o) const override { return dynamic_cast<const Payload*>(&o) != nullptr; }
    std::string text_form() const override { return "Payload"; }
};

double number_or(const json::Object& o, std::string_view key, double fallback) {
    return json::num_of(o, key).value_or(fallback);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed || !parsed->is_object()) return 0;
    json::Object& o = parsed->get_object();

    // Runs once per process, on the first input that parses to an object. The reader keeps nothing
    // from that input, so later runs can share it.
    static const bool installed = [] {
        kavro_render::live::set_graphic_reader(std::make_shared<const kavro_render::live::GraphicReader>(
            [](kavro_render::live::LiveKind kind, const json::Object& g) -> std::optional<kavro_render::live::Graphic> {
                // Only the key's presence counts: "unreadable": false still gives no graphic, and
                // "motion" is tested the same way.
                if (g.contains("unreadable")) return std::nullopt;
                return kavro_render::live::Graphic{{kind, std::make_shared<Payload>()}, g.contains("motion")};
            }));
        return true;
    }();
    (void)installed;

    kavro_core::library::Library library;
    if (const json::Value* items = o.if_contains("library"); items && items->is_array()) {
        for (const json::Value& v : items->get_array()) {
            if (auto item = kavro_core::library::kept_item_of(v))
                library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
    }
    kavro_render::lab::set_library(
        std::make_shared<const kavro_render::lab::LabLibrary>(kavro_render::lab::LabLibrary::of(library)));

    const double duration = number_or(o, "duration", 10);
    plan::Items items;
    if (json::Value* v = o.if_contains("items")) {
        if (auto read = kavro_core::model::read_items(json::Value(*v))) items = std::move(*read);
    }
    plan::Overlays overlays;
    if (json::Value* v = o.if_contains("overlays")) {
        // Reads a copy, because the original value is still needed for the sanitizing fallback
        // when this strict read fails.
        if (auto read = kavro_core::overlays::read_overlays(json::Value(*v))) {
            overlays = std::move(*read);
        } else {
            overlays = kavro_core::overlays::sanitize_overlays(v, duration).overlays;
        }
    }
    plan::EffectClips effects = kavro_core::effects::sanitize_effects(o.if_contains("effects"), duration).clips;
    const plan::PlanDoc doc{items, overlays, effects, o.if_contains("canvas"), duration};

    const double rate = number_or(o, "rate", 30);
    const auto width = static_cast<std::uint32_t>(number_or(o, "width", 64)) % 4096;
    const auto height = static_cast<std::uint32_t>(number_or(o, "height", 36)) % 4096;
    // These three are planned for every input that gets this far, so a negative frame is tried
    // even without a "frames" list.
    std::vector<std::int64_t> frames = {0, 1, -1};
    if (const json::Value* f = o.if_contains("frames"); f && f->is_array()) {
        for (const json::Value& v : f->get_array()) {
            if (v.is_int64()) frames.push_back(v.get_int64());
            // Bounds the work of one input: with three frames already in the list, at most 14 more
            // are taken before it reaches 17. Entries that are not integers are skipped and do not
            // count.
            if (frames.size() > 16) break;
        }
    }
    Host host;
    for (std::int64_t frame : frames) {
        const plan::FramePlan p = plan::plan_frame(doc, host, frame, width, height, rate);
        // The plan must repeat the frame and size it was asked for; aborting is what makes the
        // fuzzer report a mismatch as a crash.
        if (p.frame != frame || p.width != width || p.height != height) std::abort();
        (void)p.sources();
        (void)plan::debug_text(p);
    }
    // Takes this input's library out again, so the next run does not depend on it.
    kavro_render::lab::set_library(nullptr);
    return 0;
}
