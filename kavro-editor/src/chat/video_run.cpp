/*
 * Takes a script posted in a chat through the checks, the question card and the voice step to a
 * video run on a worker thread, recording the progress as events in the chat's JSON. send_script
 * and start_script hand the script to continue_with_script, voice_step settles the voice, and
 * start_run writes the run event and starts the worker. They edit a copy of the chat, which takes
 * effect once keep has saved it. start_run sets host.video().working, and while that is set
 * another script or run is turned away. write_run then finds the run's event by its start time.
 */
#include "kavro_editor/chat/video_run.h"

#include <openssl/rand.h>
#include <algorithm>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

#include "kavro_core/store.h"
#include "kavro_core/text.h"
#include "kavro_core/utc.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_run/files.h"
#include "kavro_run/js.h"
#include "kavro_run/marks.h"
#include "kavro_run/phrases.h"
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

// send_script and start_script toast this while a run is working; start_run returns silently in
// the same case.
constexpr std::string_view BUSY = "A video is being made \u2014 wait for it, or Stop.";

// Normalizing comes before the marks are parsed. The cache key and the phrase count both go
// through here, so they are worked out from the same text.
std::string spoken_text(std::string_view script) {
    return kavro_run::marks::parse_script_marks(kavro_run::phrases::normalize_script(script)).text;
}

// Keyed on the spoken text, so two scripts that differ only in what spoken_text evens out share
// one voiceover. Writing the parts as a JSON array keeps their borders: a voice text ending in a
// quote or comma can't run into the script.
std::string voice_cache_key(const VoiceChoice& voice, std::string_view script) {
    return kavro_core::json::to_text(bj::array{"voice", voice_key_text(voice), spoken_text(script)});
}

// The id becomes a folder name under the projects root, so it must be 1 to 80 characters of
// digits, lowercase a to z and hyphens, not starting with a hyphen. Dots and slashes fail, which
// keeps the joined path directly under the root: "my-video-2" passes, "-a", "My" and "../x" do
// not.
bool valid_project_id(std::string_view id) {
    // The empty case has to leave here, because front() below is undefined on an empty string.
    if (id.empty() || id.size() > 80) return false;
    const auto ok = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'; };
    if (id.front() == '-') return false;
    return std::ranges::all_of(id, ok);
}

std::uint32_t random_seed() {
    std::uint32_t seed = 0;
    // RAND_bytes returns 1 on success. On any other result the low 32 bits of the steady clock's
    // count stand in, so a run still gets a seed.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1) {
        seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return seed;
}

// The AI that makes a run's parts: the composer's choice, or the first set-up one standing in for it, as the pill,
// the model menu and Settings name it: a command-line AI as the last look found it (signed in, new enough), an
// API-key AI when its key is saved.
std::optional<agent_run::Answerer> parts_ai(VideoHost& host, const kavro_net::keys::OwnKeys& keys) {
    return composer::answering(host.agent(), host.choice(), keys);
}

// The AI that takes over the parts when `first` fails, as it takes over a chat message.
std::optional<agent_run::Provider> parts_fallback(VideoHost& host, const kavro_net::keys::OwnKeys& keys,
                                                  agent_run::Provider first) {
    return agent_run::taking_over(host.choice().first, first,
                                  [&](agent_run::Provider p) { return composer::set_up(host.agent(), p, keys); });
}

}  // namespace

std::string now_iso() { return agent_chat::now_iso(); }

// Puts a comma before a digit when the number of digits left, that one included, is a multiple of
// three. For 12345 that holds at i = 2 (5 - 2 = 3), giving "12,345"; the i > 0 test stops 123 from
// becoming ",123".
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// ---- Chat files ---------------------------------------------------------------------------------------------------

