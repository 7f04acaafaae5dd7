// Arbitrary bytes through the whole document path: parse, strict read, open (cleaning every list), write,
// indented text. A written document must read and open again, and cleaning what was cleaned changes
// nothing in the layer, music and effect lists nor the markers' ids and times (a marker name cut at 80 characters
// may end in a space that the next cleaning trims); what opening left out or changed is said.
#include "kavro_core/clip_bounds.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kavro_core;

bool has_non_finite(const json::Value& v) {
    switch (v.kind()) {
        case boost::json::kind::double_:
            return !std::isfinite(v.get_double());
        case boost::json::kind::array:
            for (const json::Value& e : v.get_array()) {
                if (has_non_finite(e)) return true;
            }
            return false;
        case boost::json::kind::object:
            for (const auto& kv : v.get_object()) {
                if (has_non_finite(kv.value())) return true;
            }
            return false;
        default:
            return false;
    }
}

bool number_within(const json::Kept& o, std::string_view key, double low, double high) {
    const json::Value* v = o.if_contains(key);
    const auto x = v != nullptr ? json::as_number(*v) : std::nullopt;
    return !x || (*x >= low && *x <= high);
}

// What opening kept of the layers, songs and markers lies within the video and within what the tools give.
bool within_bounds(const editor_doc::EditorDoc& doc) {
    const double duration = doc.project.duration;
    const double slack = 0.000001;
    for (const overlays::Overlay& o : doc.overlays) {
        if (!(o.start >= 0 && o.end <= duration + slack && o.start < o.end)) return false;
        if (!number_within(o.extra, "speed", speed::MIN_SPEED, speed::MAX_SPEED)) return false;
        if (!number_within(o.visual.extra, "durationSeconds", -1e300, clip_bounds::MAX_SOURCE_SECONDS)) return false;
        for (std::string_view side : {"width", "height"}) {
            if (!number_within(o.visual.extra, side, -1e300, clip_bounds::MAX_SIDE)) return false;
        }
    }
    for (const music::MusicClip& c : doc.music) {
        if (!(c.end <= std::max(duration, 0.0) + slack && c.track.duration <= music::MAX_CLIP_TIME)) return false;
        if (!(c.offset <= c.track.duration)) return false;
    }
    for (const edits::markers::Marker& m : doc.markers) {
        if (!(m.time >= 0 && m.time <= std::max(duration, 0.0) + frame_grid::TIME_TOLERANCE)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    const bool non_finite = has_non_finite(*value);
    auto project = model::read_project(std::move(*value));
    if (!project) return 0;
    editor_doc::EditorDoc doc = editor_doc::EditorDoc::make(std::move(*project), "/fuzz");
    (void)doc.frame();
    const std::string text = json::to_pretty(doc.data());

    auto again = json::parse(text);
    if (!again) std::abort();  // our own output must parse
    auto reread = model::read_project(std::move(*again));
    if (!reread) {
        if (non_finite) return 0;  // a non-finite required number is written as null, which no longer reads
        std::abort();
    }
    editor_doc::EditorDoc second = editor_doc::EditorDoc::make(std::move(*reread), "/fuzz");
    bool markers_same = second.markers.size() == doc.markers.size();
    for (std::size_t i = 0; markers_same && i < doc.markers.size(); ++i) {
        markers_same = second.markers[i].id == doc.markers[i].id && second.markers[i].time == doc.markers[i].time;
    }
    if (second.overlays != doc.overlays || second.effects != doc.effects || !markers_same) {
        if (!non_finite) std::abort();
    }
    // What the editor wrote reopens as it holds it: every song on its lane and place, nothing left out or changed.
    if (!non_finite && (second.music != doc.music || second.dropped != 0 || !second.said.changes.empty())) {
        std::abort();
    }
    // Every value opening kept lies within what the editor's tools allow.
    if (!within_bounds(doc)) std::abort();
    // Whatever was left out is said, and what is said is no more than was left out.
    const auto said = kept_clips::sentence(doc.dropped, doc.said);
    if (said.has_value() != (doc.dropped > 0 || !doc.said.changes.empty())) std::abort();
    if (doc.said.names.size() > std::min<std::uint64_t>(doc.dropped, kept_clips::NAMED)) std::abort();
    return 0;
}
