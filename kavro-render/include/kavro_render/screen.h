// What a screen recording adds to a frame: its pointer track (read once per file version), the pointer and
// keystroke layers drawn over it, the framing, zoom and tilt of its own layer, the device frame around it and the
// backdrop under it. The pictures of the pointer, the keys and the device need the 2D canvas and are painted by
// the painters the text library installs (`set_painters`); the backdrop is computed here.
#pragma once

#include "kavro_core/recording/keys.h"
#include "kavro_core/recording/screen.h"
#include "kavro_core/recording/track.h"
#include "kavro_core/recording/zoom.h"
#include "kavro_render/live.h"
#include "kavro_render/plan.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_render::screen {

namespace track = kavro_core::recording::track;
namespace zoom = kavro_core::recording::zoom;
using kavro_core::recording::screen::ScreenLook;
using FramePoint = std::pair<double, double>;

/// The click ring: centre in frame pixels, radius in pixels, opacity 0 … 1.
struct Ring {
    FramePoint centre{0, 0};
    double radius = 0;
    double opacity = 0;
    bool operator==(const Ring&) const = default;
};

/// The recorded pointer at one frame, in frame pixels.
struct PointerDraw {
    FramePoint tip{0, 0};  ///< the hot spot
    double height = 22;    ///< the pointer's height
    double squash = 1;     ///< click bounce scale
    std::optional<Ring> ring;
    FramePoint blur{0, 0};  ///< movement over the last 1/60 s; (0, 0) without motion blur
    double alpha = 1;
    double angle = 0;  ///< sway tilt, degrees
    std::string shape = "arrow";
    std::optional<track::OwnCursor> own;  ///< the captured cursor picture in use
    bool operator==(const PointerDraw&) const = default;
};

/// The keystroke badge at one frame.
struct KeysDraw {
    track::KeysShown shown;
    double size = 1;     ///< 0.5 … 2
    bool top = false;    ///< near the top edge, else the bottom
    bool light = false;  ///< light badge, else dark
    bool operator==(const KeysDraw&) const = default;
};

/// The device frame around a framed recording.
struct DeviceDraw {
    std::string kind;    ///< "window", "laptop" or "browser"
    rects::Rect screen;  ///< where the recording's picture sits, frame pixels
    double shadow = 55;  ///< 0 … 100
    bool operator==(const DeviceDraw&) const = default;
};

/// A named gradient or wallpaper filling the frame.
struct BackdropDraw {
    std::string id;
    bool operator==(const BackdropDraw&) const = default;
};

/// The canonical text forms the live layers' picture keys are made from: every field in order.
[[nodiscard]] std::string text_form(const PointerDraw& d);
[[nodiscard]] std::string text_form(const KeysDraw& d);
[[nodiscard]] std::string text_form(const DeviceDraw& d);
[[nodiscard]] std::string text_form(const BackdropDraw& d);

/// The painters of the records that need the 2D canvas; each gives none when it draws nothing. Called on any
/// rendering thread.
struct Painters {
    std::function<std::optional<live::LivePicture>(const PointerDraw&)> pointer;
    std::function<std::optional<live::LivePicture>(const KeysDraw&, std::uint32_t width, std::uint32_t height)> keys;
    std::function<std::optional<live::LivePicture>(const DeviceDraw&, std::uint32_t width, std::uint32_t height)>
        device;
};
/// Installs the process-wide painters (the text library installs its own at start); none removes them.
void set_painters(std::shared_ptr<const Painters> painters);
[[nodiscard]] std::shared_ptr<const Painters> painters();

/// The live payload of each record, drawn by the installed painters (the backdrop by `raster_backdrop`).
[[nodiscard]] live::LiveWhat live_what(PointerDraw d);
[[nodiscard]] live::LiveWhat live_what(KeysDraw d);
[[nodiscard]] live::LiveWhat live_what(DeviceDraw d);
[[nodiscard]] live::LiveWhat live_what(BackdropDraw d);
/// The record a live layer carries, or none when it carries another kind.
[[nodiscard]] const PointerDraw* pointer_of(const live::LiveDraw& draw);
[[nodiscard]] const KeysDraw* keys_of(const live::LiveDraw& draw);

/// The pointer track recorded with a video file: "{stem}.pointer.json" beside it. Read once per version of the
/// file (its length and modification time) and shared; none when the file is missing or unreadable.
[[nodiscard]] std::shared_ptr<const track::PointerTrack> track_for(const std::filesystem::path& video);

/// The pointer layer (when the pointer shows) and the keys layer (when keys show), pointer first, for the
/// recording's own layer at this frame. `span` gives the file times shown at the clip's start and end.
[[nodiscard]] std::vector<plan::Layer> extras(const ScreenLook& look, const track::PointerTrack& track,
                                              const plan::Layer& layer, std::string_view id,
                                              std::optional<std::pair<double, double>> span, double width,
                                              double height);

