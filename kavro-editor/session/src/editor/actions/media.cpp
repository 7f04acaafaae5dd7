// Media entering the open project: files read from the disk go into the media bin, and onto the end of the main
// track of an own-footage project when asked.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <variant>

#include "kavro_core/bin_folders.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/edits/original_frame.h"
#include "kavro_core/edits/visuals.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/session.h"
#include "kavro_media/import.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;

// The new entries first, then those already in the list, at most the bin's limit.
std::vector<json::Value> newest_first(const std::vector<json::Object>& added, const std::vector<json::Value>& old) {
    std::vector<json::Value> out;
    for (const auto& e : added) {
        if (out.size() >= kavro_media::import::BIN_LIMIT) {
            return out;
        }
        out.emplace_back(e);
    }
    for (const auto& e : old) {
        if (out.size() >= kavro_media::import::BIN_LIMIT) {
            break;
        }
        out.push_back(e);
    }
    return out;
}

std::string added_label(const std::vector<model::Visual>& visuals) {
    if (visuals.size() != 1) {
        return fmt::format("Added {} files", visuals.size());
    }
    const auto name = model::creator_name(visuals.front());
    return fmt::format("Added {}", name && !name->empty() ? std::string(*name) : visuals.front().id);
}

}  // namespace

void Session::say_failures(const std::vector<kavro_media::import::Failure>& failed) {
    // Each file is named on a line of its own, unless many share one reason (a folder of thousands over the bin's
    // room): those are said once, with their count.
    constexpr std::size_t NAMED = 5;
    std::map<std::string_view, std::size_t> counts;
    for (const auto& failure : failed) {
        ++counts[failure.sentence];
    }
    std::set<std::string_view> counted;
    for (const auto& failure : failed) {
        const std::size_t n = counts[failure.sentence];
        if (n <= NAMED) {
            say(failure.line(": "));
        } else if (counted.insert(failure.sentence).second) {
            say(fmt::format("{} files weren\u2019t added: {}", n, failure.sentence));
        }
    }
}

bool Session::add_to_own_video(std::vector<model::Visual> visuals, std::optional<std::size_t> position,
                               double photo_seconds) {
    if (visuals.empty() || !kavro_core::model::is_own(doc.project)) {
        return false;
    }
    auto& options = doc.project.options;
    const auto& items = doc.project.items;
    const bool has_real_cut = std::any_of(items.begin(), items.end(),
                                          [](const model::Item& c) { return c.shot().visual && !model::is_gap(c); });
    // Written into the project itself, not into the step that follows.
    if (kavro_core::edits::original_frame::adopt_original_frame(options, visuals.front(), has_real_cut)) {
        touch();
    }
    std::size_t at = position.value_or(0);
    if (!position) {
        const auto last =
            std::find_if(items.rbegin(), items.rend(), [](const model::Item& c) { return !model::is_gap(c); });
        at = static_cast<std::size_t>(items.rend() - last);
    }
    const std::size_t count = visuals.size();
    const std::string label = added_label(visuals);
    bool no_room = false;  // a clip the track had no room for before its latest end
    const bool done =
        edit({.label = label}, [visuals = std::move(visuals), at, photo_seconds, &no_room](Snapshot s) mutable {
            for (std::size_t k = 0; k < visuals.size(); ++k) {
                const std::size_t before = s.items.size();
                s.items = kavro_core::own_track::insert_own_cut(std::move(s.items), std::move(visuals[k]), at + k,
                                                                photo_seconds);
                if (s.items.size() == before) {
                    no_room = true;
                    break;
                }
            }
            return s;
        });
    if (no_room) {
        say(PAST_LATEST_END);
    }
    if (done) {
        editing.pick = {};
        editing.pick.cut = std::min(at + count, doc.project.items.size()) - 1;
        for (std::size_t k = at; k < std::min(at + count, doc.project.items.size()); ++k) {
            if (const auto& v = doc.project.items[k].shot().visual) {
                listener().placed(*v);
            }
        }
    }
    return done;
}

