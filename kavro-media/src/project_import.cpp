// A project filled from imported files, and the frame, rate and track helpers it uses.
#include "kavro_media/import.h"

#include <kavro_core/edits/original_frame.h>
#include <kavro_core/edits/room.h>
#include <kavro_core/frames.h>
#include <kavro_core/own_track.h>
#include <kavro_core/store.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_media::import {

namespace frames = kavro_core::frames;

namespace {

// The array under `key`, or none.
const json::Array* array_of(const json::Object& o, std::string_view key) {
    // The pointer looks into the object, so it must not be used after that key is set anew. A
    // value of another type counts as missing.
    const json::Value* v = o.if_contains(key);
    return v != nullptr && v->is_array() ? &v->as_array() : nullptr;
}

// The new entries first, then the old ones, at most BIN_LIMIT.
json::Array newest_first(const std::vector<json::Object>& added, const json::Object& project, std::string_view key) {
    // Builds a separate array and leaves the project alone, so the result can be set under the
    // same key. When the limit is reached, the entries at the end of the old list are the ones
    // that drop out.
    json::Array out;
    for (const auto& e : added) {
        if (out.size() >= BIN_LIMIT) break;
        out.push_back(e);
    }
    if (const json::Array* old = array_of(project, key)) {
        for (const auto& e : *old) {
            if (out.size() >= BIN_LIMIT) break;
            out.push_back(e);
        }
    }
    return out;
}

// Carries the largest value so far through several lists: with acc 5, entries ending at 3 and 8
// give 8. A missing list leaves acc as it is, and an entry without a number under the key counts
// as 0.
double max_end(const json::Array* list, std::string_view key, double acc) {
    if (list == nullptr) return acc;
    for (const json::Value& e : *list) {
        if (!e.is_object()) continue;
        acc = std::max(acc, json::num_of(e.as_object(), key).value_or(0.0));
    }
    return acc;
}

const json::Value* at_pointer(const json::Object& o, std::initializer_list<std::string_view> keys) {
    const json::Value* v = nullptr;
    const json::Object* cur = &o;
    for (std::string_view k : keys) {
        if (cur == nullptr) return nullptr;
        v = cur->if_contains(k);
        if (v == nullptr) return nullptr;
        // A value that is not an object may still be the result when its key is the last one; with
        // keys left, the next round returns null.
        cur = v->is_object() ? &v->as_object() : nullptr;
    }
    return v;
}

}  // namespace

double layers_end_of(const json::Object& project) {
    double end = 0;
    end = max_end(array_of(project, "overlays"), "end", end);
    end = max_end(array_of(project, "effects"), "end", end);
    end = max_end(array_of(project, "music"), "end", end);
    const json::Value* on = at_pointer(project, {"options", "captions", "on"});
    // Captions count only while they are switched on, so hidden words don't lengthen the project.
    // Their end is under "e", not "end".
    if (on != nullptr && on->is_bool() && on->as_bool()) {
        for (auto part : {"heard", "edits"}) {
            const json::Value* words = at_pointer(project, {"options", "captions", part, "words"});
            if (words != nullptr && words->is_array()) end = max_end(&words->as_array(), "e", end);
        }
    }
    return end;
}

kavro_core::lists::List<model::Item> with_layer_room(kavro_core::lists::List<model::Item> items, double end) {
    auto room = kavro_core::edits::room::with_layer_room(std::move(items), end);
    if (room) return std::move(*room);
    return items;  // unchanged: the list was not taken over
}

// Works on the project in memory and saves it once, after the last change, so an error on the way
// leaves the stored project unsaved by this call.
tl::expected<ImportReport, StoreError> import_files(Store& store, std::string_view project_id,
                                                    const std::vector<std::filesystem::path>& paths,
                                                    double still_seconds, heic::Converter& heic) {
    auto opened = store.open(project_id);
    if (!opened) return tl::make_unexpected(opened.error());
    json::Object project = opened->take_data();
    std::size_t room = BIN_LIMIT;
    // A bin already over the limit leaves no room; the unsigned subtraction would wrap around to a
    // huge number.
    if (const json::Array* bin = array_of(project, "bin")) room = bin->size() > BIN_LIMIT ? 0 : BIN_LIMIT - bin->size();

    ReadFiles read = read_files_as(store, project_id, paths, room, Placement::Copy, heic);
    ImportReport report{read.failed, 0};
    if (!read.sounds.empty()) json::set(project, "binAudio", newest_first(read.sounds, project, "binAudio"));
    // With sounds alone, the items and duration stay untouched. With nothing read, the project is
    // not saved, and the report still carries the failed files.
    if (read.visuals.empty()) {
        if (read.sounds.empty()) return report;
        if (auto s = store.save(project_id, json::Value(project)); !s) return tl::make_unexpected(s.error());
        report.added = read.sounds.size();
        return report;
    }
    report.added = read.sounds.size() + read.visuals.size();
    json::set(project, "bin", newest_first(read.bin_entries, project, "bin"));

    auto typed = model::read_project(json::Value(project));
    if (!typed) return tl::make_unexpected(StoreError{"project-invalid", typed.error().message});

    // Has to be worked out before the items are moved out and the new cuts go in, or the imported
    // pictures would count as already shown.
    const bool shows_picture = std::any_of(typed->items.begin(), typed->items.end(), [](const model::Item& it) {
        return it.shot().visual.has_value() && !model::is_gap(it);
    });
    // Changes the JSON project, not the typed one. Only the items and duration are written over it
    // below, so other keys set here are kept.
    kavro_core::edits::original_frame::adopt_original_frame(project, read.visuals.front(), shows_picture);

    kavro_core::lists::List<model::Item> items = std::move(typed->items);
    // Gaps at the end are stepped over, so new cuts follow the last real item: for a shot and two
    // gaps, n is 1.
    std::size_t n = items.size();
    while (n > 0 && model::is_gap(items[n - 1])) --n;
    for (std::size_t i = 0; i < read.visuals.size(); ++i) {
        // Adding i keeps the files in the order they were read: with n at 1, two files are given
        // positions 1 and 2.
        items = kavro_core::own_track::insert_own_cut(std::move(items), read.visuals[i], n + i, still_seconds);
    }
    // Comes after the cuts are in and before the duration is taken, as it may change where the
    // last item ends.
    items = with_layer_room(std::move(items), layers_end_of(project));
    json::set(project, "duration", json::num(items.empty() ? 0.0 : items.back().end));
    json::set(project, "items", model::write_items(items));
    if (auto s = store.save(project_id, json::Value(project)); !s) return tl::make_unexpected(s.error());
    return report;
}

}  // namespace kavro_media::import