tl::expected<ChatFile, ChatError> open_file(VideoHost& host, std::string_view title) {
    // The title matters only here, where no chat is open and a new file is made; for an open chat
    // it is ignored.
    if (!host.open_chat()) return ChatFile::make(host.data_dir() / "chats", title, now_iso());
    const std::string id = *host.open_chat();
    if (auto own = host.own_file(id)) return std::move(*own);
    // The held copy is used only when it is the open chat and no own file was found. One that
    // isn't writable gives an error instead, so the callers can't append to it.
    if (host.held() && host.held()->id() == id) {
        if (!host.held()->writable) {
            return tl::unexpected(
                chat_error("read-only",
                           "This chat belongs to the earlier desktop edition \u2014 Continue here makes "
                           "your own copy to chat in."));
        }
        // This is a copy: edits to it don't reach host.held() until keep moves the file back.
        return *host.held();
    }
    return tl::unexpected(chat_error("chat-gone", "That chat is gone."));
}

// Stamps and saves the file, then makes it the open and held chat. When the save fails the error
// is toasted and the host's open and held chat stay as they were, so callers must not go on as if
// the events were stored.
bool keep(VideoHost& host, ChatFile file) {
    auto& doc = file.doc.get_object();
    kavro_core::json::set(doc, "updatedAt", bj::value(now_iso()));
    const auto* version = doc.if_contains("version");
    // Boost.JSON can hold a whole number as signed or unsigned, so both kinds are tested. A
    // missing version or a 1 becomes 2, while a 3 is left alone.
    if (!(version && version->is_uint64() && version->get_uint64() >= 2) &&
        !(version && version->is_int64() && version->get_int64() >= 2)) {
        kavro_core::json::set(doc, "version", bj::value(2));
    }
    if (auto saved = file.save(); !saved) {
        host.toast(saved.error().message);
        return false;
    }
    // The id is read before the file is moved into held(). The thread and the chat list are
    // refreshed last, when the host already has the new file.
    host.open_chat() = file.id();
    host.held() = std::move(file);
    host.invalidate_thread();
    host.reread_chats();
    return true;
}

// Gives the newest script in the chat. User messages without a script string are passed over, so a
// plain message sent after the script doesn't hide it.
std::optional<std::string> script_of(const ChatFile& file) {
    const auto* events = file.doc.is_object() ? file.doc.get_object().if_contains("events") : nullptr;
    if (events == nullptr || !events->is_array()) return std::nullopt;
    const auto& list = events->get_array();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!is_type(*it, "user")) continue;
        const auto* s = it->get_object().if_contains("script");
        if (s && s->is_string()) return std::string(s->get_string());
    }
    return std::nullopt;
}

// ---- The steps before the run -------------------------------------------------------------------------------------

bool send_script(VideoHost& host, std::string_view script) {
    if (host.video().working) {
        host.toast(BUSY);
        return false;
    }
    auto file = open_file(host, script);
    if (!file) {
        host.toast(file.error().message);
        return false;
    }
    auto& events = file->events_mut();
    // Must be read before the message is appended, since afterwards the list is never empty. Only
    // a chat's first message names it.
    const bool fresh = events.empty();
    events.push_back(bj::object{{"type", "user"}, {"text", script}, {"script", script}});
    if (fresh) kavro_core::json::set(file->doc.get_object(), "title", bj::value(files::chat_title_for(script)));
    continue_with_script(host, *file, script);
    // True means that the chat was saved, not that the script passed the checks: a script over the
    // limit or a missing key is also an event in a chat that was kept.
    return keep(host, std::move(*file));
}

// Starts from a user message already in the chat instead of adding one. An index out of range, or
// one that points at another kind of event, does nothing.
void start_script(VideoHost& host, std::size_t index, std::string_view script) {
    if (host.video().working) {
        host.toast(BUSY);
        return;
    }
    auto file = open_file(host, "");
    if (!file) return;
    auto& events = file->events_mut();
    if (index >= events.size() || !is_type(events[index], "user")) return;
    // This refers into the events array, which continue_with_script appends to and may reallocate,
    // so it must not be used after that call.
    auto& message = events[index].get_object();
    const auto* s = message.if_contains("script");
    if (!(s && s->is_string() && s->get_string() == script))
        kavro_core::json::set(message, "script", bj::value(script));
    continue_with_script(host, *file, script);
    (void)keep(host, std::move(*file));
}