bool Session::apply_visual(std::size_t index, model::Visual visual) {
    // A range marked on a video in the media bin decides where the cut starts in it and how long it may last.
    std::optional<std::pair<double, double>> range;
    if (visual.kind == "video") {
        if (const auto marked = kavro_core::bin_folders::facts_of(visual.extra.get()).range) {
            range = {marked->in, marked->out};
        }
    }
    visual.extra.erase("bin");
    const bool own = kavro_core::model::is_own(doc.project);
    const double seed = doc.project.seed;
    const bool done = edit({.label = fmt::format("Replaced visual of cut {}", index + 1)},
                           [index, visual = std::move(visual), range, own, seed](Snapshot s) mutable {
                               if (index >= s.items.size()) {
                                   return s;
                               }
                               s.items =
                                   kavro_core::edits::visuals::replace_visual(s.items, index, std::move(visual), seed);
                               const model::Item& cut = s.items[index];
                               const bool video = cut.shot().visual && cut.shot().visual->kind == "video";
                               if (video && (range || own)) {
                                   s.items.edit(index).edit_shot().video_offset = range ? range->first : 0;
                               }
                               if (!own) {
                                   return s;
                               }
                               double limit = std::numeric_limits<double>::infinity();
                               if (video) {
                                   const auto d = model::stored_duration(*cut.shot().visual);
                                   if (d && std::isfinite(*d) && *d != 0) {
                                       const double rate = kavro_core::speed::rate_of(model::shown(cut));
                                       limit = std::max(cut.start + 1.0 / 30,
                                                        cut.start + std::max(*d - cut.shot().video_offset, 0.0) / rate);
                                   }
                               }
                               if (range) {
                                   limit = std::min(limit, cut.start + (range->second - range->first));
                               }
                               if (cut.end > limit) {
                                   s.items = kavro_core::own_track::trim_own_end(std::move(s.items), index, limit);
                               }
                               return s;
                           });
    if (done) {
        editing.pick = {};
        editing.pick.cut = index;
        if (const auto& v = doc.project.items[index].shot().visual) {
            listener().placed(*v);
        }
    }
    return done;
}

bool Session::replace_with(const details::Target& target, model::Visual visual) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        return apply_visual(cut->index, std::move(visual));
    }
    const auto* layer = std::get_if<details::Layer>(&target);
    if (layer == nullptr) {
        return false;  // an effect clip shows no media of its own
    }
    const auto& overlays = doc.overlays;
    const auto first = std::find_if(overlays.begin(), overlays.end(),
                                    [&](const kavro_core::overlays::Overlay& o) { return o.id == layer->id; });
    const std::uint64_t track = first == overlays.end() ? 1 : first->lane + 1;
    return edit({.label = fmt::format("Replaced the overlay on track {}", track)},
                [id = layer->id, visual = std::move(visual)](Snapshot s) {
                    s.overlays.edit_if([&](const kavro_core::overlays::Overlay& o) { return o.id == id; },
                                       [&](kavro_core::overlays::Overlay& o) {
                                           o.visual = visual;
                                           o.video_offset = 0;
                                       });
                    return s;
                });
}

std::optional<std::string> Session::add_overlay(model::Visual visual, std::optional<std::uint64_t> track, double start,
                                                Reach reach) {
    namespace layers = kavro_core::edits::layers;
    if (doc.overlays.size() >= layers::MAX_LAYERS) {
        say(fmt::format("At most {} pictures over the video.", layers::MAX_LAYERS));
        return std::nullopt;
    }
    // The layer may take the length of the video; an own project without length yet makes room for the media. One
    // that may reach past an own video's pictures and is asked for too near its end to keep half a second starts
    // where it was asked for and runs its length past them (the track keeps room for it), rather than being pulled
    // back by its length.
    const bool own = kavro_core::model::is_own(doc.project);
    double room = doc.project.duration;
    if (own && reach == Reach::PastPictures && start > room - layers::PULL_BACK) {
        room = rules().latest_end();
    }
    if (own && !(room > 0)) {
        room = layers::own_length(visual);
    }
    const std::string id = layers::new_overlay_id();
    auto placed = layers::place_drop(doc.overlays, std::move(visual), track, start, room, id);
    if (!placed) {
        // A video without length yet has no room at all: the track count is not what stopped it.
        if (room > 0) say(fmt::format("At most {} tracks of pictures over the video.", layers::MAX_LANES));
        return std::nullopt;
    }
    auto& list = placed->first;
    const auto landed =
        std::find_if(list.begin(), list.end(), [&](const kavro_core::overlays::Overlay& o) { return o.id == id; });
    const std::uint64_t number = landed == list.end() ? 1 : landed->lane + 1;
    // A title starts centred at the size its words were measured at, whatever the frame.
    const bool title = landed != list.end() && kavro_core::edits::live_text::title_recipe(*landed) != nullptr;
    if (title) {
        const auto [w, h] = model::stored_size(landed->visual);
        const double scale = kavro_core::edits::live_text::first_scale(w.value_or(1), h.value_or(1), doc.frame());
        list.edit_if([&](const kavro_core::overlays::Overlay& o) { return o.id == id; },
                     [&](kavro_core::overlays::Overlay& o) { kavro_core::edits::live_text::place_centred(o, scale); });
    }
    const std::string label =
        title ? fmt::format("Added a text on Overlay {}", number) : fmt::format("Add picture on track {}", number);
    const bool done = edit({.label = label}, [list = std::move(placed->first)](Snapshot s) {
        s.overlays = list;
        return s;
    });
    if (!done) {
        return std::nullopt;
    }
    editing.pick = Pick::of_overlay(id);
    for (const auto& o : doc.overlays) {
        if (o.id == id) {
            listener().placed(o.visual);
        }
    }
    return id;
}