/// A full-frame live layer that belongs to no timeline item.
[[nodiscard]] plan::Layer live_layer(std::string id, live::LiveWhat what, double width, double height);
/// A point of the layer's box (box pixels) in frame pixels: flip, corner pin, placement, pose.
[[nodiscard]] FramePoint frame_point(const plan::Layer& layer, double x, double y);
/// The linear scale from the layer's box pixels to frame pixels (the corner pin left out).
[[nodiscard]] double frame_scale(const plan::Layer& layer);

/// Where a framed recording's picture goes: shrunk into the frame with `padding` percent of its shorter side
/// around it, inside the device when one is named.
[[nodiscard]] rects::Rect framed_picture(const std::optional<std::string>& device, double picture_w, double picture_h,
                                         double frame_w, double frame_h, double padding);
/// The picture enlarged by the zoom about its focus, kept inside the visible part (or the whole box when framed).
[[nodiscard]] rects::Rect zoomed_picture(rects::Rect picture, const zoom::ZoomState& zoom, bool framed, double box_w,
                                         double box_h);
/// Gives the layer the zoom's tilt as a corner pin; a zoom without tilt leaves it as it is.
void apply_tilt(plan::Layer& layer, const zoom::ZoomState& zoom);
/// A device's body around its screen and its corner radius.
[[nodiscard]] std::pair<rects::Rect, double> device_body(std::string_view kind, rects::Rect screen);
/// The ground under a framed recording; none leaves the ground as it was.
[[nodiscard]] std::optional<plan::Ground> backdrop_ground(const kavro_core::recording::screen::Backdrop& backdrop,
                                                          plan::Media& media, const plan::Source& source,
                                                          double picture_w, double picture_h, double frame_w,
                                                          double frame_h);

/// The whole-frame picture of a named wallpaper or, failing that, a named gradient; none for another name.
[[nodiscard]] std::optional<live::LivePicture> raster_backdrop(const BackdropDraw& draw, std::uint32_t width,
                                                               std::uint32_t height);

}  // namespace kavro_render::screen

namespace kavro_render::screen {

/// The visual is a screen recording: its "recording" is a non-empty text.
[[nodiscard]] bool is_recording(const kavro_core::model::Visual& visual);

/// The framing, zoom and tilt a screen recording's look gives its own layer (`layer`, already built with its
/// picture fitted), for a main-track cut (`Framing::Cut`, which may be framed over a backdrop that replaces
/// `ground`) or an overlay (`Framing::Overlay`, never framed). `iw`, `ih` the recording's pixel size. Returns
/// whether the layer is framed.
enum class Framing { Cut, Overlay };
bool look_layer(const ScreenLook& look, const track::PointerTrack* track, Framing framing, plan::Layer& layer,
                plan::Ground& ground, plan::Media& media, double iw, double ih, double W, double H);

/// The layers a clip's screen-recording look adds over its own layer `base`: the pointer and the keys. Nothing
/// for a clip that is no recording, has no look, no file or no pointer track.
[[nodiscard]] std::vector<plan::Layer> recording_extras(const kavro_core::model::Shown& clip,
                                                        const kavro_core::model::Visual& visual,
                                                        const plan::Layer& base, plan::Media& media, double W, double H,
                                                        std::string_view id);

/// The radius of a layer's rounded corners in frame pixels, as the renderer rounds its kept picture: 0 without a
/// style.
[[nodiscard]] double corner_radius(const plan::Layer& l);

/// Whether a recording's layer is placed plainly over the whole frame: unmoved, unscaled and unturned in its box the
/// frame's size, opaque, mixed normally, with no mask, look, pose, motion samples, pin or mask stroke; its picture
/// then lies in its picture rectangle and shows in its kept one, rounded.
[[nodiscard]] bool placed_plainly(const plan::Layer& l, double W, double H);

/// Whether a recording's layer, zoomed in to the frame's edges, fills the frame but for its rounded corners: placed
/// plainly over the whole frame, opaque, its kept picture reaching each edge of the frame. Only where two of its
/// edges meet inside the frame or near it does what lies under it show.
[[nodiscard]] bool fills_frame(const plan::Layer& l, double W, double H);

/// Whether a recording's layer, zoomed in past the frame's edges, hides all that lies under it: it fills the frame
/// (`fills_frame`), its kept picture reaching beyond the frame by more than its rounded corners wherever two edges
/// meet.
[[nodiscard]] bool covers_frame(const plan::Layer& l, double W, double H);

/// The device frame layer under a framed main-track recording whose look names a device, its pointer track `track`
/// and the recording shown at `at` seconds; none otherwise. While a zoom moves it, the device is drawn once at the
/// largest scale of the zooms about it and the layer places that picture where the zoom puts the device
/// (`plan::LiveSource` pictures drawn in a frame of their own are laid scaled into the layer's picture).
[[nodiscard]] std::optional<plan::Layer> device_layer(const ScreenLook& look, const plan::Layer& base,
                                                      std::string_view id, double W, double H,
                                                      const track::PointerTrack* track = nullptr, double at = 0);

}  // namespace kavro_render::screen
