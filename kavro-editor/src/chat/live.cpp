/*
 * Gathers projects and chats from disk into one Listing, holds the latest in Live, and answers
 * lookups and edits against it. A refresh hands a job to the given starter; the job runs load,
 * adds the earlier source's rows with append and sends the result through a channel, and poll
 * later swaps it in. Until that first swap there is no listing, so edits do nothing and lookups
 * find nothing. Edits touch only the listing in memory, and the next poll that succeeds replaces
 * it whole. data_of turns a listing into the rows the lists show.
 */
#include "kavro_editor/chat/live.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "kavro_core/chats.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/rows.h"
#include "kavro_editor/editor/edit/project_store.h"

namespace kavro_editor::chat::live {

namespace {

// The sort is stable, so chats with the same updated_at keep the order they came in.
void newest_first(std::vector<ChatRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ChatRow& a, const ChatRow& b) { return a.updated_at > b.updated_at; });
}

}  // namespace

std::vector<ChatRow> chats_in(const fs::path& folder) { return sources::any_chats_in(folder); }

Listing load(editor::edit::ProjectStore& store, const fs::path& data_dir) {
    Listing out;
    for (const auto& s : store.list()) {
        auto chats = chats_in(store.root() / s.id / "chats");
        // c.project is optional, and an empty one also differs from s.id, so a chat here that
        // names no project is dropped along with those naming another.
        std::erase_if(chats, [&](const ChatRow& c) { return c.project != s.id; });
        out.projects.push_back({s.id, s.name, s.has_items ? s.duration : 0.0, std::move(chats), store.root() / s.id,
                                s.updated_at, s.thumbnail, true, false, s.clips});
    }
    for (auto& c : chats_in(data_dir / "chats")) {
        const auto p = std::find_if(out.projects.begin(), out.projects.end(),
                                    [&](const ProjectRow& r) { return c.project && r.id == *c.project; });
        if (p != out.projects.end()) {
            p->chats.push_back(std::move(c));
        } else {
            // The chat names a project that is not in the store, or none at all. Clearing the
            // field keeps a loose chat from pointing at a project the listing lacks.
            c.project.reset();
            out.chats.push_back(std::move(c));
        }
    }
    // The projects' lists are sorted again because the loop above may have added chats from the
    // shared folder at their ends; out.chats keeps the order chats_in gave.
    for (auto& p : out.projects) newest_first(p.chats);
    const auto pins = rows::pinned_projects(data_dir);
    for (auto& p : out.projects) p.pinned = std::find(pins.begin(), pins.end(), p.id) != pins.end();
    const auto mark = [](std::vector<ChatRow>& rows) {
        for (auto& c : rows) c.own = true;
    };
    mark(out.chats);
    for (auto& p : out.projects) mark(p.chats);
    return out;
}

// Nothing is merged by id, so a project or chat present in both listings appears twice, the own
// one first. Live::find relies on the own flag to tell such chats apart.
void append(Listing& own, Listing earlier) {
    std::move(earlier.projects.begin(), earlier.projects.end(), std::back_inserter(own.projects));
    std::move(earlier.chats.begin(), earlier.chats.end(), std::back_inserter(own.chats));
}

Data data_of(const Listing& listing) {
    Data d;
    // Pinned rows come first, each part in the listing's order; archived chats leave the lists.
    const auto chats_of = [&d](const std::vector<ChatRow>& rows, std::string_view project) {
        // Besides returning the visible chats, this lambda adds to d.archived, labelled with the
        // project's name rather than its id.
        std::vector<Chat> out;
        for (const auto& r : rows) {
            if (r.archived) {
                d.archived.push_back({r.id, r.title, std::string(project)});
            } else {
                out.push_back(Chat{r.id, r.title, false, r.pinned});
            }
        }
        std::stable_partition(out.begin(), out.end(), [](const Chat& c) { return c.pinned; });
        return out;
    };
    for (const auto& p : listing.projects) {
        demo::Project row{p.id, p.name, chats_of(p.chats, p.name), p.seconds, p.updated_at, p.thumbnail, {}, p.pinned};
        d.projects.push_back(std::move(row));
    }
    std::stable_partition(d.projects.begin(), d.projects.end(), [](const demo::Project& p) { return p.pinned; });
    d.chats = chats_of(listing.chats, "");
    d.chatgpt_limits = {Limit{"Shown once you chat", "", std::nullopt}};
    d.claude_limits = {Limit{"Shown once you chat", "", std::nullopt}};
    return d;
}

