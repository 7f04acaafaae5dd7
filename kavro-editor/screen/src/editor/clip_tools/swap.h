// How a clip tool's finished copy takes the place of the clip's picture: the clip is found again by the id of the
// visual it showed when the work began (a cut that moved is looked for by that id), and one undoable step changes
// it (a cut, or every layer of the target's id still showing that visual).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "kavro_core/model.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"
#include "kavro_export/job.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::clip_tools::detail {

/// A clip tool's worker writing its copy: `make(part)` writes the file under its hidden partial name and gives its
/// length (or a media error with `.text`), which is then put in place at `out`. `stopped` when the flag was set by
/// the end; no file is left behind on any failure.
template <class Make>
tl::expected<double, EditorError> write_copy(const std::filesystem::path& out, const std::atomic<bool>& cancel,
                                             std::string_view stopped, Make make) {
    const std::filesystem::path part = kavro_export::job::hidden(out);
    auto made = make(part);
    if (!made) {
        return tl::make_unexpected(EditorError{made.error().text});
    }
    if (cancel.load()) {
        kavro_os::remove_quietly(part);
        return tl::make_unexpected(EditorError{std::string(stopped)});
    }
    if (auto put = kavro_export::job::commit(part, out); !put) {
        kavro_os::remove_quietly(part);
        return tl::make_unexpected(EditorError{put.error().message});
    }
    return *made;
}

/// Runs `change(clip)` on the clip at `target` still showing `old_id`, a cut (`kavro_core::model::Item&`) or each
/// such layer (`overlays::Overlay&`), as one step labelled `label`. False when no such clip is left, in a lyric
/// video, or when the step was refused or changed nothing.
template <class Change>
bool swap_clip_visual(SessionCore& s, const details::Target& target, std::string_view old_id, std::string_view label,
                      Change change) {
    if (!kavro_core::model::is_own(s.doc.project)) {
        return false;
    }
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = s.doc.project.items;
        const auto shows = [&](std::size_t i) {
            return items[i].shot().visual && items[i].shot().visual->id == old_id;
        };
        std::optional<std::size_t> at;
        if (cut->index < items.size() && shows(cut->index)) {
            at = cut->index;
        }
        for (std::size_t i = 0; !at && i < items.size(); ++i) {
            if (shows(i)) {
                at = i;
            }
        }
        if (!at) {
            return false;
        }
        return s.edit({.label = label}, [i = *at, change](Snapshot snap) {
            change(snap.items.edit(i));
            return snap;
        });
    }
    const auto* layer = std::get_if<details::Layer>(&target);
    if (layer == nullptr) {
        return false;
    }
    const auto& overlays = s.doc.overlays;
    const bool found = std::any_of(overlays.begin(), overlays.end(),
                                   [&](const auto& o) { return o.id == layer->id && o.visual.id == old_id; });
    if (!found) {
        return false;
    }
    return s.edit({.label = label}, [id = layer->id, old = std::string(old_id), change](Snapshot snap) {
        for (std::size_t i = 0; i < snap.overlays.size(); ++i) {
            if (snap.overlays[i].id == id && snap.overlays[i].visual.id == old) {
                change(snap.overlays.edit(i));
            }
        }
        return snap;
    });
}

}  // namespace kavro_editor::editor::clip_tools::detail
