/*
 * Turns a text recipe into an image visual and keeps its layer at the right scale when the recipe,
 * its size or the frame changes. Sizes flow one way: a frame name becomes pixels, content and
 * frame pixels become a natural scale, and that is limited before it is stored in the layer's
 * transform. A new layer gets its scale from first_scale and place_centred, while with_live_recipe
 * rescales a layer that is already placed, using the size stored in its visual as the old size.
 */
#include "kavro_core/edits/live_text.h"

#include "kavro_core/frames.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::live_text {

namespace {

constexpr double LEAST_SCALE = 0.05;
constexpr double MOST_SCALE = 5;
constexpr std::size_t NAME_WORDS = 4;
constexpr std::size_t NAME_UNITS = 40;

// A minimum that takes the other operand when one is not a number.
double live_min(double a, double b) {
    // Content of 0 by 0 makes natural_scale compute 0 / 0. Taking the frame width instead gives 0
    // / 1920 = 0, which the limit then lifts to 0.05, where std::min could have handed the NaN on.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

double live_scale_limit(double s) { return s < LEAST_SCALE ? LEAST_SCALE : s > MOST_SCALE ? MOST_SCALE : s; }

// JSON has no form for infinity or NaN, so such a value is stored as null.
json::Value live_number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

// A side of the content's size, 1 when it is not stored or 0.
double live_side(double side) { return side != 0 ? side : 1.0; }

std::string_view live_words(const json::Value& recipe) {
    const json::Object* o = recipe.if_object();
    return o != nullptr ? json::str_of(*o, "text").value_or("") : std::string_view{};
}

// Multiplies a keyed scale track by `factor`, each value limited and rounded to four decimals.
void live_scale_track(json::Object& keys, std::string_view track, double factor) {
    json::Value* list = keys.if_contains(track);
    if (list == nullptr || !list->is_array()) return;
    for (json::Value& key : list->get_array()) {
        json::Object* k = key.if_object();
        if (k == nullptr) continue;
        const auto v = json::num_of(*k, "v");
        if (!v) continue;
        // Limiting comes before rounding, and both limits are whole multiples of 0.0001, so
        // rounding can't push a value out of range. A factor of 1.5 on 0.33333 gives 0.499995,
        // stored as 0.5.
        json::set(*k, "v", std::floor(live_scale_limit(factor * *v) * 10000 + 0.5) / 10000);
    }
}

}  // namespace

// The shorter side is fixed at 1080. The longer one is rounded at half its length and then
// doubled, so it is always even: 16 by 9 gives 1920, and 11 by 16 gives 540 * 16 / 11 = 785.45, so
// 785 and a height of 1570.
std::pair<double, double> frame_pixels(std::string_view frame) {
    const frames::Ratio r = frames::ratio(frame);
    const double lo = std::min(r.width, r.height), hi = std::max(r.width, r.height);
    const double longer = 2 * std::floor(540 * hi / lo + 0.5);
    return r.width < r.height ? std::pair{1080.0, longer} : std::pair{longer, 1080.0};
}

// The minimum is the content's width once fitted inside the frame, so the result is the scale at
// which the content has its own pixel size. For 960 by 540 in 1920 by 1080 the fitted width is
// 1920 and the result 0.5.
double natural_scale(double w, double h, double fw, double fh) { return w / live_min(fw, w * fh / h); }

std::string live_text_name(std::string_view text) {
    std::string out;
    std::size_t words = 0, i = 0;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < text.size() && words < NAME_WORDS) {
        while (i < text.size() && space(text[i])) ++i;
        const std::size_t from = i;
        while (i < text.size() && !space(text[i])) ++i;
        // Trailing white space leaves an empty word here; skipping it avoids a stray space at the
        // end of the name.
        if (i > from) {
            if (!out.empty()) out += ' ';
            out.append(text.substr(from, i - from));
            ++words;
        }
    }
    // The length cut comes after joining, so it can fall inside a word.
    return kavro_core::text::utf16_prefix(out, NAME_UNITS);
}

model::Visual live_text_visual(std::string_view visual_id, const json::Value& recipe, double width, double height) {
    return live_visual(visual_id, live_text_name(live_words(recipe)), recipe, width, height);
}