void Live::set_earlier(std::optional<sources::Source> earlier) { earlier_ = std::move(earlier); }

void Live::refresh(const Start& start, std::shared_ptr<editor::edit::ProjectStore> store, fs::path data_dir) {
    // receiver_ stays set until poll takes the result, so a second refresh before then is ignored.
    // With neither a store nor an earlier source there is nothing to read.
    if (receiver_ || (!store && !earlier_)) return;
    receiver_ = std::make_shared<kavro_core::work::Channel<Listing>>();
    // The job captures its own copies and shared pointers and never touches Live; the channel is
    // the only link back.
    start([to = receiver_, store = std::move(store), dir = std::move(data_dir), earlier = earlier_] {
        // The lists are read from the files: the chats' changes still waiting to be written go there first.
        agent_chat::write_all_queued();
        Listing out = store ? load(*store, dir) : Listing{};
        if (earlier) append(out, sources::list(*earlier));
        (void)to->send(std::move(out));
    });
}

// True only on the call that swaps in a new listing. Until then the old one stays in use.
bool Live::poll() {
    if (!receiver_) return false;
    auto got = receiver_->try_receive();
    if (!got) return false;
    receiver_.reset();
    listing_ = std::move(*got);
    return true;
}

void Live::change_own(std::string_view chat_id, const std::function<void(ChatRow&)>& change) {
    if (!listing_) return;
    const auto each = [&](std::vector<ChatRow>& rows) {
        for (auto& c : rows) {
            if (c.own && c.id == chat_id) change(c);
        }
    };
    each(listing_->chats);
    for (auto& p : listing_->projects) each(p.chats);
}

void Live::drop_own(std::string_view chat_id) {
    if (!listing_) return;
    const auto mine = [&](const ChatRow& c) { return c.own && c.id == chat_id; };
    std::erase_if(listing_->chats, mine);
    for (auto& p : listing_->projects) std::erase_if(p.chats, mine);
}

void Live::move_own(std::string_view chat_id, const std::optional<std::string>& project, const fs::path& path) {
    if (!listing_) return;
    std::optional<ChatRow> row;
    // The row is copied before drop_own erases it. If several own rows share the id, the first is
    // kept and the rest go, so one remains after the move.
    change_own(chat_id, [&](ChatRow& c) {
        if (!row) row = c;
    });
    if (!row) return;
    drop_own(chat_id);
    row->project = project;
    row->path = path;
    const auto p = std::find_if(listing_->projects.begin(), listing_->projects.end(),
                                [&](const ProjectRow& r) { return r.own && project && r.id == *project; });
    // Without an own project of that id, the chat lands among the loose chats and its project is
    // cleared to match.
    if (p == listing_->projects.end()) row->project.reset();
    auto& rows = p != listing_->projects.end() ? p->chats : listing_->chats;
    rows.push_back(std::move(*row));
    newest_first(rows);
}

std::optional<Where> Live::find(std::string_view chat_id) const {
    if (!listing_) return std::nullopt;
    // A chat copied from the earlier edition is listed twice; the own copy is the one that opens.
    for (const bool own : {true, false}) {
        for (const auto& c : listing_->chats) {
            if (c.id == chat_id && c.own == own) return Where{c.path, std::nullopt, own};
        }
        for (const auto& p : listing_->projects) {
            for (const auto& c : p.chats) {
                if (c.id == chat_id && c.own == own) return Where{c.path, p.id, own};
            }
        }
    }
    return std::nullopt;
}

bool Live::is_own(std::string_view chat_id) const {
    const auto where = find(chat_id);
    return where && where->own;
}

// Not the opposite of is_own: for an id that is not listed, both return false.
bool Live::read_only(std::string_view chat_id) const {
    const auto where = find(chat_id);
    return where && !where->own;
}

}  // namespace kavro_editor::chat::live
