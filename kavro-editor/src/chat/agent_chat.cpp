#include "kavro_editor/chat/agent_chat.h"

#include <fmt/format.h>
#include <algorithm>
#include <thread>

#include "kavro_ai/facts.h"
#include "kavro_ai/history.h"
#include "kavro_ai/jstext.h"
#include "kavro_ai/prompt.h"
#include "kavro_ai/redact.h"
#include "kavro_core/fsx.h"
#include "kavro_core/text.h"
#include "kavro_core/utc.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/agent_facts.h"
#include "kavro_editor/chat/tools_socket.h"
#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_os/fs.h"

namespace kavro_editor::chat::agent_chat {

namespace bj = boost::json;
namespace ch = kavro_core::chats;
namespace jv = kavro_core::json;
using agent_run::RunEvent;

namespace {

constexpr std::string_view EARLIER_EDITION = sources::EARLIER_NAME;

bool unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode(std::string_view s) {
    std::size_t a = 0, b = 0;
    bool seen = false;
    for (std::size_t at = 0; at < s.size();) {
        const auto d = kavro_core::utf8::decode(s, at);
        if (!unicode_space(d.c)) {
            if (!seen) a = at;
            seen = true;
            b = d.next;
        }
        at = d.next;
    }
    return seen ? s.substr(a, b - a) : std::string_view();
}

std::string first_chars(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < s.size();) {
        if (count == n) return std::string(s.substr(0, at));
        at = kavro_core::utf8::decode(s, at).next;
        ++count;
    }
    return std::string(s);
}

std::size_t char_count(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < s.size(); at = kavro_core::utf8::decode(s, at).next) ++count;
    return count;
}

// Who a reply is by: the AI that answers it and the model it is asked for.
struct Signer {
    Provider provider;
    std::string model;
};

// Signs a reply with who answers it; none marks a reply no AI answered.
void sign(bj::object& reply, const std::optional<Signer>& by) {
    jv::set(reply, "provider", bj::value(by ? agent_run::provider_id(by->provider) : ch::NO_PROVIDER));
    jv::set(reply, "model", bj::value(by ? by->model : std::string()));
}

bj::object* agent_event(ChatFile& file, std::size_t index) {
    auto& events = file.events_mut();
    if (index >= events.size() || !events[index].is_object()) return nullptr;
    return &events[index].as_object();
}

// The held chat when it is the one a turn writes, with the turn's reply event in its list.
ChatFile* turn_chat(ChatHost& host, const Working& w) {
    auto& held = host.held();
    if (!held || held->id() != w.chat) return nullptr;
    if (w.agent_index >= held->events_mut().size()) return nullptr;
    return &*held;
}

}  // namespace

std::string now_iso() { return kavro_core::utc::rfc3339_ms(kavro_core::utc::system_clock()()); }

// The reply's text with the turn's one note, set apart from what comes before it. Until the reply starts, a later
// attempt's reason joins the earlier ones instead of adding a second note that contradicts the first:
// "Claude isn't set up; Gemini couldn't answer — Claude (API key) answered.".
std::string with_note(Working& w, const std::string& current, const std::string& note) {
    if (w.replied) return current + "\n\n" + note;
    if (!w.before_note) w.before_note = current;
    if (w.attempts == 1) w.first_noted = true;
    constexpr std::string_view DASH = " \u2014 ";
    const auto at = note.rfind(DASH);
    w.why.push_back(at == std::string::npos ? note : note.substr(0, at));
    const std::string said =
        fmt::format("{}{}", fmt::join(w.why, "; "), at == std::string::npos ? "" : note.substr(at));
    return w.before_note->empty() ? said : *w.before_note + "\n\n" + said;
}