// Only changes the file in memory; the caller has to pass it to keep. The checks run in order
// (length, Pexels key, an AI for the parts) and the first that fails adds its message and ends the
// step. When they pass, the intro and an unanswered question card are added.
void continue_with_script(VideoHost& host, ChatFile& file, std::string_view script) {
    auto& events = file.events_mut();
    const std::size_t words = kavro_run::js::words(script).size();
    // Exactly 5000 words still pass; 5001 are refused and shown as "5,001".
    if (words > 5000) {
        events.push_back(files::plain_says("chat.say.overLimit", bj::object{{"words", grouped(words)}}));
        return;
    }
    const auto keys = host.keys();
    if (!keys.has(KeyField::PexelsApiKey)) {
        auto e = files::plain_says("chat.say.missingKeys", bj::object{{"names", "Pexels"}});
        // The card offers both actions so the user can save a key and go on with the same script.
        e["actions"] = bj::array{"open-settings", "continue"};
        events.push_back(std::move(e));
        return;
    }
    const auto ai = parts_ai(host, keys);
    if (!ai) {
        auto e =
            files::plain_says("chat.say.noKeywordAi", bj::object{{"chosen", agent_run::label(host.choice().first)}});
        e["actions"] = bj::array{"open-settings", "continue"};
        events.push_back(std::move(e));
        // The logins are looked for again: one made since the last look (in a terminal, say) shows in the pill at the
        // next frame, and Continue goes on with it.
        (void)agent_chat::refresh_set_up(host.agent());
        return;
    }
    // The parts are made by the AI the pill names, as a chat message is answered by it: nothing stands in for an
    // AI the owner did not pick, so nothing is said of the composer's stored choice.
    const std::string spoken = spoken_text(script);
    // Phrases are split from the spoken text, while the word count above is taken from the script
    // as written.
    const auto phrases = kavro_run::phrases::split_script_into_phrases(spoken);
    // A thread makes one project: a second script remakes it, which is said before anything is chosen.
    const bool made_before =
        std::any_of(events.begin(), events.end(), [](const bj::value& e) { return is_type(e, "video"); });
    events.push_back(files::intro_says(words, phrases.size(), files::first_line(script)));
    if (made_before) events.push_back(files::plain_says("chat.say.replacesVideo", nullptr));
    // Null answers mark the card as not answered yet. start_run reads the answers from the last
    // event of this type.
    events.push_back(bj::object{{"type", "questions"}, {"answers", nullptr}});
}

// The preferred service stands unless its key is missing and the other one's is saved. "ai33pro"
// with only an ElevenLabs key gives false, and an empty preference with only an AI33 key gives
// true. With both keys or neither, the preference decides. Any name but "ai33pro" counts as
// ElevenLabs.
bool speaks_ai33(std::string_view service, const kavro_net::keys::OwnKeys& keys) {
    const bool ai33 = service == "ai33pro";
    const bool with_ai33 = keys.has(KeyField::Ai33ProApiKey), with_eleven = keys.has(KeyField::ElevenLabsApiKey);
    if (ai33 && !with_ai33 && with_eleven) return false;
    if (!ai33 && !with_eleven && with_ai33) return true;
    return ai33;
}

// Picks the settings of the service that will really speak, which can differ from the preferred
// one. Settings that were not saved are passed on as null.
VoiceChoice voice_choice(VideoHost& host) {
    const auto prefs = host.voice_prefs();
    const auto at = [&](std::string_view k) { return prefs.contains(k) ? prefs.at(k) : bj::value(nullptr); };
    if (speaks_ai33(str_at(prefs, "service"), host.keys())) return VoiceChoice{VoiceChoice::Ai33{at("ai33")}};
    return VoiceChoice{VoiceChoice::Eleven{at("eleven")}};
}

