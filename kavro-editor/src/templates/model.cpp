#include "kavro_editor/templates/model.h"

#include <algorithm>

#include "kavro_core/fsx.h"
#include "kavro_core/presets_folder.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/dialogs.h"

namespace kavro_editor::templates {

namespace fs = std::filesystem;

Filling Filling::of(VideoTemplate t) {
    Filling f;
    f.picks.resize(t.slots.size());
    f.video_template = std::move(t);
    return f;
}

bool Filling::any_pick() const {
    return std::any_of(picks.begin(), picks.end(), [](const auto& p) { return p.has_value(); });
}

std::string file_name(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    return kavro_core::utf8::lossy(name.native());
}

std::string new_template_id() { return "tpl-" + kavro_core::fsx::random_hex(6); }

std::vector<fs::path> distinct_picks(const Filling& filling) {
    std::vector<fs::path> out;
    for (const auto& pick : filling.picks) {
        if (!pick) {
            continue;
        }
        const bool taken = std::any_of(out.begin(), out.end(), [&](const fs::path& p) {
            return p == *pick || kavro_core::presets_folder::same(p, *pick);
        });
        if (!taken) {
            out.push_back(*pick);
        }
    }
    return out;
}

bool fill_several(Filling& filling, const std::vector<fs::path>& files) {
    bool changed = false;
    auto next = files.begin();
    for (auto& pick : filling.picks) {
        next = std::find_if(next, files.end(), [](const fs::path& p) { return editor::is_media(p); });
        if (next == files.end()) {
            break;
        }
        if (!pick) {
            pick = *next++;
            changed = true;
        }
    }
    return changed;
}

bool choose_for(Filling& filling, std::size_t scene, const std::vector<fs::path>& files) {
    if (scene >= filling.picks.size()) {
        return false;
    }
    const auto first = std::find_if(files.begin(), files.end(), [](const fs::path& p) { return editor::is_media(p); });
    if (first == files.end()) {
        return false;
    }
    filling.picks[scene] = *first;
    return true;
}

}  // namespace kavro_editor::templates
