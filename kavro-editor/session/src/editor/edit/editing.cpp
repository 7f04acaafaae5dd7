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

}  // namespace kavro_editor::editor::edit
