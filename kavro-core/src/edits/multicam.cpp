/*
 * Groups several video layers into one layer that can switch between their angles, and keeps them
 * in step when it does. The group lives as a "multicam" record in the layer's extra data, holding
 * every angle's visual and time shift plus the index of the one shown. make_multicam writes the
 * record, multicam_of reads it back with full checks, and switch_angle uses showing to swap the
 * visual and video offset while the layer keeps its place in time. A request that can't be met
 * returns nullopt and leaves the caller's layers unchanged.
 */
#include "kavro_core/edits/multicam.h"

#include "kavro_core/edits/layers.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::multicam {

using kavro_core::overlays::Overlay;

namespace {

// A multicam record exactly as stored: each named member once, others ignored.
std::optional<Multicam> read(const json::Object& o) {
    // Reading is all or nothing: one bad angle rejects the whole record, since leaving it out
    // would shift the indexes of those after it.
    auto id = json::str_of(o, "id");
    const json::Value* angle = o.if_contains("angle");
    const json::Value* angles = o.if_contains("angles");
    if (!id || angle == nullptr || angles == nullptr || !angles->is_array()) return std::nullopt;
    std::uint64_t shown = 0;
    // A whole number may be held as signed or unsigned, so both are accepted. A negative one or
    // one held as a double is refused.
    if (angle->is_int64() && angle->get_int64() >= 0) {
        shown = static_cast<std::uint64_t>(angle->get_int64());
    } else if (angle->is_uint64()) {
        shown = angle->get_uint64();
    } else {
        return std::nullopt;
    }
    const json::Array& list = angles->get_array();
    // The shown index must point into the list: with three angles, 0 to 2 are accepted and 3 is
    // not.
    if (list.size() < MIN_ANGLES || list.size() > MAX_ANGLES || shown >= list.size()) return std::nullopt;
    Multicam m{std::string(*id), shown, {}};
    for (const json::Value& a : list) {
        const json::Object* entry = a.if_object();
        if (entry == nullptr) return std::nullopt;
        const json::Value* visual = entry->if_contains("visual");
        const auto shift = json::num_of(*entry, "shift");
        if (visual == nullptr || !visual->is_object() || json::str_of(visual->get_object(), "kind") != "video" ||
            !shift || !std::isfinite(*shift)) {
            return std::nullopt;
        }
        auto v = model::read_visual(json::Object(visual->get_object()));
        if (!v) return std::nullopt;
        m.angles.push_back(Angle{std::move(*v), *shift});
    }
    return m;
}

}  // namespace

json::Object write_multicam(const Multicam& m) {
    json::Array angles;
    for (const Angle& a : m.angles) {
        angles.push_back(json::Object{{"visual", model::write_visual(a.visual)}, {"shift", json::num(a.shift)}});
    }
    return json::Object{{"id", m.id}, {"angle", m.angle}, {"angles", std::move(angles)}};
}

// A damaged record gives the same answer as none, so make_multicam accepts such a layer as a plain
// one and replaces the record.
std::optional<Multicam> multicam_of(const json::Kept& kept) {
    const json::Value* v = kept.if_contains("multicam");
    if (v == nullptr || !v->is_object()) return std::nullopt;
    return read(v->get_object());
}

