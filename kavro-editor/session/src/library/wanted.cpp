/*
 * Works out which library items a project uses, asks the hub for those that are missing or
 * outdated, and tells the user how that goes. A snapshot becomes JSON, wanted() lists its items,
 * missing() compares them with the index and the kept library, and check_needs() requests the
 * result. A single item picked by the user goes through download_then() and waits in a pending
 * list with its action. Nothing here is called back when a download ends, so check_needs() and
 * run_pending() have to be called again to notice it.
 */
#include "kavro_editor/library/wanted.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "kavro_core/effects.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/library/hub.h"
#include "kavro_text/captions/fonts.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::library::wanted {

namespace json = kavro_core::json;
namespace uses = kavro_core::library_uses;
namespace cap = kavro_text::captions;

// Holds just the parts in which library items are looked for, not a whole project file. Missing
// captions or languages become null, so the keys are there in either case.
json::Object project_json(const editor::edit::Snapshot& s) {
    json::Object out;
    out["items"] = kavro_core::model::write_items(s.items);
    out["effects"] = kavro_core::effects::write_effect_clips(s.effects);
    out["overlays"] = kavro_core::overlays::write_overlays(s.overlays);
    // The words of a caption track name no library item: the settings without their word lists do.
    out["captions"] = s.captions ? s.captions->shell() : json::Value(nullptr);
    out["captionLanguages"] = s.caption_languages ? json::Value(s.caption_languages->get()) : json::Value(nullptr);
    return out;
}

std::optional<std::string> caption_font(std::string_view id) {
    const auto* font = cap::fonts::caption_font_of(id);
    if (font == nullptr) return std::nullopt;
    return std::string(font->family);
}

// Counts the uses in both snapshots in full and compares the two counts. Font families are turned
// into library keys through the hub, so the result depends on what the hub knows at the time.
std::vector<ItemPair> uses_of_edit(const editor::edit::Snapshot& before, const editor::edit::Snapshot& after,
                                   const LibraryHub& hub) {
    const uses::FontIdOf font_id = [&](std::string_view family) { return hub.font_key(family); };
    const uses::FamilyOf family_of = [](std::string_view id) { return caption_font(id); };
    return uses::uses_between(uses::use_counts(project_json(before), font_id, family_of),
                              uses::use_counts(project_json(after), font_id, family_of));
}

// The returned function keeps a pointer to the hub, which must outlive it. Copies of the function
// share one memory of the last edit.
std::function<void(const editor::edit::Snapshot&, const editor::edit::Snapshot&)> use_counter(LibraryHub& hub) {
    struct Last {
        std::optional<editor::edit::Snapshot> snapshot;
        std::vector<std::pair<std::string, std::uint32_t>> counts;
    };
    return [hub = &hub, last = std::make_shared<Last>()](const editor::edit::Snapshot& before,
                                                         const editor::edit::Snapshot& after) {
        const uses::FontIdOf font_id = [&](std::string_view family) { return hub->font_key(family); };
        const uses::FamilyOf family_of = [](std::string_view id) { return caption_font(id); };
        // One edit's result is usually the next one's start: after A to B and then B to C, the
        // counts of B are used again. If the snapshots differ, as they may after an undo, the
        // earlier side is counted anew.
        auto earlier = last->snapshot && *last->snapshot == before
                           ? std::move(last->counts)
                           : uses::use_counts(project_json(before), font_id, family_of);
        auto later = uses::use_counts(project_json(after), font_id, family_of);
        const auto rose = uses::uses_between(earlier, later);
        // Remembered before the early return below, because the next edit needs these counts even
        // if this one added no use.
        last->snapshot = after;
        last->counts = std::move(later);
        if (rose.empty()) return;
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // A clock set before 1970 would give a negative time; it is recorded as 0.
        hub->record(rose, std::max<std::int64_t>(now, 0));
    };
}

