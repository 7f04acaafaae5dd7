// The clip sound jobs outside the Sound page: the menu rows that open the page and start a job, and the polling
// that finishes a job whatever page is open.
#include <algorithm>
#include <utility>

#include "kavro_editor/editor/details/clip_panel.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"

namespace kavro_editor::editor::details {

sound_panels::SoundWork& sound_work(DetailsUi& details) {
    auto& work = details.sound_work;
    if (!work) work = std::make_shared<sound_panels::SoundWork>();
    return *work;
}

bool sound_busy(const std::shared_ptr<sound_panels::SoundWork>& work) { return work && work->busy(); }

bool sound_syncing(const std::shared_ptr<sound_panels::SoundWork>& work) { return work && work->syncing(); }

bool poll_sound_work(Session& state, DetailsUi& details, bool& running) {
    auto& work = details.sound_work;
    running = false;
    if (!work) return false;
    const bool placed = work->poll(state);
    running = work->busy() || work->syncing();
    return placed;
}

bool open_sound(Session& state, DetailsUi& details, const Target& target) {
    if (!sound_panels::is_video(state, target)) return false;
    const auto values = state.target_extra(target);
    if (!values) return false;
    const auto tabs = clip_tabs(target, *values, true);
    const auto sound = std::find(tabs.begin(), tabs.end(), "Sound");
    if (sound == tabs.end()) return false;
    if (const auto* cut = std::get_if<Cut>(&target)) {
        Pick pick;
        pick.cut = cut->index;
        state.editing.pick = pick;
    } else if (const auto* layer = std::get_if<Layer>(&target)) {
        state.editing.pick = Pick::of_overlay(layer->id);
    }
    details.clip_tab = static_cast<std::size_t>(sound - tabs.begin());
    details.sound_page = 0;
    return true;
}

void add_sound_commands(commands::Table& table, Session& state, DetailsUi& details) {
    using Start = bool (sound_panels::SoundWork::*)(SessionClips&, const Target&);
    const std::pair<const char*, const char*> names[] = {{"separateAudio", "Separate audio"},
                                                         {"syncSound", "Sync with the voice"}};
    const Start starts[] = {&sound_panels::SoundWork::separate, &sound_panels::SoundWork::sync_with_voice};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string label = names[i].second;
        table.add(
            {names[i].first,
             label,
             {},
             [&state, &details, label, i, start = starts[i]](Session& s, const commands::Args& a) -> commands::Result {
                 const std::size_t before = s.messages.size();
                 const auto target = a.target != nullptr ? menus::clip_of(*a.target) : speed_tab::speed_target(state);
                 if (!target || !open_sound(state, details, *target)) {
                     return commands::checked(s, before, label, false);
                 }
                 auto& work = sound_work(details);
                 const bool running = i == 0 ? work.busy() : work.syncing();
                 const bool started = !running && (work.*start)(state, *target);
                 return commands::checked(s, before, label, started);
             }});
    }
}

}  // namespace kavro_editor::editor::details
