#include "kavro_editor/library/wanted.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/library/hub.h"

namespace kavro_editor::library::wanted {

void download_then(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session, std::string_view kind,
                   std::string_view id, std::string_view label, std::function<void(editor::Session&)> then) {
    if (hub == nullptr || !hub->on()) {
        session.say(editor::effects::not_downloaded({}, label));
        return;
    }
    if (!hub->online() && hub->mark(kind, id) != Mark::Failed) {
        session.say(NEEDS_INTERNET);
        return;
    }
    std::erase_if(pending, [&](const Pending& p) { return p.kind == kind && p.id == id; });
    pending.push_back({std::string(kind), std::string(id), std::string(label), std::move(then)});
    hub->want({{std::string(kind), std::string(id)}});
    run_pending(hub, pending, session);
}

void run_pending(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session) {
    if (pending.empty()) return;
    const auto kept = hub != nullptr ? hub->live()->current() : nullptr;
    std::vector<Pending> ready;
    for (auto it = pending.begin(); it != pending.end();) {
        if (kept && kept->get(it->kind, it->id)) {
            ready.push_back(std::move(*it));
            it = pending.erase(it);
        } else if (hub != nullptr && hub->mark(it->kind, it->id) == Mark::Failed) {
            session.say(hub->online() ? fmt::format("“{}” couldn’t be downloaded. Try again in a moment.", it->label)
                                      : std::string(NEEDS_INTERNET));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    // After the list is up to date, so that an action may itself wait for another item.
    for (auto& p : ready)
        if (p.then) p.then(session);
}

}  // namespace kavro_editor::library::wanted
