/*
 * Writes cuts, motions and words as JSON, and reads loosely typed facts back out of a picture's
 * extra object. The list writers call the single-item writers, and those send their times and
 * other fractional numbers through one guard against non-finite values. The readers treat a
 * missing key and a value of the wrong type alike, so callers need no type checks of their own.
 */
#include <kavro_core/json.h>
#include <kavro_run/timeline.h>

#include <boost/json.hpp>

#include <cmath>

namespace kavro_run::timeline {

namespace {

// JSON has no form for NaN or infinity, so these become null instead of spoiling the whole
// document.
boost::json::value seconds(double x) {
    if (!std::isfinite(x)) return nullptr;
    return x;
}

}  // namespace

boost::json::value motion_json(const Motion& m) {
    boost::json::object o;
    o["zoomFrom"] = seconds(m.zoom_from);
    o["zoomTo"] = seconds(m.zoom_to);
    o["panX"] = seconds(m.pan_x);
    o["panY"] = seconds(m.pan_y);
    if (m.centred) o["centred"] = *m.centred;
    if (m.ease) o["ease"] = *m.ease;
    return o;
}

boost::json::value cut_json(const Cut& c) {
    boost::json::object o;
    o["index"] = c.index;
    o["start"] = seconds(c.start);
    o["end"] = seconds(c.end);
    o["phraseIndex"] = c.phrase_index;
    if (c.item_index) o["itemIndex"] = *c.item_index;
    // Unlike the optional fields around it, this key is written even when there is no picture,
    // with null as its value.
    o["visual"] = c.visual ? boost::json::value(kavro_core::model::write_visual(*c.visual)) : nullptr;
    o["videoOffset"] = seconds(c.video_offset);
    o["motion"] = motion_json(c.motion);
    o["keyword"] = c.keyword;
    if (c.weak) o["weak"] = *c.weak;
    if (c.weak_reason) o["weakReason"] = *c.weak_reason;
    if (c.item) o["item"] = {{"kind", c.item->kind}, {"text", c.item->text}};
    if (c.overlay) o["overlay"] = items::overlay_json(c.overlay);
    if (c.speed) o["speed"] = seconds(*c.speed);
    if (c.transition_in) o["transitionIn"] = *c.transition_in;
    if (c.adjust) o["adjust"] = *c.adjust;
    return o;
}

boost::json::value cuts_json(std::span<const Cut> cuts) {
    boost::json::array a;
    a.reserve(cuts.size());
    for (const Cut& c : cuts) a.push_back(cut_json(c));
    return a;
}

boost::json::value word_json(const Word& w) {
    boost::json::object o;
    o["text"] = w.text;
    o["start"] = seconds(w.start);
    o["end"] = seconds(w.end);
    // Written as true or left out, never as false, so a reader has to take a missing key as false.
    if (w.cut) o["cut"] = true;
    return o;
}

boost::json::value words_json(std::span<const Word> words) {
    boost::json::array a;
    a.reserve(words.size());
    for (const Word& w : words) a.push_back(word_json(w));
    return a;
}

// Numbers held as text do not count: an extra value of "12" gives nothing, while 12 gives 12.0.
std::optional<double> n(const Visual& pic, std::string_view key) {
    const auto* v = pic.extra.if_contains(key);
    if (!v || !v->is_number()) return std::nullopt;
    return kavro_core::json::as_number(*v);
}

// Only a real boolean true counts; 1, "true" and a missing key all give false.
bool flag(const Visual& pic, std::string_view key) {
    const auto* v = pic.extra.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

// The pointer leads into pic itself, so it must not be used after pic is gone or its extra object
// has changed.
const boost::json::object* vision(const Visual& pic) {
    const auto* v = pic.extra.if_contains("vision");
    return v ? v->if_object() : nullptr;
}

// An empty tier counts as no tier, so callers can take a present value as a real verdict.
std::optional<std::string_view> tier(const Visual& pic) {
    const auto* o = vision(pic);
    if (!o) return std::nullopt;
    const auto t = kavro_core::json::str_of(*o, "tier");
    if (!t || t->empty()) return std::nullopt;
    return t;
}

// An empty string is returned as present, unlike in tier, and the view borrows from pic.
std::optional<std::string_view> text(const Visual& pic, std::string_view key) {
    const auto* v = pic.extra.if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

}  // namespace kavro_run::timeline
