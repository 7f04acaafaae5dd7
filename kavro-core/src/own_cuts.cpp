// Cut edits of an own-footage main track: moving, copying, placing, trimming, inserting media and lowering layers.
#include "detail/own_times.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/keys.h"
#include "kavro_core/edits/link.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace kavro_core::own_track {

using model::Item;

namespace {

// Starts and ends within this of each other count as the same time when a trim is weighed.
constexpr double UNCHANGED = 0.000000001;
using detail::TOUCH;

std::ptrdiff_t at(std::size_t k) { return static_cast<std::ptrdiff_t>(k); }

bool is_video(const Item& cut) { return cut.shot().visual && cut.shot().visual->kind == "video"; }

double limited_by_source(const Item& cut, double end) {
    const auto latest = source_end(cut);
    return latest ? std::min(end, *latest) : end;
}

// The earliest start the cut's footage allows; none for a picture.
std::optional<double> source_start(const Item& cut) {
    if (!is_video(cut)) return std::nullopt;
    return cut.start - cut.shot().video_offset / speed::rate_of(model::shown(cut));
}

// The start of the first cut after `position` that is not a gap.
std::optional<double> next_start(const lists::List<Item>& cuts, std::size_t position) {
    for (std::size_t k = position + 1; k < cuts.size(); ++k) {
        if (!model::is_gap(cuts[k])) return cuts[k].start;
    }
    return std::nullopt;
}

lists::List<Item> without_gaps(lists::List<Item> cuts) {
    cuts.erase_if([](const Item& c) { return model::is_gap(c); });
    return cuts;
}

// Makes room for `length` seconds from `from`: the cuts starting there or later (in track order) move right only as
// far as they must to clear it and each other, so black after them takes up the push and the track grows only by what
// no black could hold.
// A run of cuts back to back moves by one amount (the reach is carried unrounded), so each keeps its length as a
// shift of the whole run would; the first cut that needs no room ends the push.
void open_room(lists::List<Item>& cuts, double from, double length) {
    double reach = from + length;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (!(cuts[k].start >= from - TOUCH)) continue;
        if (!(cuts[k].start < reach - TOUCH)) break;
        Item& moved = cuts.edit(k);
        const double by = reach - moved.start;
        reach = moved.end + by;
        moved.start = json::round_us(moved.start + by);
        moved.end = json::round_us(reach);
    }
}

// Where a cut (or a group) let go at `start` lands when it overlaps `on`, the first cut it overlaps: let go within
// the first half of `on`, before it; within its second half, after it; let go before `on`, where it was let go (`on`
// then moves out of its way).
double landing_on(const Item& on, double start) {
    if (!(start > on.start + TOUCH)) return start;
    return start < (on.start + on.end) / 2 ? on.start : on.end;
}

// Inserts `cut` at `p`, starting where the cut before it ends; the cuts after it move right by its length.
lists::List<Item> insert_shifting(lists::List<Item> cuts, Item cut, std::size_t p, double length) {
    p = std::min(p, cuts.size());
    cut.start = p == 0 ? 0.0 : cuts[p - 1].end;
    cut.end = json::round_us(cut.start + length);
    // The track is made anew in one pass: the cuts before keep their places and stay shared, every later cut moves
    // and is copied side by side with the others, renumbered while at hand. Copying the table of a long track first
    // and then replacing its later half counted every cut's storage twice.
    lists::List<Item> out;
    {
        lists::List<Item>::Remake made(out, cuts, cuts.size() + 1);
        for (std::size_t k = 0; k < p; ++k) {
            if (cuts[k].index_shift != 0) {
                made.copy(k).index_shift = 0;
            } else {
                made.share(k);
            }
        }
        for (std::size_t k = p; k < cuts.size(); ++k) {
            Item& later = made.copy(k);
            later.start = json::round_us(later.start + length);
            later.end = json::round_us(later.end + length);
            later.index_shift = 0;
        }
    }
    out.insert(out.begin() + at(p), std::move(cut));
    return out;
}

}  // namespace

std::optional<double> source_end(const Item& cut) {
    if (!is_video(cut)) return std::nullopt;
    const auto duration = json::num_of(cut.shot().visual->extra, "durationSeconds");
    if (!duration || *duration == 0) return std::nullopt;
    const double rate = speed::rate_of(model::shown(cut));
    return std::max(cut.start + MIN_CUT_SECONDS, cut.start + std::max(*duration - cut.shot().video_offset, 0.0) / rate);
}

double room_to_grow(const lists::List<Item>& cuts) {
    const double end = cuts.empty() ? 0.0 : cuts.back().end;
    return std::isfinite(end) ? std::max(model::LATEST_END - end, 0.0) : 0.0;
}

lists::List<Item> within_latest_end(lists::List<Item> before, lists::List<Item> after) {
    const double was = before.empty() ? 0.0 : before.back().end;
    const double now = after.empty() ? 0.0 : after.back().end;
    return now <= std::max(model::LATEST_END, was) + TOUCH ? after : before;
}

