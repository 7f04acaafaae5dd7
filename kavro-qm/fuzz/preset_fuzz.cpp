// Any item JSON read as an effect or filter preset, then resolved with its own default control values and built
// into passes at one moment, its overlays painted on a canvas that draws nothing: nothing may crash, hang or read
// out of bounds, and no pass may carry a number that is not finite.

#include "kavro_qm/effects/canvas.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Takes every drawing call and draws nothing.
class NoCanvas final : public kavro_qm::effects::Canvas {
  public:
    // Matches the 320 × 180 given to the frame input below, so an overlay that asks the canvas for
    // its size and one that uses the frame size lay out alike. Change both together.
    std::uint32_t width() const override { return 320; }
    std::uint32_t height() const override { return 180; }
    void clear() override {}
    void save() override {}
    void restore() override {}
    void translate(double, double) override {}
    void rotate(double) override {}
    void scale(double, double) override {}
    void set_fill_color(std::string_view) override {}
    void set_stroke_color(std::string_view) override {}
    void set_fill_linear(double, double, double, double, const kavro_qm::effects::Stops&) override {}
    void set_fill_radial(double, double, double, const kavro_qm::effects::Stops&) override {}
    void set_fill_picture(std::vector<std::uint8_t>, std::uint32_t, std::uint32_t) override {}
    void set_line_width(double) override {}
    void set_line_cap(kavro_qm::effects::LineCap) override {}
    void set_alpha(double) override {}
    void set_font(std::string_view) override {}
    void set_text_align(kavro_qm::effects::TextAlign) override {}
    void set_text_top(bool) override {}
    void set_shadow(std::string_view, double, double, double) override {}
    void begin_path() override {}
    void close_path() override {}
    void move_to(double, double) override {}
    void line_to(double, double) override {}
    void quad_to(double, double, double, double) override {}
    void bezier_to(double, double, double, double, double, double) override {}
    void ellipse(double, double, double, double, double, double, double, bool) override {}
    void rect(double, double, double, double) override {}
    void round_rect(double, double, double, double, double) override {}
    void fill(kavro_qm::effects::FillRule) override {}
    void stroke() override {}
    void fill_rect(double, double, double, double) override {}
    void stroke_rect(double, double, double, double) override {}
    void fill_text(std::string_view, double, double) override {}
    // One pixel per byte: "REC" measures 3 and an empty text 0. The width is finite and grows with
    // the text, so layout that depends on it still varies with the input.
    double measure(std::string_view text) override { return double(text.size()); }
    std::vector<std::uint8_t> premultiplied() const override { return {}; }
};

}  // namespace

// Turns the fuzzer's bytes into a library of one item, then drives filters through packing and
// effects through resolving, painting and pass building. Input that fails to parse or to form an
// item ends early with 0, an ordinary outcome; a failure shows only as a trap, a crash or a
// sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_qm;
    // The view is bounded by size alone and has no terminating zero, so the parser must stop by
    // length.
    auto parsed = kavro_core::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    auto item = kavro_core::library::kept_item_of(*parsed);
    if (!item) return 0;
    kavro_core::library::Library lib;
    lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
    const auto q = library::QmLibrary::of(lib);
    // The packed result is dropped: this call looks for crashes and bad reads, while the
    // finiteness checks below cover effect passes only.
    for (const auto& f : q.filters) (void)q.packed("qm:" + f->id, 0.75);
    for (const auto& e : q.effects) {
        const auto stored = effects::resolve::preset_defaults(*e);
        auto resolved = effects::resolve::resolve_item(*e, stored, "normal", 3, 1, 1);
        if (!resolved) continue;
        for (const auto& layer : resolved->layers) {
            // The numbers describe one consistent moment: 1.5 ÷ 4 = 0.375 and 1.5 × 30 = 45, so
            // change them together. The input points into the layer's values, so the resolved item
            // must outlive it.
            effects::FrameInput in{&layer.values, 1.5, 4, 0.375, 45, 30, layer.seed, {320, 180}};
            if (layer.prim->has_overlay()) {
                NoCanvas canvas;
                (void)layer.prim->overlay(canvas, in);
            }
            for (const auto& pass : layer.prim->passes(in)) {
                // An unset scale is skipped. The trap, unlike an assert, also stops builds that
                // define NDEBUG.
                if (pass.scale && !std::isfinite(*pass.scale)) __builtin_trap();
                for (const auto& [name, values] : pass.uniforms) {
                    // Checked as float: a double such as 1e39, finite before narrowing, is
                    // infinite here and gets caught.
                    for (const float v : values) {
                        if (!std::isfinite(v)) __builtin_trap();
                    }
                }
            }
        }
    }
    return 0;
}