std::string voice_label(VideoHost& host) {
    const auto prefs = host.voice_prefs();
    const std::string_view service = str_at(prefs, "service");
    const bool ai33 = speaks_ai33(service, host.keys());
    // The chosen name is the preferred service's voice; the other service speaks with the voice kept for it.
    const std::string_view name = ai33 == (service == "ai33pro") ? str_at(prefs, "name") : std::string_view();
    // When the keys forced the other service the saved name doesn't apply: a preference for
    // "ai33pro" with only an ElevenLabs key reads "ElevenLabs · the voice".
    return fmt::format("{} \u00b7 {}", ai33 ? "AI33 Pro" : "ElevenLabs",
                       name.empty() ? std::string_view("the voice") : name);
}

// Skips the question when this voice has already spoken this text: the reuse is recorded and the
// run starts at once. Otherwise a voice card is added and the run waits for the decision.
void voice_step(VideoHost& host, ChatFile file, std::string_view script) {
    const VoiceChoice voice = voice_choice(host);
    const std::string key = voice_cache_key(voice, script);
    bool made = false;
    {
        // The cache is shared with the run's worker, so it is read under its lock. The block ends
        // the lock before the chat is saved or a run is started.
        auto cache = host.video().cache;
        std::lock_guard lock(cache->lock);
        made = cache->cache.voiceovers.contains(key);
    }
    auto& events = file.events_mut();
    if (made) {
        events.push_back(bj::object{{"type", "voice"}, {"decision", "reused"}, {"voice", voice_label(host)}});
        events.push_back(files::plain_says("chat.say.voiceSaved", nullptr));
        // Copied out first because the file is moved into keep. The run starts only after a
        // successful save, since start_run opens the chat again and compares its id with this one.
        const std::string id = file.id();
        if (keep(host, std::move(file))) start_run(host, id, voice_choice(host));
        return;
    }
    // A null decision means nothing is chosen yet. The characters are UTF-16 units of the script
    // as written, marks included.
    events.push_back(
        bj::object{{"type", "voice"}, {"decision", nullptr}, {"characters", kavro_core::text::utf16_length(script)}});
    (void)keep(host, std::move(file));
}

// ---- The run ------------------------------------------------------------------------------------------------------