lists::List<Item> move_own_cut(lists::List<Item> cuts, std::size_t from, std::size_t to) {
    if (from == to || from >= cuts.size() || to >= cuts.size()) return cuts;
    cuts.move(from, to);
    // A cut moved out from between two gaps leaves them side by side: they are one stretch of nothing, and the track
    // holds them as one, as it is saved and opened again.
    return edits::gaps::tidy_gaps(laid_out(std::move(cuts)));
}

lists::List<Item> copy_own_cut(lists::List<Item> cuts, std::size_t from, std::size_t to) {
    if (from >= cuts.size() || model::is_gap(cuts[from]) || to > cuts.size()) return cuts;
    if (cuts[from].end - cuts[from].start > room_to_grow(cuts)) return cuts;
    Item copy = cuts[from];
    json::remove(copy.extra, "compound");
    cuts.insert(cuts.begin() + at(to), std::move(copy));
    return laid_out(std::move(cuts));
}

lists::List<Item> move_own_cuts(lists::List<Item> cuts, const std::vector<std::size_t>& positions, std::size_t target) {
    std::vector<std::size_t> picked;
    for (std::size_t p : positions) {
        if (p < cuts.size() && !model::is_gap(cuts[p])) picked.push_back(p);
    }
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    if (picked.empty() || target >= cuts.size() || std::binary_search(picked.begin(), picked.end(), target)) {
        return cuts;
    }
    const bool after = picked.back() < target;
    lists::List<Item> block;
    lists::List<Item> out;
    out.reserve(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (std::binary_search(picked.begin(), picked.end(), k)) block.push_back_from(cuts, k);
    }
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (std::binary_search(picked.begin(), picked.end(), k)) continue;
        if (k == target && !after) out.append(block);
        out.push_back_from(cuts, k);
        if (k == target && after) out.append(block);
    }
    return packed(std::move(out));
}

lists::List<Item> trim_own_end(lists::List<Item> cuts, std::size_t position, double end, const LayOut& lay) {
    if (position >= cuts.size() || !std::isfinite(end)) return cuts;
    const Item& old = cuts[position];
    // The cuts after it move by as much as it grows.
    const double latest = std::max(old.end + room_to_grow(cuts), old.start + MIN_CUT_SECONDS);
    const double wanted = std::min(limited_by_source(old, std::max(end, old.start + MIN_CUT_SECONDS)), latest);
    if (std::abs(wanted - cuts[position].end) <= UNCHANGED) return cuts;
    Item cut = cuts[position];
    cut.end = wanted;
    return laid_out_by(lay, cuts, {position, std::move(cut), {}});
}

lists::List<Item> trim_own_start(lists::List<Item> cuts, std::size_t position, Trim trim, double start) {
    if (position >= cuts.size() || model::is_gap(cuts[position]) || !std::isfinite(start)) return cuts;
    const Item& old = cuts[position];
    // A ripple moves every later cut by as much as the cut grows.
    double lower = trim == Trim::Free ? 0.0 : old.start - std::min(MAX_START_REACH, room_to_grow(cuts));
    if (auto from_source = source_start(old)) lower = std::max(lower, *from_source);
    if (trim == Trim::Free) {
        for (std::size_t k = position; k-- > 0;) {
            if (model::is_gap(cuts[k])) continue;
            lower = std::max(lower, cuts[k].end);
            break;
        }
    }
    const double upper = old.end - MIN_CUT_SECONDS;
    const double wanted = json::round_us(std::min(std::max(start, std::min(lower, upper)), upper));
    if (std::abs(wanted - old.start) <= UNCHANGED) return cuts;

    Item cut = old;
    const double d = wanted - old.start;
    if (is_video(cut)) {
        cut.edit_shot().video_offset =
            json::round_us(std::max(cut.shot().video_offset + d * speed::rate_of(model::shown(old)), 0.0));
    }
    edits::set_keys(cut.extra, edits::shift_keys(cut.extra.if_contains("keys"), d));
    // The cut now shows first what lay `d` after its start: what is linked to its pictures follows them, wherever
    // the layout puts the cut, as it follows the second piece of a split.
    edits::link::move_tag(cut, d);
    cut.start = wanted;
    cuts.set(position, std::move(cut));
    if (trim == Trim::Free) return with_gaps(without_gaps(std::move(cuts)));
    return laid_out(std::move(cuts));
}

lists::List<Item> trim_own_end_free(lists::List<Item> cuts, std::size_t position, double end) {
    if (position >= cuts.size() || !std::isfinite(end) || model::is_gap(cuts[position])) return cuts;
    Item& cut = cuts.edit(position);
    double wanted = limited_by_source(cut, std::max(end, cut.start + MIN_CUT_SECONDS));
    const auto next = next_start(cuts, position);
    wanted = std::min(wanted, next ? *next : std::max(model::LATEST_END, cut.end));
    wanted = json::round_us(wanted);
    if (std::abs(wanted - cut.end) <= UNCHANGED) return cuts;
    cut.end = wanted;
    return with_gaps(without_gaps(std::move(cuts)));
}

