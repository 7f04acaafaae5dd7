// The owner's answers and presses on the chat video run's cards, and the pump that writes the run's progress and end
// into its chat once a frame.

#include "kavro_core/format.h"
#include "kavro_editor/chat/video_run.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "kavro_core/fsx.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_media/audio.h"
#include "kavro_media/probe.h"
#include "kavro_net/library_client.h"
#include "kavro_run/files.h"
#include "video_run_events.h"

namespace kavro_editor::chat::video_run {

namespace bj = boost::json;
namespace rn = kavro_run::run;
namespace files = kavro_run::files;
using events::is_type;
using events::last_of;
using events::str_at;
using kavro_net::keys::KeyField;

namespace {

bool shown(VideoHost& host, std::string_view chat_id) {
    return host.open_chat().has_value() && *host.open_chat() == chat_id;
}

void finish(VideoHost& host, ChatFile file) {
    const bool same = host.open_chat() && file.id() == *host.open_chat();
    kavro_core::json::set(file.doc.get_object(), "updatedAt", bj::value(now_iso()));
    if (auto saved = file.save(); !saved) {
        host.toast(saved.error().message);
        return;
    }
    if (same) host.held() = std::move(file);
    host.invalidate_thread();
    host.reread_chats();
}

void on_answers(VideoHost& host, const std::string& key, const std::array<std::size_t, 6>& indices) {
    const auto dash = key.rfind('-');
    if (dash == std::string::npos) return;
    const std::string chat_id = key.substr(0, dash);
    if (!shown(host, chat_id)) return;
    auto file = open_file(host, "");
    if (!file) return;
    const auto script = script_of(*file);
    if (!script) return;
    auto* q = last_of(file->events_mut(), "questions");
    if (q == nullptr) return;
    (*q)["answers"] = answers_of(indices);
    voice_step(host, std::move(*file), *script);
}

// "Use my recording": the owner's file becomes the voiceover of the run, its words timed on this computer.
void use_recording(VideoHost& host, const std::string& chat_id) {
    const auto path = host.pick_recording();
    if (!path) return;
    const auto bytes = kavro_core::fsx::read_file(*path, kavro_media::probe::MAX_MEDIA_BYTES);
    if (!bytes) {
        host.toast("That recording can\u2019t be read.");
        return;
    }
    const std::string digest = kavro_net::library::sha256_hex(*bytes).substr(0, 32);
    std::string name = kavro_core::utf8::lossy(path->filename().string());
    if (name.empty()) name = "recording";
    double length = 0;
    if (const auto info = kavro_media::audio::sound_info(*path); info && *info && (*info)->duration)
        length = *(*info)->duration;
    auto file = open_file(host, "");
    if (!file) return;
    auto* v = last_of(file->events_mut(), "voice");
    if (v == nullptr || (v->contains("decision") && !v->at("decision").is_null())) return;
    (*v)["decision"] = "uploaded";
    (*v)["voice"] = kavro_core::text::utf16_prefix(
        fmt::format("Your recording \u00b7 {} \u00b7 {}", name, kavro_core::format::length_text(length)), 300);
    if (keep(host, std::move(*file)))
        start_run(host, chat_id, VoiceChoice{VoiceChoice::Upload{path->string(), std::move(name), digest}});
}

// "Open in editor" and "Export video": the chat's project opens, and the command waits for the editor to show it.
void open_in_editor(VideoHost& host, const std::string& chat_id, Press press, const std::string& then) {
    std::optional<std::string> project;
    if (host.held() && host.held()->id() == chat_id) {
        const auto id = str_at(host.held()->doc.get_object(), "projectId");
        if (!id.empty()) project = std::string(id);
    }
    if (!project) {
        host.toast("This chat has no project to open yet.");
        return;
    }
    host.open_project(*project);
    const std::string command = press == Press::Export ? std::string("export") : then;
    if (command.empty()) {
        host.video().after_open.reset();
    } else {
        host.video().after_open = AfterOpen{*project, command};
    }
}

bool undecided(const bj::object* voice) {
    return voice != nullptr && (!voice->contains("decision") || voice->at("decision").is_null());
}

// "Allow": the voice is made with the saved key and the chosen voice, and the run starts.
void allow_voice(VideoHost& host, ChatFile file) {
    auto* v = last_of(file.events_mut(), "voice");
    if (!undecided(v)) return;
    const auto prefs = host.voice_prefs();
    const auto keys = host.keys();
    const bool ai33 = speaks_ai33(str_at(prefs, "service"), keys);
    if (!keys.has(ai33 ? KeyField::Ai33ProApiKey : KeyField::ElevenLabsApiKey)) {
        host.toast(
            fmt::format("Add your {} API key in Settings \u203a AI & keys first \u2014 or use your own "
                        "recording.",
                        ai33 ? "AI33 Pro" : "ElevenLabs"));
        return;
    }
    const auto* settings = prefs.if_contains(ai33 ? "ai33" : "eleven");
    const auto* o = settings ? settings->if_object() : nullptr;
    if (o == nullptr || str_at(*o, "voiceId").empty()) {
        host.toast("Choose a voice first \u2014 Change voice.");
        return;
    }
    (*v)["decision"] = "allowed";
    (*v)["voice"] = voice_label(host);
    const std::string id = file.id();
    if (keep(host, std::move(file))) start_run(host, id, voice_choice(host));
}

// "Not now": nothing is spent, and the chat offers the voice again.
void decline_voice(VideoHost& host, ChatFile file) {
    auto& events = file.events_mut();
    auto* v = last_of(events, "voice");
    if (!undecided(v)) return;
    (*v)["decision"] = "denied";
    auto e = files::plain_says("chat.say.nothingSpent", nullptr);
    e["actions"] = bj::array{"voice-again"};
    events.push_back(std::move(e));
    (void)keep(host, std::move(file));
}

// "Voice again": a new voice card after the one declined, unless a later voice or run came after it.
void voice_again(VideoHost& host, ChatFile file) {
    const auto script = script_of(file);
    if (!script) return;
    auto& events = file.events_mut();
    std::size_t at = events.size();
    for (std::size_t i = events.size(); i-- > 0;) {
        if (is_type(events[i], "voice")) {
            at = i;
            break;
        }
    }
    if (at == events.size() || str_at(events[at].get_object(), "decision") != "denied") return;
    for (std::size_t i = at + 1; i < events.size(); ++i)
        if (is_type(events[i], "voice") || is_type(events[i], "run")) return;
    events.push_back(
        bj::object{{"type", "voice"}, {"decision", nullptr}, {"characters", kavro_core::text::utf16_length(*script)}});
    (void)keep(host, std::move(file));
}

// "Try again": with the card answered, the voice step again; else a new question card.
void try_again(VideoHost& host, ChatFile file) {
    const auto script = script_of(file);
    if (!script) return;
    auto& events = file.events_mut();
    if (const auto* q = last_of(events, "questions"); q && q->contains("answers") && q->at("answers").is_object()) {
        voice_step(host, std::move(file), *script);
        return;
    }
    events.push_back(bj::object{{"type", "questions"}, {"answers", nullptr}});
    (void)keep(host, std::move(file));
}

// "Continue" (after the missing keys were added): the checks again, unless the script has gone further.
void continue_script(VideoHost& host, ChatFile file) {
    const auto script = script_of(file);
    if (!script) return;
    auto& events = file.events_mut();
    std::size_t from = 1;
    for (std::size_t i = events.size(); i-- > 0;) {
        if (is_type(events[i], "user")) {
            from = i + 1;
            break;
        }
    }
    for (std::size_t i = from; i < events.size(); ++i) {
        if (is_type(events[i], "run") || is_type(events[i], "voice") || is_type(events[i], "questions")) return;
    }
    continue_with_script(host, file, *script);
    (void)keep(host, std::move(file));
}

void on_press(VideoHost& host, const std::string& chat_id, Press press, const std::string& then) {
    switch (press) {
        case Press::Stop:
            if (host.video().working) host.video().working->cancel->store(true, std::memory_order_release);
            return;
        case Press::OpenEditor:
        case Press::Export:
            open_in_editor(host, chat_id, press, then);
            return;
        case Press::OwnRecording:
            use_recording(host, chat_id);
            return;
        default:
            break;
    }
    // The other presses change the chat shown, and wait while a run works.
    if (host.video().working || !shown(host, chat_id)) return;
    auto file = open_file(host, "");
    if (!file) return;
    switch (press) {
        case Press::Allow:
            allow_voice(host, std::move(*file));
            return;
        case Press::Decline:
            decline_voice(host, std::move(*file));
            return;
        case Press::VoiceAgain:
            voice_again(host, std::move(*file));
            return;
        case Press::TryAgain:
            try_again(host, std::move(*file));
            return;
        case Press::Continue:
            continue_script(host, std::move(*file));
            return;
        default:
            return;
    }
}

// The worker's messages since the last frame: its state and keeping progress go into `run`, a pick question shows
// its card; the run's end, when it came.
std::optional<Msg> take_messages(VideoHost& host, Working& run) {
    std::optional<Msg> end;
    for (auto& m : run.rx->drain()) {
        if (auto* s = std::get_if<Msg::State>(&m.what)) {
            run.state = std::move(*s->state);
            run.dirty = true;
        } else if (auto* k = std::get_if<Msg::Keeping>(&m.what)) {
            run.keeping = std::pair{k->done, k->total};
            run.dirty = true;
        } else if (auto* pick = std::get_if<Msg::Pick>(&m.what)) {
            // A new question replaces the card shown: the old one closes its channel, which ends its wait.
            host.video().card.emplace(std::move(pick->asks), std::move(pick->reply), run.project_folder);
            host.redraw_within(std::chrono::milliseconds(0));
        } else {
            end = std::move(m);
        }
    }
    return end;
}

// The run's end written into its chat: the video and its closing message, or the error it ended with.
void write_end(VideoHost& host, const Working& run, Msg& end) {
    // A card left over from this run can answer nobody now.
    host.video().card.reset();
    const std::string now = now_iso();
    if (auto* done = std::get_if<Msg::Done>(&end.what)) {
        if (auto chat = write_run(host, run, now, std::move(done->steps), std::move(done->lines))) {
            auto& events = chat->events_mut();
            events.push_back(done->video);
            events.push_back(files::done_says(done->video, done->unkept));
            finish(host, std::move(*chat));
        }
    } else if (auto* ended = std::get_if<Msg::Ended>(&end.what)) {
        if (auto chat = write_run(host, run, now, std::nullopt, std::nullopt)) {
            bj::object e{{"type", "error"}, {"message", rn::Ended::message(ended->ended)}};
            // The owner's own stop: nothing went wrong, and the card says so.
            if (ended->ended.stopped()) e["stopped"] = true;
            if (ended->voice_failed) {
                e["step"] = "voiceover";
                e["service"] = run.voice_service == "ai33pro" ? "ai33pro" : "elevenlabs";
            }
            chat->events_mut().push_back(std::move(e));
            finish(host, std::move(*chat));
        }
    } else if (auto* failed = std::get_if<Msg::Failed>(&end.what)) {
        if (auto chat = write_run(host, run, now, std::nullopt, std::nullopt)) {
            chat->events_mut().push_back(bj::object{{"type", "error"}, {"message", failed->text}});
            finish(host, std::move(*chat));
        }
    }
}

// The run's progress saved in its chat at most once a second.
void write_progress(VideoHost& host, Working& run) {
    const double clock = host.clock();
    if (!run.dirty || clock - run.last_write < 1.0) return;
    if (auto chat = write_run(host, run, std::nullopt, std::nullopt, std::nullopt)) {
        const bool is_shown = host.open_chat() && chat->id() == *host.open_chat();
        if (chat->save() && is_shown) {
            host.held() = std::move(*chat);
            host.invalidate_thread();
        }
    }
    run.last_write = clock;
    run.dirty = false;
}

}  // namespace

void tick(VideoHost& host) {
    auto answers = std::exchange(host.video().answers, {});
    for (const auto& [key, indices] : answers) on_answers(host, key, indices);
    auto presses = std::exchange(host.video().presses, {});
    for (const auto& [chat, press, then] : presses) on_press(host, chat, press, then);
    if (auto& wanted = host.video().after_open; wanted && host.editor_shows(wanted->project)) {
        const std::string command = std::move(wanted->command);
        wanted.reset();
        if (const auto refused = host.run_in_editor(command)) host.toast(*refused);
    }

    if (!host.video().working) return;
    Working run = std::move(*host.video().working);
    host.video().working.reset();
    if (auto end = take_messages(host, run)) {
        write_end(host, run, *end);
        return;
    }
    write_progress(host, run);
    host.redraw_within(std::chrono::milliseconds(500));
    host.video().working = std::move(run);
}

}  // namespace kavro_editor::chat::video_run