// Lists the items used directly first, then the animations of caption templates, then fonts.
// Downloads are asked for in this order.
std::vector<ItemPair> wanted(const json::Object& project, const LibraryHub& hub) {
    uses::Ordered out;
    for (auto& [kind, id] : uses::used_keys(project)) out.add(kind, id);
    auto families = uses::used_font_families(project);
    // The shown caption tracks' templates bring their own animations and font.
    std::vector<json::Value> gathered;
    // The main captions and those of each further language are treated alike from here on.
    if (const auto* c = project.if_contains("captions")) gathered.push_back(*c);
    if (const auto* languages = project.if_contains("captionLanguages"); languages && languages->is_array()) {
        for (const auto& language : languages->get_array()) {
            if (!language.is_object()) continue;
            if (const auto* c = language.get_object().if_contains("captions")) gathered.push_back(*c);
        }
    }
    for (const auto& value : gathered) {
        const auto settings = cap::settings::read_settings(&value);
        // A caption track that is turned off is not shown, so its template asks for nothing.
        if (!settings || !settings->on) continue;
        const auto world = kavro_text::live::world();
        // Templates cannot be looked up without the text world, so the remaining tracks are
        // skipped; what was gathered so far still counts.
        if (!world) break;
        const auto& found = world->captions->find(settings->template_id);
        // The id is compared again so that the defaults of some other template are not taken for
        // those of the one named in the settings.
        if (found && found->id == settings->template_id && found->lab) {
            const auto& ids = found->lab->defaults;
            for (const auto* id : {&ids.in, &ids.out, &ids.loop, &ids.word}) {
                // A default of "pop" becomes "anim:caption:pop", the key under which the library
                // is asked for it.
                if (*id) out.add("animation", "anim:caption:" + **id);
            }
        }
        families.push_back(cap::settings::resolve_template(*settings, *world->captions).text.font_family);
    }
    std::vector<std::string> keys;
    for (const auto& family : families) {
        auto key = hub.font_key(family);
        // A family without a library item is passed over. Several spellings of one family lead to
        // the same key, which is added once.
        if (!key || std::find(keys.begin(), keys.end(), *key) != keys.end()) continue;
        out.add("font", *key);
        keys.push_back(std::move(*key));
    }
    // A member of a local is not moved on return by itself, so the move is written out.
    return std::move(out.pairs);
}

// Without an index nothing counts as missing, and items that the index does not list are left out,
// as they could not be downloaded.
std::vector<ItemPair> missing(const json::Object& project, const LibraryHub& hub) {
    const auto kept = hub.live() ? hub.live()->current() : nullptr;
    const auto index = hub.index();
    std::vector<ItemPair> out;
    if (!index) return out;
    for (auto& [kind, id] : wanted(project, hub)) {
        const auto* row = index->get(kind, id);
        if (row == nullptr) continue;
        const auto held = kept ? kept_item(*kept, kind, id) : nullptr;
        // Version 2 kept against version 3 listed is missing; version 3 or later is not.
        if (!held || held->version < row->version) out.emplace_back(std::move(kind), std::move(id));
    }
    return out;
}

// Meant to be called again and again. The project is searched only when the edits, the live
// library or the index changed; the marks of the requested items are looked at each time.
void check_needs(ProjectNeeds& needs, LibraryHub* hub, editor::Session& session, std::uint64_t edits) {
    if (hub == nullptr || !hub->on()) return;
    const auto index = hub->index();
    const std::uint64_t generation = hub->live() ? hub->live()->generation() : 0;
    if (!needs.looked || needs.edits != edits || needs.generation != generation || needs.index != index.get()) {
        needs.looked = true;
        needs.edits = edits;
        needs.generation = generation;
        // Kept only to compare addresses with the current index, not to read through.
        needs.index = index.get();
        needs.asked = missing(project_json(session.snapshot()), *hub);
        // want() sets the marks to Waiting before it returns, so the loop below does not take an
        // earlier failure for the result of this request.
        if (!needs.asked.empty()) hub->want(needs.asked);
    }
    std::vector<std::string> names;
    for (const auto& pair : needs.asked) {
        if (!did_not_come(hub->mark(pair.first, pair.second))) continue;
        // Failed items are remembered across edits, so each is reported once even though it is
        // requested again after later changes.
        if (std::find(needs.failed.begin(), needs.failed.end(), pair) != needs.failed.end()) continue;
        needs.failed.push_back(pair);
        const auto* row = index ? index->get(pair.first, pair.second) : nullptr;
        names.push_back(row != nullptr ? row->name : pair.second);
    }
    // All new failures share one sentence: a single item is named, several are counted.
    if (names.empty()) return;
    if (!hub->online()) {
        session.say(names.size() == 1
                        ? fmt::format("“{}”, which this project uses, downloads once you’re online; the project "
                                      "keeps it meanwhile.",
                                      names.front())
                        : fmt::format("{} library items this project uses download once you’re online; the "
                                      "project keeps them meanwhile.",
                                      names.size()));
    } else {
        session.say(names.size() == 1
                        ? fmt::format("“{}”, which this project uses, couldn’t be downloaded; the project keeps "
                                      "it and tries again after your next change.",
                                      names.front())
                        : fmt::format("{} library items this project uses couldn’t be downloaded; the project "
                                      "keeps them and tries again after your next change.",
                                      names.size()));
    }
}