namespace {

/// The project a run makes its video in.
struct RunProject {
    std::string id, name;
    fs::path folder;
};

/// The voice service the project records: the one of the voice chosen, else the owner's preference.
std::string voice_service(const bj::object& prefs, const VoiceChoice& voice) {
    if (std::holds_alternative<VoiceChoice::Ai33>(voice.voice)) return "ai33pro";
    if (std::holds_alternative<VoiceChoice::Eleven>(voice.voice)) return "elevenlabs";
    // Reached when the choice holds neither service; a preference other than "ai33pro" is then
    // recorded as ElevenLabs.
    return str_at(prefs, "service") == "ai33pro" ? "ai33pro" : "elevenlabs";
}

/// The chat's project: the one the chat names, or a new one named after the chat, which the chat then moves into;
/// the sentence of the failure when there is none. A new project names the run's voice service from the start, so a
/// run stopped before its video was made is tried again with the service it had.
tl::expected<RunProject, ChatError> project_for(VideoHost& host, ChatFile& file, std::string_view service) {
    kavro_core::store::Store store(host.projects_root(), kavro_core::utc::system_clock());
    auto& doc = file.doc.get_object();
    const std::string title(str_at(doc, "title"));
    if (const auto* pid = doc.if_contains("projectId"); pid && pid->is_string()) {
        RunProject project{std::string(pid->get_string()), {}, {}};
        // Checked before the id is joined to a path, because it comes from the chat's JSON.
        if (!valid_project_id(project.id))
            return tl::unexpected(chat_error("bad-project-id", "That project id is not valid."));
        project.folder = host.projects_root() / project.id;
        // A project that can't be opened is not a failure here: the folder is still used, and the
        // name falls back to the chat's title, then to "Video".
        if (auto p = store.open(project.id)) project.name = std::string(str_at(p->data(), "name"));
        if (project.name.empty()) project.name = title.empty() ? "Video" : title;
        return project;
    }
    auto made = store.create(title.empty() ? std::string_view("Video") : std::string_view(title), service);
    if (!made) return tl::unexpected(chat_error("no-project", made.error().message));
    RunProject project{made->id, made->name, made->folder};
    // The project id is set and the path changed before the save, so the first copy inside the
    // project folder already names its project.
    kavro_core::json::set(doc, "projectId", bj::value(project.id));
    const fs::path old = file.path;
    file.path = project.folder / "chats" / fmt::format("{}.json", file.id());
    if (auto saved = file.save(); !saved) return tl::unexpected(saved.error());
    // The old file goes only after the new one is saved, so a failed save leaves it in place. The
    // error code keeps a failed removal from throwing, and its result is ignored.
    if (old != file.path) {
        std::error_code ec;
        fs::remove(old, ec);
    }
    return project;
}

/// The run's settings from the card's answers, the saved keys and the owner's video and check defaults.
rn::RunSetup run_setup(VideoHost& host, std::string_view script, const bj::value& answers,
                       const kavro_net::keys::OwnKeys& keys) {
    // These are filled by position, so the order must follow the members of SetupKeys. They are
    // all yes-or-no values, and a swapped pair would still compile.
    const SetupKeys have{keys.has(KeyField::UnsplashAccessKey), keys.openverse().has_value(),
                         keys.has(KeyField::DvidsApiKey), keys.has(KeyField::PexelsApiKey),
                         keys.has(KeyField::PixabayApiKey)};
    // A new seed is drawn for each run, so the same script and answers don't bring the same seed
    // back. The check defaults are applied afterwards, onto the finished setup.
    rn::RunSetup setup = setup_of(script, answers, have, random_seed(), host.video_prefs());
    apply_check(setup, host.check_prefs());
    return setup;
}

}  // namespace

// Returns without a word when a run is already working, when chat_id is no longer the open chat,
// or when the chat has no script. Later failures are reported: a project failure as an event in
// the chat, a failed save as keep's toast.
void start_run(VideoHost& host, std::string_view chat_id, VoiceChoice voice) {
    if (host.video().working) return;
    auto opened = open_file(host, "");
    if (!opened || opened->id() != chat_id) return;
    ChatFile file = std::move(*opened);
    const auto script = script_of(file);
    if (!script) return;
    bj::value answers = nullptr;
    if (const auto* q = last_of(file.events_mut(), "questions"))
        answers = q->contains("answers") ? q->at("answers") : nullptr;
    const auto prefs = host.voice_prefs();
    const std::string service = voice_service(prefs, voice);
    // Comes before the run event because a new project moves the chat's file; the keep below then
    // writes to the new path.
    auto project = project_for(host, file, service);
    if (!project) {
        file.events_mut().push_back(bj::object{{"type", "error"}, {"message", project.error().message}});
        (void)keep(host, std::move(file));
        return;
    }
    // Read once, so the setup, the choice of AI and the worker see the same keys even if one is
    // changed meanwhile.
    const auto keys = host.keys();
    rn::RunSetup setup = run_setup(host, *script, answers, keys);
    // No AI ready any more (a key removed since the checks): the chosen one is asked and its failure is the run's.
    const auto ai = parts_ai(host, keys);
    auto [provider, model] = ai ? std::pair(ai->provider, ai->model) : host.choice();
    // Worked out from the AI that will be used, which may not be the one the composer has stored.
    const auto fallback = parts_fallback(host, keys, provider);
    // One flag is shared by the services, the file-keeping transport, the worker, its thread and
    // the Working record, so setting it once reaches them all.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // This string identifies the run: it goes into both the event and the Working record, and
    // write_run matches the two.
    const std::string started = now_iso();
    file.events_mut().push_back(bj::object{{"type", "run"},
                                           {"startedAt", started},
                                           {"steps", rn::step_strings(rn::plan_items(rn::RunState{}, true))},
                                           {"activity", bj::array{}}});
    const std::string id = file.id();
    // No worker starts unless the run event was saved, as write_run would have no event to update.
    if (!keep(host, std::move(file))) return;

    auto channel = std::make_shared<MsgChannel>();
    // Keeping the video's files after it is made ends at the Stop too, whatever a download waits for.
    AfterSave after = host.after_save();
    after.keep.transport = kavro_net::http::stopping_with(std::move(after.keep.transport), cancel);
    Worker worker{host.data_dir(),
                  host.deps(voice, provider, std::move(model), fallback, keys, cancel),
                  channel,
                  std::move(setup),
                  host.projects_root(),
                  project->id,
                  project->name,
                  *script,
                  prefs.contains("eleven") ? prefs.at("eleven") : bj::value(nullptr),
                  prefs.contains("ai33") ? prefs.at("ai33") : bj::value(nullptr),
                  service,
                  cancel,
                  host.video().cache,
                  std::move(after),
                  keys};
    // The worker gets its own copies and shared pointers, so it doesn't depend on this function's
    // locals. Setting working at the end is what makes the other entry points refuse a second run.
    host.video().thread.start(std::move(worker), cancel);
    Working w;
    w.rx = channel;
    w.chat_id = id;
    w.started_at = started;
    w.project_folder = project->folder;
    w.cancel = cancel;
    w.voice_service = service;
    host.video().working = std::move(w);
}