media_actions::LayerSpot Session::layer_spot(const media_actions::DropTarget& target) const {
    using namespace media_actions;
    const auto& items = doc.project.items;
    const auto at = [&](std::size_t cut) { return cut < items.size() ? items[cut].start : doc.project.duration; };
    if (const auto* main = std::get_if<MainAt>(&target)) return {0, at(main->cut)};
    if (const auto* onto = std::get_if<OntoCut>(&target)) return {0, at(onto->cut)};
    // A layer starts on a frame, as every edit does, wherever the time it was let go at came from.
    const double r = doc.frame_rate();
    if (const auto* on = std::get_if<OnTrack>(&target)) return {on->track, kavro_core::frame_grid::snap(on->time, r)};
    return {std::nullopt, kavro_core::frame_grid::snap(std::get<NewTrack>(target).time, r)};
}

bool Session::drop_media(model::Visual visual, const media_actions::DropTarget& target, double photo_seconds) {
    using namespace media_actions;
    // Titles live on layer tracks: one dropped on the main track goes on the lowest layer track where it was let go.
    const bool title = model::graphic_kind(visual) == std::optional<std::string_view>("glyphworks");
    if (const auto* main = std::get_if<MainAt>(&target); main != nullptr && !title) {
        std::vector<model::Visual> one;
        one.push_back(std::move(visual));
        return add_to_own_video(std::move(one), main->cut, photo_seconds);
    }
    if (const auto* cut = std::get_if<OntoCut>(&target); cut != nullptr && !title) {
        return apply_visual(cut->cut, std::move(visual));
    }
    const LayerSpot spot = layer_spot(target);
    return add_overlay(std::move(visual), spot.lane, spot.time).has_value();
}

media_actions::ReadAdded Session::add_read(kavro_media::import::ReadFiles read, bool place, double photo_seconds) {
    say_failures(read.failed);
    media_actions::ReadAdded added;
    added.failed = std::move(read.failed);
    // What goes onto the main track too lands at the top of the bin; the rest in the folder the bin has open.
    namespace bf = kavro_core::bin_folders;
    auto& kept = doc.project.extra;
    const bool top = place && kavro_core::model::is_own(doc.project);
    // What goes onto the track is named by that step; what only joins the bin leaves the version by itself.
    const std::string_view placed_words = top ? std::string_view() : std::string_view("Added to the media bin");
    if (!read.sounds.empty()) {
        bin_place_read(read.sounds, top);
        added.sounds = read.sounds.size();
        bf::set_sound_list(kept, newest_first(read.sounds, bf::sound_list(kept)));
        touch(placed_words);
    }
    if (read.bin_entries.empty()) {
        return added;
    }
    bin_place_read(read.bin_entries, top);
    added.media = read.bin_entries.size();
    bf::set_media_list(kept, newest_first(read.bin_entries, bf::media_list(kept)));
    touch(placed_words);
    if (!top) {
        return added;
    }
    std::vector<model::Visual> visuals;
    for (auto& entry : read.bin_entries) {
        if (auto visual = model::read_visual(std::move(entry))) {
            visuals.push_back(std::move(*visual));
        }
    }
    const std::size_t count = visuals.size();
    if (add_to_own_video(std::move(visuals), std::nullopt, photo_seconds)) {
        added.placed = count;
    }
    return added;
}

}  // namespace kavro_editor::editor