std::optional<lists::List<Overlay>> make_multicam(const lists::List<Overlay>& layers,
                                                  const std::vector<std::string>& ids,
                                                  const std::map<std::string, double, std::less<>>& sync,
                                                  std::string_view multicam_id) {
    // These point into `layers`, which must stay untouched while they are used. Looping over the
    // layers means an unknown id is ignored and a repeated one counts once.
    std::vector<const Overlay*> picked;
    for (const Overlay& o : layers) {
        if (std::find(ids.begin(), ids.end(), o.id) != ids.end()) picked.push_back(&o);
    }
    if (picked.size() < MIN_ANGLES || picked.size() > MAX_ANGLES) return std::nullopt;
    for (const Overlay* o : picked) {
        if (o->visual.kind != "video" || multicam_of(o->extra)) return std::nullopt;
    }
    // The earliest layer, or the one on the lowest lane among equal starts, becomes angle 0 and
    // the base that the others are measured from.
    std::stable_sort(picked.begin(), picked.end(), [](const Overlay* a, const Overlay* b) {
        if (a->start != b->start) return a->start < b->start;
        return a->lane < b->lane;
    });
    Multicam m{std::string(multicam_id), 0, {}};
    for (std::size_t k = 0; k < picked.size(); ++k) {
        double shift = 0;
        if (k > 0) {
            // Shifts are looked up by the visual's id, not the layer's, and a missing one counts
            // as 0. They are rounded to the millisecond: 1.23456 becomes 1.235.
            auto found = sync.find(picked[k]->visual.id);
            if (found != sync.end()) shift = std::floor(found->second * 1000 + 0.5) / 1000;
        }
        m.angles.push_back(Angle{picked[k]->visual, shift});
    }
    const std::string base_id = picked.front()->id;
    lists::List<Overlay> out;
    for (const Overlay& o : layers) {
        // The base keeps its place, times and other data and gains the record; the other picked
        // layers are dropped. Lanes are compacted last because those layers may leave empty ones
        // behind.
        if (o.id == base_id) {
            Overlay base = o;
            json::set(base.extra, "multicam", write_multicam(m));
            out.push_back(std::move(base));
        } else if (std::find(ids.begin(), ids.end(), o.id) == ids.end()) {
            out.push_back(o);
        }
    }
    return overlays::compact_lanes(std::move(out));
}

std::optional<Overlay> showing(const Overlay& layer, const Multicam& m, std::uint64_t k) {
    if (m.angle >= m.angles.size() || k >= m.angles.size()) return std::nullopt;
    // Taking off the current shift and adding the new one keeps the same moment on screen. At
    // offset 5 with shifts 1 and 3 the new offset is 7, and switching back gives 5 again.
    const double offset = json::round_us(layer.video_offset - m.angles[m.angle].shift + m.angles[k].shift);
    // A negative offset would mean starting before the angle's video begins: offset 0.5, going
    // from shift 2 to 0, gives -1.5 and is refused.
    if (offset < 0) return std::nullopt;
    Overlay out = layer;
    out.visual = m.angles[k].visual;
    out.video_offset = offset;
    // The full list of angles is carried along with only the index changed, so the layer can be
    // switched again later.
    Multicam shown = m;
    shown.angle = k;
    json::set(out.extra, "multicam", write_multicam(shown));
    return out;
}

std::optional<std::pair<lists::List<Overlay>, std::string>> switch_angle(const lists::List<Overlay>& layers,
                                                                         std::string_view id, std::uint64_t k,
                                                                         std::optional<double> time,
                                                                         std::string second_id, double fps) {
    const auto it = std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == layers.end()) return std::nullopt;
    const auto m = multicam_of(it->extra);
    if (!m || k >= m->angles.size() || k == m->angle) return std::nullopt;
    // A time more than a microsecond inside the layer splits it, and only the later piece changes
    // angle. For a layer from 2 to 8, a time of 5 splits it, while 2, 20 or no time switches the
    // whole layer.
    if (time && *time > it->start + 1e-6 && *time < it->end - 1e-6) {
        auto split = layers::split_overlay_at(layers, id, second_id, *time, fps);
        if (!split) return std::nullopt;
        auto& list = split->first;
        // second_id is still needed here and in the result, so it may be moved only in the return.
        // The lookup relies on the split giving that id to the later piece.
        const auto second = std::find_if(list.begin(), list.end(), [&](const Overlay& o) { return o.id == second_id; });
        auto shown = showing(*second, *m, k);
        // The split was made on a separate list, so giving up here does not leave the caller with
        // a cut layer.
        if (!shown) return std::nullopt;
        list.set(static_cast<std::size_t>(second - list.begin()), std::move(*shown));
        return std::pair{std::move(list), std::move(second_id)};
    }
    auto shown = showing(*it, *m, k);
    if (!shown) return std::nullopt;
    lists::List<Overlay> out = layers;
    out.set(static_cast<std::size_t>(it - layers.begin()), std::move(*shown));
    // The returned id names the layer now showing angle k: the original here, the later piece
    // after a split.
    return std::pair{std::move(out), std::string(id)};
}

}  // namespace kavro_core::edits::multicam