std::optional<ChatFile> write_run(VideoHost& host, const Working& run, const std::optional<std::string>& ended_at,
                                  std::optional<bj::object> steps, std::optional<std::vector<std::string>> lines) {
    // Looks the chat up by the run's own id, not the open one, so progress is written to the right
    // chat after the user has switched.
    std::optional<ChatFile> file = host.own_file(run.chat_id);
    if (!file && host.held() && host.held()->id() == run.chat_id) file = *host.held();
    if (!file) return std::nullopt;
    const rn::RunState snapshot = run.state.value_or(rn::RunState{});
    // Activity lines are built from the state only when the caller gave none; without a state a
    // default one is used.
    std::vector<std::string> activity = lines ? std::move(*lines) : [&] {
        rn::Made m;
        m.state = snapshot;
        return rn::activity_lines(m);
    }();
    // The progress line appears only while the run is on, for example "3 of 12", and is gone from
    // the final event.
    if (run.keeping && !ended_at) {
        activity.push_back(fmt::format("Keeping the video\u2019s pictures in its project \u00b7 {} of {}",
                                       run.keeping->first, run.keeping->second));
    }
    bj::object step_object = steps ? std::move(*steps) : rn::step_strings(rn::plan_items(snapshot, !ended_at));
    // An ended run whose state is finished shows its timeline step as completed, whatever the
    // steps passed in say.
    if (ended_at && run.state && run.state->finished) step_object["timeline"] = "completed";
    auto& events = file->events_mut();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        // Several runs can be in one chat, so the start time has to match as well as the type;
        // earlier runs stay untouched.
        if (!is_type(*it, "run") || str_at(it->get_object(), "startedAt") != run.started_at) continue;
        bj::array act;
        // The event stores at most the first 200 lines, which bounds how much a long run adds to
        // the chat file.
        for (std::size_t i = 0; i < activity.size() && i < 200; ++i) act.emplace_back(activity[i]);
        // The event is replaced as a whole, so a field not listed here is lost on the next update.
        // endedAt is present only once the run is over.
        bj::object e{{"type", "run"},
                     {"startedAt", run.started_at},
                     {"steps", std::move(step_object)},
                     {"activity", std::move(act)}};
        if (ended_at) e["endedAt"] = *ended_at;
        *it = std::move(e);
        // The changed copy is returned without being saved; that is left to the caller. Nothing is
        // returned when the chat or its run event can't be found.
        return file;
    }
    return std::nullopt;
}

}  // namespace kavro_editor::chat::video_run
