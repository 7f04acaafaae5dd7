// The pick's own small steps: the merged lists of what is picked and the picks of one thing; what the newest steps
// took.
#include "kavro_editor/editor/edit/editing.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_editor::editor::edit {
namespace {

template <class T>
std::vector<T> merged(const std::optional<T>& one, const std::set<T>& more) {
    std::set<T> all = more;
    if (one) {
        all.insert(*one);
    }
    return {all.begin(), all.end()};
}

}  // namespace

std::vector<std::uint64_t> Pick::cuts() const { return merged(cut, cut_set); }
std::vector<std::string> Pick::overlays() const { return merged(overlay, overlay_set); }
std::vector<std::string> Pick::musics() const { return merged(music, music_set); }

Pick Pick::of_overlay(std::string id) {
    Pick p;
    p.overlay = std::move(id);
    return p;
}
Pick Pick::of_music(std::string id) {
    Pick p;
    p.music = std::move(id);
    return p;
}
Pick Pick::of_effect(std::string id) {
    Pick p;
    p.effect = std::move(id);
    return p;
}
Pick Pick::of_marker(std::string id) {
    Pick p;
    p.marker = std::move(id);
    return p;
}

void keep_took(Editing& editing, std::size_t step, Took took) {
    std::erase_if(editing.took, [&](const auto& kept) { return kept.first >= step; });
    if (took.empty()) {
        return;
    }
    if (editing.took.size() >= KEPT_TOOK) {
        editing.took.erase(editing.took.begin());
    }
    editing.took.emplace_back(step, std::move(took));
}

Took took_since(const Editing& editing, std::size_t mark) {
    Took took;
    for (const auto& [step, kept] : editing.took) {
        if (step >= mark) {
            took.add(kept);
        }
    }
    return took;
}

Took newest_took(const Editing& editing) {
    const std::size_t steps = editing.history.undo_steps().size();
    return steps == 0 ? Took{} : took_since(editing, steps - 1);
}

void fold_with_took(Editing& editing, std::size_t mark, std::string_view label) {
    if (editing.history.undo_steps().size() <= mark) {
        return;
    }
    // Each transaction of the step worked out what it took; the step says all of it.
    Took took = took_since(editing, mark);
    editing.history.fold_since(mark, took_label(label, took));
    keep_took(editing, mark, std::move(took));
}

}  // namespace kavro_editor::editor::edit