std::string chat_title(std::string_view message) {
    std::size_t at = 0;
    while (at <= message.size()) {
        const auto lf = message.find('\n', at);
        std::string_view line = message.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto t = trim_unicode(line);
        if (!t.empty()) return first_chars(t, 60);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    return "New chat";
}

std::string new_turn_id() {
    const std::string t = tools_socket::new_token();
    return fmt::format("{}-{}-4{}-a{}-{}", t.substr(0, 8), t.substr(8, 4), t.substr(13, 3), t.substr(17, 3),
                       t.substr(20, 12));
}

ChatFile ChatFile::make(const fs::path& folder, std::string_view message, std::string_view now) {
    const std::string id = "chat-" + tools_socket::new_token().substr(0, 12);
    bj::object doc;
    doc["version"] = 2;
    doc["id"] = id;
    doc["projectId"] = nullptr;
    doc["title"] = chat_title(message);
    doc["createdAt"] = now;
    doc["updatedAt"] = now;
    doc["events"] = bj::array{};
    return ChatFile{folder / (id + ".json"), std::move(doc), true};
}

std::string ChatFile::id() const {
    if (!doc.is_object()) return {};
    const auto* v = doc.get_object().if_contains("id");
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

jv::Array& ChatFile::events_mut() {
    auto& o = doc.as_object();
    auto* v = o.if_contains("events");
    if (v == nullptr || !v->is_array()) {
        jv::set(o, "events", bj::array{});
        v = o.if_contains("events");
    }
    return v->as_array();
}

Turn scripted_turn(std::vector<Step> steps) {
    auto [bridge, calls] = kavro_ai::tools::ToolBridge::make();
    auto events = std::make_shared<agent_run::Events>();
    auto stop = kavro_ai::make_cancel();
    std::thread([steps = std::move(steps), bridge = std::move(bridge), events]() mutable {
        (void)events->send(RunEvent{RunEvent::Attempt{Provider::ClaudeCli, "sonnet", std::nullopt}});
        for (auto& step : steps) {
            if (auto* t = std::get_if<Step::Text>(&step.what)) {
                (void)events->send(RunEvent{RunEvent::Text{t->text}});
            } else if (auto* tool = std::get_if<Step::Tool>(&step.what)) {
                (void)bridge.call_checked(tool->name, tool->args, std::chrono::seconds(30));
            } else {
                (void)events->send(RunEvent{RunEvent::End{std::get<Step::End>(step.what).end}});
                return;
            }
        }
        (void)events->send(RunEvent{RunEvent::End{TurnEnd{TurnEnd::Done{}}}});
    }).detach();
    return Turn{std::move(events), std::move(calls), std::move(stop)};
}

namespace {

// Why a message cannot be sent now (one toast), none when it can.
std::optional<std::string> refusal(const AgentChat& agent, const std::string& message) {
    if (agent.working) return "The AI is already working \u2014 wait for it, or Stop.";
    if (char_count(message) > 20'000) return "That message is too long (20,000 characters at most).";
    return std::nullopt;
}

// The chat the message goes into: the one shown, or a new one (in the project's folder when a project asks for
// it); none, with a toast, when the chat shown is an earlier edition's.
std::optional<ChatFile> chat_for(ChatHost& host, const std::string& message, const std::string& now) {
    const auto& open = host.open_chat();
    auto& held = host.held();
    if (held && open && held->id() == *open) {
        if (held->writable) return *held;
        host.toast(fmt::format("This is one of {}'s chats \u2014 Continue here makes your own copy to chat in.",
                               EARLIER_EDITION));
        return std::nullopt;
    }
    if (const auto place = host.new_chat_place()) {
        auto file = ChatFile::make(place->folder, message, now);
        file.doc.as_object()["projectId"] = place->project;
        return file;
    }
    return ChatFile::make(host.data_dir() / "chats", message, now);
}

// The owner's message and the reply that is being written, stamped into the chat and signed by the AI it goes to
// (none: no AI is set up).
void add_turn(ChatFile& file, const std::string& message, const std::string& turn_id,
              const std::optional<agent_run::Answerer>& to, const std::string& now) {
    auto& events = file.events_mut();
    events.push_back(bj::object{{"type", "user"}, {"text", message}});
    bj::object reply{{"type", "agent"},  {"turn", turn_id},    {"provider", ""}, {"model", ""},
                     {"startedAt", now}, {"state", "working"}, {"text", ""},     {"tools", bj::array{}}};
    sign(reply, to ? std::optional(Signer{to->provider, to->model}) : std::nullopt);
    events.push_back(std::move(reply));
    auto& doc = file.doc.as_object();
    jv::set(doc, "updatedAt", bj::value(now));
    const auto* version = doc.if_contains("version");
    if (version == nullptr || !version->is_number() || !(jv::as_number(*version).value_or(0) >= 2)) {
        jv::set(doc, "version", bj::value(2));
    }
}

// The prompt: the project's facts (live, else from the chat's saved video), the history before message `n`.
agent_run::TurnRequest turn_request(ChatHost& host, const ch::ChatRecord& record, std::size_t n,
                                    const std::string& message, const std::string& turn_id,
                                    agent_run::Provider provider, const std::string& model) {
    Marks marks;
    auto world = host.world(record, marks);
    auto project = world->project();
    std::optional<kavro_ai::facts::Facts> facts;
    if (project && !project->items.empty()) facts = agent_facts::facts_of(*project);
    if (!facts) facts = kavro_ai::facts::facts_from_record(record);
    kavro_ai::history::StateInput state;
    state.project = project ? std::optional<std::string>(project->name) : std::nullopt;
    state.voice_saved = project ? world->voice_saved() : std::nullopt;
    state.turn = turn_id;
    state.facts = std::move(facts);
    state.record = &record;
    const auto history = kavro_ai::history::history_entries(record, n);
    agent_run::TurnRequest request;
    request.prompt = kavro_ai::prompt::build_prompt(message, history, kavro_ai::history::state_block(state));
    request.system = kavro_ai::prompt::agent_system_prompt(std::nullopt);
    request.model = model;
    request.provider = provider;
    request.keys = host.ai_keys();
    request.data_dir = host.data_dir();
    request.program = agent_run::agent_program();
    return request;
}

// The turn: the prepared reply when one waits, else the AI's run with the editor's tools open to it; none, with a
// toast, when the tools cannot be opened.
std::optional<Turn> start_turn(ChatHost& host, AgentChat& agent, agent_run::TurnRequest request) {
    if (agent.script) {
        auto steps = std::move(*agent.script);
        agent.script.reset();
        return scripted_turn(std::move(steps));
    }
    if (!agent.tools) {
        auto server = tools_socket::ToolsServer::start(tools_socket::socket_path(host.data_dir()),
                                                       [](std::string_view line) { applog::line(line); });
        if (!server) {
            host.toast(fmt::format("Kavro AI couldn't open its tools for the AI: {}", server.error()));
            return std::nullopt;
        }
        agent.tools = std::move(*server);
    }
    return agent_run::start(std::move(request), host.providers(agent.tools.get()));
}

}  // namespace

bool send(ChatHost& host, std::string_view message_in) {
    AgentChat& agent = host.agent();
    const std::string message(trim_unicode(message_in));
    if (message.empty()) return false;
    if (const auto refused = refusal(agent, message)) {
        host.toast(*refused);
        return false;
    }
    if (kavro_ai::turn::is_script(message)) {
        if (!host.send_script(message, std::nullopt)) return false;
        host.clear_composer();
        return true;
    }
    const std::string now = now_iso();
    auto file = chat_for(host, message, now);
    if (!file) return false;
    const std::size_t n = file->events_mut().size();
    const std::string turn_id = new_turn_id();
    // The turn goes to the AI the pill names. With none named, the pick is asked all the same: the turn looks
    // again, and an AI set up since (a login in a terminal) answers.
    const auto to = host.answering();
    const auto [provider, model] = to ? std::pair(to->provider, to->model) : host.choice();
    add_turn(*file, message, turn_id, to, now);
    auto record = ch::validate_chat(file->doc);
    if (!record) {
        host.toast("This chat can't take another message (it is full) \u2014 start a new chat.");
        return false;
    }
    if (auto saved = file->save(); !saved) {
        host.toast(saved.error().message);
        return false;
    }
    auto request = turn_request(host, *record, n, message, turn_id, provider, model);

    const std::string chat_id = file->id();
    host.open_chat() = chat_id;
    host.held() = std::move(file);
    host.clear_composer();
    host.invalidate_thread();

    std::optional<Turn> turn = start_turn(host, agent, std::move(request));
    if (!turn) return false;
    Working w{std::move(*turn), chat_id, {}, n + 1, 0, std::nullopt, std::nullopt, {}, false, false, 0};
    w.context.chat_id = chat_id;
    w.context.turn_id = turn_id;
    w.context.message = n;
    agent.working = std::move(w);
    host.reread_chats();
    return true;
}

namespace {

void after_reply_actions(ChatHost& host) {
    AgentChat& agent = host.agent();
    if (agent.export_after && host.editor_shows(*agent.export_after)) {
        agent.export_after.reset();
        host.open_export_window();
    }
    auto pending = std::move(agent.pending);
    agent.pending.clear();
    std::optional<std::string> project;
    if (auto& held = host.held(); held && held->doc.is_object()) {
        const auto* p = held->doc.get_object().if_contains("projectId");
        if (p != nullptr && p->is_string()) project = std::string(p->get_string());
    }
    for (auto& action : pending) {
        std::visit(
            [&](auto& a) {
                using T = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<T, kavro_ai::turn::Pending::Editor> ||
                              std::is_same_v<T, kavro_ai::turn::Pending::Export>) {
                    if (!project) {
                        host.toast("This chat has no project to open yet.");
                        return;
                    }
                    host.open_project(*project);
                    if constexpr (std::is_same_v<T, kavro_ai::turn::Pending::Export>) agent.export_after = *project;
                } else if constexpr (std::is_same_v<T, kavro_ai::turn::Pending::Script>) {
                    (void)host.send_script(a.text, a.message);
                } else {
                    host.toast("Lyric videos come with a later step of Kavro AI.");
                }
            },
            action.what);
    }
}

kavro_ai::tools::ToolOutcome redacted(ChatHost& host, kavro_ai::tools::ToolOutcome outcome) {
    std::vector<std::string> secrets;
    for (auto& [p, key] : host.ai_keys()) secrets.push_back(key);
    for (auto& s : host.service_secrets()) {
        if (!s.empty()) secrets.push_back(std::move(s));
    }
    const std::string text = kavro_ai::redact::redact_for_agent(kavro_ai::jstext::stringify(outcome.data), secrets);
    if (auto back = jv::parse(text)) {
        outcome.data = std::move(*back);
    } else {
        outcome.data = bj::object{{"text", text}};
    }
    outcome.summary = kavro_ai::redact::redact_for_agent(outcome.summary, secrets);
    return outcome;
}

// The held chat goes to a job to be written, as it is now.
void hand_over(ChatHost& host, SaveFailure failure) {
    AgentChat& agent = host.agent();
    agent.unsaved.reset();
    const auto& held = host.held();
    if (!held) return;
    // A copy of the document is a small share of what checking and printing it costs: those are the job's.
    queue_write(std::make_shared<const ChatFile>(*held), failure, agent.written);
    host.start_write([path = held->path] { (void)write_queued(path); });
}

// The held chat `chat` has changed: it is written after a pause, or a while after its first change at the latest.
void changed(ChatHost& host, const std::string& chat) {
    auto& unsaved = host.agent().unsaved;
    const auto now = host.now();
    if (!unsaved || unsaved->chat != chat) {
        unsaved = Unsaved{chat, now, now};
    } else {
        unsaved->last = now;
    }
}

void save_when_due(ChatHost& host) {
    const auto& unsaved = host.agent().unsaved;
    if (!unsaved) return;
    const auto& held = host.held();
    if (!held || held->id() != unsaved->chat) {
        host.agent().unsaved.reset();  // the chat is no longer held: nothing in memory is left to write
        return;
    }
    const auto now = host.now();
    if (now - unsaved->last >= SAVE_PAUSE || now - unsaved->first >= SAVE_WITHIN) hand_over(host, SaveFailure::Logged);
}

// What the jobs wrote: a tool call's failure goes to the log, a turn end's is shown.
void take_written(ChatHost& host) {
    while (auto written = host.agent().written->try_receive()) {
        if (!written->error) continue;
        if (written->failure == SaveFailure::Shown) {
            host.toast(written->error->message);
        } else {
            host.log(fmt::format("chat not saved: {}", *written->error));
        }
    }
}

// The AI's tool calls since the last frame, each carried out on the chat's world, written into the reply's tool
// list and answered; whether the chat changed.
bool answer_calls(ChatHost& host, AgentChat& agent, Working& w) {
    bool touched = false;
    for (auto& call : w.handle.calls.take()) {
        auto& held = host.held();
        std::optional<ch::ChatRecord> record;
        if (held && held->id() == w.chat) {
            if (auto r = ch::validate_chat(held->doc)) record = std::move(*r);
        }
        touched = true;
        if (!record) {
            (void)call.reply.send(kavro_ai::tools::ToolOutcome::fail("This chat is gone."));
            continue;
        }
        auto changes = std::move(agent.changes);
        agent.changes = {};
        const auto count_of = [&](const kavro_ai::changes::TurnChanges& c) {
            const auto it = c.replies.find(w.context.turn_id);
            return it == c.replies.end() ? std::size_t{0} : it->second.size();
        };
        const std::size_t before = count_of(changes);
        Marks marks;
        kavro_ai::tools::ToolOutcome outcome = [&] {
            auto world = host.world(std::move(*record), marks);
            agent_tools::ChatTools tools(*world, w.context, changes);
            return tools.call(call.name, call.args);
        }();
        w.edits += count_of(changes) - before;
        agent.changes = std::move(changes);
        outcome = redacted(host, std::move(outcome));
        if (auto& now_held = host.held(); now_held && now_held->id() == w.chat) {
            auto& events = now_held->events_mut();
            for (const auto& [index, flag] : marks) {
                if (index < events.size() && events[index].is_object()) {
                    jv::set(events[index].as_object(), "undone", bj::value(flag));
                }
            }
            if (auto* e = agent_event(*now_held, w.agent_index)) {
                auto* tools = e->if_contains("tools");
                if (tools != nullptr && tools->is_array() && tools->get_array().size() <= 59) {
                    tools->as_array().push_back(bj::object{{"name", call.name},
                                                           {"summary", kavro_ai::jstext::slice(outcome.summary, 300)},
                                                           {"ok", outcome.ok}});
                }
            }
            changed(host, w.chat);
        }
        (void)call.reply.send(std::move(outcome));
    }
    return touched;
}

// The run's events since the last frame: the service's limits are kept, an attempt and the reply's text go into
// the reply. The turn's end when it came, and whether the chat changed.
std::pair<std::optional<TurnEnd>, bool> take_events(ChatHost& host, AgentChat& agent, Working& w) {
    bool touched = false;
    while (auto event = w.handle.events->try_receive()) {
        if (auto* e = std::get_if<RunEvent::End>(&event->what)) return {std::move(e->end), touched};
        if (auto* l = std::get_if<RunEvent::Limits>(&event->what)) {
            if (auto* c = std::get_if<kavro_ai::codex::ChatgptLimits>(&l->limits)) {
                agent.chatgpt_limits = std::move(*c);
            } else {
                agent.claude_limits = std::get<kavro_ai::claude::ClaudeLimits>(std::move(l->limits));
            }
            continue;
        }
        ChatFile* file = turn_chat(host, w);
        bj::object* reply = file != nullptr ? agent_event(*file, w.agent_index) : nullptr;
        if (reply == nullptr) continue;
        const auto current = [&] {
            const auto* t = reply->if_contains("text");
            return t != nullptr && t->is_string() ? std::string(t->get_string()) : std::string();
        };
        if (auto* a = std::get_if<RunEvent::Attempt>(&event->what)) {
            sign(*reply, Signer{a->provider, a->model});
            ++w.attempts;
            if (a->note) jv::set(*reply, "text", bj::value(with_note(w, current(), *a->note)));
        } else if (auto* t = std::get_if<RunEvent::Text>(&event->what)) {
            // The reply starts below the note, never on its line.
            const std::string gap = !w.replied && w.before_note && !t->text.empty() ? "\n\n" : "";
            if (!t->text.empty()) w.replied = true;
            jv::set(*reply, "text", bj::value(kavro_ai::jstext::slice(current() + gap + t->text, 20'000)));
        }
        touched = true;
    }
    return {std::nullopt, touched};
}

// How the turn ended, in the reply: done, stopped with its reason, or the error with its code.
void write_ending(bj::object& reply, const Working& w, const TurnEnd& end) {
    std::visit(
        [&](const auto& how) {
            using T = std::decay_t<decltype(how)>;
            if constexpr (std::is_same_v<T, TurnEnd::Done>) {
                jv::set(reply, "state", bj::value("done"));
            } else if constexpr (std::is_same_v<T, TurnEnd::Stopped>) {
                jv::set(reply, "state", bj::value("stopped"));
                jv::set(reply, "stopReason", bj::value(w.stop_reason ? std::string(*w.stop_reason) : how.reason));
                // Stopped before the next AI said a word: the note keeps its reasons, not that it answered.
                if (!w.replied && w.before_note && !w.why.empty()) {
                    const auto why = fmt::format("{}.", fmt::join(w.why, "; "));
                    jv::set(reply, "text", bj::value(w.before_note->empty() ? why : *w.before_note + "\n\n" + why));
                }
            } else {
                jv::set(reply, "state", bj::value("error"));
                jv::set(reply, "errorCode", bj::value(agent_run::code_text(how.code)));
                std::string error = how.also_failed ? fmt::format("{} {} couldn't answer either.", how.message,
                                                                  agent_run::label(*how.also_failed))
                                                    : how.message;
                // Nobody answered: the notes that said someone did go, and the first one's reason (the chosen AI
                // isn't set up) leads the error instead.
                if (!w.replied && w.before_note) {
                    jv::set(reply, "text", bj::value(*w.before_note));
                    if (w.first_noted && how.also_failed) error = fmt::format("{}. {}", w.why.front(), error);
                }
                jv::set(reply, "error", bj::value(kavro_ai::jstext::slice(error, 4000)));
            }
        },
        end.how);
}

// The turn's end written into the reply and saved: when it ended, the edits it made, the pictures it swapped, the
// sources its text names, and how it ended.
void end_turn(ChatHost& host, const Working& w, const TurnEnd& end) {
    ChatFile* file = turn_chat(host, w);
    bj::object* reply = file != nullptr ? agent_event(*file, w.agent_index) : nullptr;
    if (reply == nullptr) return;
    const std::string now = now_iso();
    jv::set(*reply, "endedAt", bj::value(now));
    // A turn that asked no AI (none was set up when it looked) is by none.
    if (w.attempts == 0) sign(*reply, std::nullopt);
    if (w.edits > 0) jv::set(*reply, "edits", bj::value(w.edits));
    if (!w.context.swaps.empty()) {
        jv::set(*reply, "pictures", bj::value(bj::array(w.context.swaps.begin(), w.context.swaps.end())));
    }
    const auto* text = reply->if_contains("text");
    const auto sources = w.context.refs.sources(
        text != nullptr && text->is_string() ? std::string_view(text->get_string()) : std::string_view());
    if (!sources.empty()) jv::set(*reply, "sources", bj::value(sources));
    write_ending(*reply, w, end);
    jv::set(file->doc.as_object(), "updatedAt", bj::value(now));
    hand_over(host, SaveFailure::Shown);
}

}  // namespace

void tick(ChatHost& host) {
    copy_done(host);
    after_reply_actions(host);
    take_written(host);
    AgentChat& agent = host.agent();
    if (!agent.working) return;
    Working w = std::move(*agent.working);
    agent.working.reset();
    host.redraw_within(std::chrono::milliseconds(60));
    const bool called = answer_calls(host, agent, w);
    auto [end, wrote] = take_events(host, agent, w);
    if (!end) {
        if (called || wrote) host.invalidate_thread();
        save_when_due(host);
        agent.working = std::move(w);
        return;
    }
    end_turn(host, w, *end);
    // A reply that could record nothing of its own may still have marked earlier replies undone.
    if (agent.unsaved) hand_over(host, SaveFailure::Logged);
    agent.pending = std::move(w.context.pending);
    host.invalidate_thread();
    host.reread_chats();
}

tl::expected<void, ChatError> undo_reply(ChatHost& host, std::size_t event) {
    AgentChat& agent = host.agent();
    if (agent.working) return tl::make_unexpected(chat_error("busy", "Wait for the AI to finish."));
    auto& held = host.held();
    if (!held || !held->writable) return tl::make_unexpected(chat_error("reply-gone", "That reply is gone."));
    auto record = ch::validate_chat(held->doc);
    if (!record) return tl::make_unexpected(chat_error("reply-gone", "That reply is gone."));
    kavro_ai::turn::TurnCtx context;
    auto changes = std::move(agent.changes);
    agent.changes = {};
    Marks marks;
    kavro_ai::tools::ToolOutcome outcome = [&] {
        auto world = host.world(*record, marks);
        agent_tools::ChatTools tools(*world, context, changes);
        return tools.turn_back(*record, event, true, "reply");
    }();
    agent.changes = std::move(changes);
    if (!outcome.ok) return tl::make_unexpected(chat_error("not-undone", outcome.summary));
    auto& events = held->events_mut();
    for (const auto& [index, flag] : marks) {
        if (index < events.size() && events[index].is_object()) {
            jv::set(events[index].as_object(), "undone", bj::value(flag));
        }
    }
    if (auto saved = held->save(); !saved) return tl::make_unexpected(saved.error());
    host.invalidate_thread();
    return {};
}

void write_before_quit(AgentChat& agent, const std::optional<ChatFile>& held) {
    if (agent.unsaved && held && held->id() == agent.unsaved->chat) {
        queue_write(std::make_shared<const ChatFile>(*held), SaveFailure::Logged, agent.written);
    }
    agent.unsaved.reset();
    write_all_queued();
    while (auto written = agent.written->try_receive()) {
        if (written->error) applog::line(fmt::format("quit: chat not saved: {}", *written->error));
    }
}

bool stop_and_wait(Working& working, std::chrono::milliseconds limit) {
    working.handle.stop->raise();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto event = working.handle.events->receive_for(deadline - now);
        if (!event) return false;
        if (std::holds_alternative<RunEvent::End>(event->what)) return true;
    }
}

}  // namespace kavro_editor::chat::agent_chat