std::optional<EndRange> own_end_range_free(const lists::List<Item>& cuts, std::size_t position) {
    if (position >= cuts.size()) return std::nullopt;
    const Item& cut = cuts[position];
    EndRange range;
    range.earliest = cut.start + MIN_CUT_SECONDS;
    double latest = source_end(cut).value_or(INFINITY);
    const auto next = next_start(cuts, position);
    latest = std::min(latest, next ? *next : std::max(model::LATEST_END, cut.end));
    range.latest = std::max(latest, range.earliest);
    return range;
}

lists::List<Item> place_own_cut(lists::List<Item> cuts, std::size_t position, Placing placing, double start) {
    if (position >= cuts.size() || model::is_gap(cuts[position]) || std::isnan(start)) return cuts;
    Item placed = cuts[position];
    const double length = placed.end - placed.start;
    lists::List<Item> others;
    others.reserve(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (model::is_gap(cuts[k]) || (k == position && placing == Placing::Move)) continue;
        others.push_back_from(cuts, k);
    }
    double s = json::round_us(std::max(std::min(start, model::LATEST_END - length), 0.0));
    for (const Item& q : others) {
        if (!(q.start < s + length - TOUCH && q.end > s + TOUCH)) continue;
        s = landing_on(q, s);
        open_room(others, s, length);
        break;
    }
    placed.start = s;
    placed.end = json::round_us(s + length);
    if (placing == Placing::Copy) json::remove(placed.extra, "compound");
    others.push_back(std::move(placed));
    return within_latest_end(std::move(cuts), with_gaps(std::move(others)));
}

lists::List<Item> place_own_cuts(lists::List<Item> cuts, const std::vector<std::size_t>& positions, double shift) {
    std::vector<bool> picked(cuts.size(), false);
    for (std::size_t p : positions) {
        if (p < cuts.size() && !model::is_gap(cuts[p])) picked[p] = true;
    }
    if (std::isnan(shift) || std::none_of(picked.begin(), picked.end(), [](bool b) { return b; })) return cuts;
    lists::List<Item> moved;
    lists::List<Item> others;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (picked[k]) {
            moved.push_back_from(cuts, k);
        } else if (!model::is_gap(cuts[k])) {
            others.push_back_from(cuts, k);
        }
    }
    double c = INFINITY;
    double e = -INFINITY;
    for (const Item& m : moved) {
        c = std::min(c, m.start);
        e = std::max(e, m.end);
    }
    double d = std::max(shift, -c);
    bool landed = false;
    for (const Item& o : others) {
        for (const Item& m : moved) {
            if (!(o.start < m.end + d - TOUCH && o.end > m.start + d + TOUCH)) continue;
            const double p = landing_on(o, c + d);
            d = p - c;
            open_room(others, p, e - c);
            landed = true;
            break;
        }
        if (landed) break;
    }
    for (Item m : moved) {
        m.start = json::round_us(m.start + d);
        m.end = json::round_us(m.end + d);
        others.push_back(std::move(m));
    }
    return within_latest_end(std::move(cuts), with_gaps(std::move(others)));
}

bool lowers_to_cut(const overlays::Overlay& layer) {
    if (model::graphic_kind(layer.visual)) return false;
    if (layer.visual.kind != "image" && layer.visual.kind != "video") return false;
    return json::round_us(layer.end - layer.start) > 0;
}

std::optional<lists::List<Item>> layer_to_cut(lists::List<Item> cuts, const overlays::Overlay& layer,
                                              std::size_t position) {
    if (!lowers_to_cut(layer)) return std::nullopt;
    const double length = json::round_us(layer.end - layer.start);
    if (length > room_to_grow(cuts)) return std::nullopt;
    Item cut;
    cut.extra = layer.extra;
    json::remove(cut.extra, "group");
    json::remove(cut.extra, "madeBy");
    auto& shot = cut.edit_shot();
    shot.visual = layer.visual;
    shot.video_offset = layer.video_offset;
    shot.motion = neutral_motion();
    // A cut's visual must name its stock id and source address, a layer's need not (stickers, own pictures made
    // in the editor): a layer without them lowers with 0 and an empty address, as imported files carry them, so
    // that every layer the track accepts becomes a cut the document keeps.
    json::Kept& kept = shot.visual.edit().extra;
    if (const json::Value* id = kept.if_contains("pexelsId"); id == nullptr || !json::as_number(*id)) {
        kept["pexelsId"] = 0;
    }
    if (const json::Value* url = kept.if_contains("sourceUrl"); url == nullptr || !url->is_string()) {
        kept["sourceUrl"] = "";
    }
    return insert_shifting(std::move(cuts), std::move(cut), position, length);
}

}  // namespace kavro_core::own_track
