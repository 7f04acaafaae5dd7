// The pointer, keystroke, device and backdrop records as live payloads: their text forms and the painters that
// draw them.
#include "kavro_render/screen.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace kavro_render::screen {

namespace {

// ---- Records as live payloads ----

std::string point_text(FramePoint p) { return fmt::format("({}, {})", p.first, p.second); }

// Hides one record type behind the live payload interface, so a LiveDraw can carry it without
// knowing which it is. The record is not changed after construction, which lets its text form be
// built once and kept.
template <class Draw>
class Payload final : public live::LivePayload {
  public:
    explicit Payload(Draw draw) : draw_(std::move(draw)), form_(screen::text_form(draw_)) {}
    [[nodiscard]] bool equals(const live::LivePayload& other) const override {
        // The cast fails for a payload of another record type, so two kinds never compare equal
        // even if their text forms did.
        const auto* o = dynamic_cast<const Payload*>(&other);
        return o != nullptr && o->draw_ == draw_;
    }
    [[nodiscard]] std::string text_form() const override { return form_; }
    [[nodiscard]] std::optional<live::LivePicture> picture(const live::LiveDraw& draw) const override;
    [[nodiscard]] const Draw& draw() const { return draw_; }

  private:
    // Must stay declared before `form_`, which is built from it: members are initialised in
    // declaration order.
    Draw draw_;
    std::string form_;
};

// These specialisations have to come before the first use that instantiates them, which is in the
// `live_what` functions below.
template <>
std::optional<live::LivePicture> Payload<PointerDraw>::picture(const live::LiveDraw&) const {
    // The local pointer keeps this set of painters alive for the whole drawing, even if
    // `set_painters` replaces it meanwhile. With no set, or no painter for this record, there is
    // no picture.
    const auto p = painters();
    return p && p->pointer ? p->pointer(draw_) : std::nullopt;
}
template <>
std::optional<live::LivePicture> Payload<KeysDraw>::picture(const live::LiveDraw& d) const {
    const auto p = painters();
    // The size comes from the LiveDraw rather than the record, so one record can be drawn into
    // frames of different sizes.
    return p && p->keys ? p->keys(draw_, d.frame.first, d.frame.second) : std::nullopt;
}
template <>
std::optional<live::LivePicture> Payload<DeviceDraw>::picture(const live::LiveDraw& d) const {
    const auto p = painters();
    return p && p->device ? p->device(draw_, d.frame.first, d.frame.second) : std::nullopt;
}
template <>
std::optional<live::LivePicture> Payload<BackdropDraw>::picture(const live::LiveDraw& d) const {
    // Backdrops are rasterised directly and so need no painters to be set.
    return raster_backdrop(draw_, d.frame.first, d.frame.second);
}

template <class Draw>
live::LiveWhat what_of(live::LiveKind kind, Draw d) {
    return live::LiveWhat{kind, std::make_shared<const Payload<Draw>>(std::move(d))};
}

template <class Draw>
const Draw* record_of(const live::LiveDraw& draw) {
    // Gives null both for an empty payload and for one holding another record. The pointer
    // returned below points into the payload, so it must not outlive it.
    const auto* p = dynamic_cast<const Payload<Draw>*>(draw.what.payload.get());
    return p ? &p->draw() : nullptr;
}

std::shared_mutex& painters_lock() {
    // Built on first use, so the painters can be set even while other static objects are still
    // being initialised.
    static std::shared_mutex lock;
    return lock;
}
// Hands out the slot itself, so callers must hold `painters_lock` for as long as they use the
// reference.
std::shared_ptr<const Painters>& painters_slot() {
    static std::shared_ptr<const Painters> slot;
    return slot;
}

}  // namespace

// ---- Text forms ----

std::string text_form(const PointerDraw& d) {
    std::string out =
        "PointerDraw { tip: " + point_text(d.tip) + fmt::format(", height: {}, squash: {}, ring: ", d.height, d.squash);
    // Optional parts are written as Some(...) or None, so an absent ring or own pointer reads
    // differently from one full of zeros.
    out += d.ring ? fmt::format("Some(({}, {}), {}, {})", d.ring->centre.first, d.ring->centre.second, d.ring->radius,
                                d.ring->opacity)
                  : "None";
    out += ", blur: " + point_text(d.blur) +
           fmt::format(", alpha: {}, angle: {}, shape: \"{}\", own: ", d.alpha, d.angle, d.shape);
    out += d.own ? "Some(" + track::debug_text(*d.own) + ")" : "None";
    out += " }";
    return out;
}

std::string text_form(const KeysDraw& d) {
    // Doubled braces print as single ones.
    return fmt::format("KeysDraw {{ shown: (\"{}\", {}, {}), size: {}, top: {}, light: {} }}", d.shown.text,
                       d.shown.alpha, d.shown.pop, d.size, d.top, d.light);
}

std::string text_form(const DeviceDraw& d) {
    return fmt::format("DeviceDraw {{ kind: \"{}\", screen: ({}, {}, {}, {}), shadow: {} }}", d.kind, d.screen.x,
                       d.screen.y, d.screen.w, d.screen.h, d.shadow);
}

std::string text_form(const BackdropDraw& d) { return fmt::format("BackdropDraw {{ id: \"{}\" }}", d.id); }

// Takes the lock exclusively, so no reader sees a half-replaced pointer. Passing null removes the
// painters.
void set_painters(std::shared_ptr<const Painters> p) {
    std::unique_lock lock(painters_lock());
    painters_slot() = std::move(p);
}

// Returns a copy of the shared pointer, so the lock is held only for the copy and not while a
// painter runs.
std::shared_ptr<const Painters> painters() {
    std::shared_lock lock(painters_lock());
    return painters_slot();
}

// Each overload ties a record type to its kind; going through these keeps the kind and the payload
// in step.
live::LiveWhat live_what(PointerDraw d) { return what_of(live::LiveKind::Pointer, std::move(d)); }
live::LiveWhat live_what(KeysDraw d) { return what_of(live::LiveKind::Keys, std::move(d)); }
live::LiveWhat live_what(DeviceDraw d) { return what_of(live::LiveKind::Device, std::move(d)); }
live::LiveWhat live_what(BackdropDraw d) { return what_of(live::LiveKind::Backdrop, std::move(d)); }
const PointerDraw* pointer_of(const live::LiveDraw& draw) { return record_of<PointerDraw>(draw); }
const KeysDraw* keys_of(const live::LiveDraw& draw) { return record_of<KeysDraw>(draw); }

}  // namespace kavro_render::screen