model::Visual live_visual(std::string_view visual_id, std::string_view name, const json::Value& recipe, double width,
                          double height) {
    model::Visual v;
    v.id = std::string(visual_id);
    v.kind = "image";
    json::Object extra;
    extra["pexelsId"] = 0;
    extra["query"] = "";
    extra["sourceUrl"] = "";
    extra["creatorName"] = name;
    extra["creatorUrl"] = "";
    extra["thumbnailUrl"] = "";
    extra["width"] = live_number(width);
    extra["height"] = live_number(height);
    extra["source"] = "local";
    // with_live_recipe later replaces this member, together with the width, height and creatorName
    // set above.
    extra["graphic"] = recipe;
    v.extra = std::move(extra);
    return v;
}

double first_scale(double width, double height, std::string_view frame) {
    const auto [fw, fh] = frame_pixels(frame);
    return live_scale_limit(natural_scale(width, height, fw, fh));
}

void place_centred(overlays::Overlay& layer, double scale) {
    // The whole transform is replaced, so an earlier scaleY or rotation does not survive.
    json::set(layer.extra, "transform",
              json::Object{{"scale", live_number(scale)}, {"x", 0}, {"y", 0}, {"rotation", 0}});
}

std::pair<double, double> content_size(const model::Visual& visual) {
    return {json::num_of(visual.extra, "width").value_or(0), json::num_of(visual.extra, "height").value_or(0)};
}

overlays::Overlay with_live_recipe(overlays::Overlay layer, const json::Value& recipe, std::string_view old_frame,
                                   std::string_view new_frame, double width, double height) {
    // The old size has to be read before the new width and height are written below, or the factor
    // would compare the new size with itself.
    const auto [stored_w, stored_h] = content_size(layer.visual);
    const double vw = live_side(stored_w), vh = live_side(stored_h);
    const auto [ofw, ofh] = frame_pixels(old_frame);
    const auto [nfw, nfh] = frame_pixels(new_frame);
    const double s0 = natural_scale(vw, vh, ofw, ofh);
    const json::Value* stored = layer.extra.if_contains("transform");
    // A layer without a transform is treated as centred at its old natural scale, so it ends at
    // the new natural scale, within the limits.
    json::Object t = stored != nullptr && stored->is_object()
                         ? stored->get_object()
                         : json::Object{{"scale", live_number(s0)}, {"x", 0}, {"y", 0}, {"rotation", 0}};
    const double current = json::num_of(t, "scale").value_or(s0);
    // The factor keeps the size chosen by the user relative to the natural one. Content going from
    // 960 by 540 to 480 by 270 in a 1920 by 1080 frame has natural scales 0.5 and 0.25, so the
    // factor is 0.5 and a stored scale of 1 becomes 0.5, still twice natural.
    const double factor = natural_scale(width, height, nfw, nfh) / s0;
    json::set(t, "scale", live_number(live_scale_limit(factor * current)));
    // A missing scaleY stays missing instead of being filled in.
    if (const auto sy = json::num_of(t, "scaleY")) json::set(t, "scaleY", live_number(live_scale_limit(factor * *sy)));
    json::set(layer.extra, "transform", std::move(t));
    if (const json::Value* keys = layer.extra.if_contains("keys"); keys != nullptr && keys->is_object()) {
        // Keyed scales need the same factor as the transform, or an animated layer would jump back
        // to its old size.
        json::Object k = keys->get_object();
        live_scale_track(k, "scale", factor);
        live_scale_track(k, "scaleY", factor);
        json::set(layer.extra, "keys", std::move(k));
    }
    json::set(layer.visual.extra, "width", live_number(width));
    json::set(layer.visual.extra, "height", live_number(height));
    json::set(layer.visual.extra, "creatorName", json::Value(live_text_name(live_words(recipe))));
    json::set(layer.visual.extra, "graphic", recipe);
    return layer;
}

const json::Value* title_recipe(const overlays::Overlay& layer) {
    const auto kind = model::graphic_kind(layer.visual);
    return kind && *kind == "glyphworks" ? model::graphic(layer.visual) : nullptr;
}

}  // namespace kavro_core::edits::live_text