std::string needs_line(const ProjectNeeds& needs, const LibraryHub* hub) {
    if (hub == nullptr || needs.asked.empty()) return {};
    std::size_t waiting = 0;
    for (const auto& [kind, id] : needs.asked) waiting += hub->mark(kind, id) == Mark::Waiting ? 1 : 0;
    if (waiting == 0) return {};
    const std::size_t total = needs.asked.size();
    // The item being fetched is counted too: with 5 asked for and 3 still waiting, 5 - 3 + 1 gives
    // "3 of 5". At least one is waiting here, so the number cannot pass the total.
    return total == 1
               ? std::string("Downloading a library item this project uses…")
               : fmt::format("Downloading {} of {} library items this project uses…", total - waiting + 1, total);
}

namespace {

// Drops a waiting action with its sentence, kept where a waiting call looks for it.
void refuse(editor::Session& session, std::string_view sentence) {
    session.say(sentence);
    session.download_refused.note(sentence);
}

}  // namespace

// Runs the action once the item is kept, which may be before this returns. If the download cannot
// be tried, the action is dropped and the user is told why.
void download_then(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session, std::string_view kind,
                   std::string_view id, std::string_view label, std::function<void(editor::Session&)> then) {
    if (hub == nullptr || !hub->on()) {
        refuse(session, editor::effects::not_downloaded({}, label));
        return;
    }
    // An item whose last download did not come may be tried again while offline, because the flag
    // only changes when the worker makes a request.
    if (!hub->online() && !did_not_come(hub->mark(kind, id))) {
        refuse(session, NEEDS_INTERNET);
        return;
    }
    // One action waits per item: asking again replaces the earlier action, which then does not
    // run.
    std::erase_if(pending, [&](const Pending& p) { return p.kind == kind && p.id == id; });
    pending.push_back({std::string(kind), std::string(id), std::string(label), std::move(then)});
    // Comes before run_pending(), which would otherwise find the mark of an earlier failure and
    // drop the new action at once.
    hub->want({{std::string(kind), std::string(id)}});
    run_pending(hub, pending, session);
}

std::string stopped_coming(std::string_view label) {
    return fmt::format("The download of “{}” stopped coming in. Try again.", label);
}

void run_pending(LibraryHub* hub, std::vector<Pending>& pending, editor::Session& session) {
    if (pending.empty()) return;
    const auto kept = hub != nullptr ? hub->live()->current() : nullptr;
    // Ready actions are moved out of the list first, since an action may call download_then() and
    // so change the list while it is being walked.
    std::vector<Pending> ready;
    for (auto it = pending.begin(); it != pending.end();) {
        // Looked at before the mark, so an item that is here runs its action even if a newer
        // download of it failed.
        if (kept && kept_item(*kept, it->kind, it->id)) {
            ready.push_back(std::move(*it));
            it = pending.erase(it);
        } else if (const auto mark = hub != nullptr ? hub->mark(it->kind, it->id) : std::nullopt; did_not_come(mark)) {
            // A download the server took and then stopped sending is no sign of being offline.
            refuse(session, mark == Mark::Stalled ? stopped_coming(it->label)
                            : hub->online()
                                ? fmt::format("“{}” couldn’t be downloaded. Try again in a moment.", it->label)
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
