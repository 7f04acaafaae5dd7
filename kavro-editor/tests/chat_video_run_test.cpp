// The chat video run end to end on the UI side: a script sent in the chat is greeted and asked about, the answers
// bring the voice card, approving it runs the script-to-video run on its own thread (with stand-in services), and
// the run's end writes the card, the closing text and the project.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kavro_core/bin_folders.h"
#include "kavro_core/chats.h"
#include "kavro_core/fsx.h"
#include "kavro_core/media_files.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_os/folders.h"
#include "kavro_run/phrases.h"
#include "kavro_test/env.h"
#include "kavro_voice/generate.h"

namespace chat_video_run_tests {

namespace bj = boost::json;
namespace vr = kavro_editor::chat::video_run;
namespace rn = kavro_run::run;
namespace se = kavro_run::search;
namespace fs = std::filesystem;
using kavro_net::keys::KeyField;

// Six sentences over three lines, 59 words in all. The chat's title comes from its first six
// words, so changing the opening means changing the title that
// AScriptBecomesAProjectThroughTheCards expects.
constexpr const char* SCRIPT =
    "The ocean covers most of our planet and holds most of its life. Whales sing across thousands of miles of "
    "water.\nCoral reefs are home to a quarter of all sea life. Storms begin as warm air rising over the waves.\n"
    "Fishermen have read the tides for centuries. Tonight the sea is calm again, and the boats come home.";

// Builds one search result by passing JSON through the model's own reader. The id is repeated in
// both addresses, and other tests lean on that: a download is refused by a piece of the id in its
// address, and a recorded pick is checked against the thumbnail address.
se::Visual picture(std::string id, std::string kind) {
    bj::object o{{"id", id},
                 {"kind", kind},
                 {"pexelsId", 1},
                 {"sourceUrl", "https://www.pexels.com/photo/" + id + "/"},
                 {"thumbnailUrl", "https://images.test/" + id + ".jpg"},
                 {"creatorName", "Maker"},
                 {"durationSeconds", 8}};
    // The reader's result is dereferenced unchecked, so the object above has to stay something
    // read_visual accepts; a field it refuses would break each test that searches for pictures.
    return *kavro_core::model::read_visual(std::move(o));
}

// Picture search without a network. Only pexels finds anything; the other sites answer with an
// empty list, which is a success with no results and not a site error, so a run goes on from
// there.
struct StandInSources final : se::Sources {
    // Makes three results whose ids come from the query and a number: "sea" gives px-sea0, px-sea1
    // and px-sea2. The same query gives the same ids each time, whether photos or videos are asked
    // for, since the kind goes into the visual but not into its id.
    tl::expected<std::vector<se::Visual>, se::SiteErr> pexels(se::Kind kind, const std::string& q, const std::string&,
                                                              const std::string&) override {
        std::vector<se::Visual> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(picture("px-" + q + std::to_string(i), std::string(se::kind_word(kind))));
        return out;
    }
    tl::expected<std::vector<se::Visual>, se::SiteErr> pixabay(se::Kind, const std::string&,
                                                               const std::string&) override {
        return std::vector<se::Visual>{};
    }
    tl::expected<std::vector<se::Visual>, kavro_run::RunError> youtube(const se::YoutubeAsk&) override {
        return std::vector<se::Visual>{};
    }
    tl::expected<std::vector<se::Visual>, se::SiteErr> extra(se::Extra, se::Kind, const std::string&,
                                                             const std::string&, const std::string&) override {
        return std::vector<se::Visual>{};
    }
    std::vector<se::NamePicture> names(const std::vector<se::NameAsk>&, const std::optional<std::string>&) override {
        return {};
    }
};

/// A picture check that finds nothing fitting: every part goes to the owner.
struct WeakLooker final : kavro_run::check::Looker {
    // Returns at once and never calls the progress callback, so a run with this checker has no
    // waiting step before its first look.
    std::optional<std::string> ready(const std::function<void(std::uint64_t, std::uint64_t)>&) override {
        return std::nullopt;
    }
    // Gives the same figures for whatever picture and text it is shown, so no result stands out
    // from the rest and the choice has to come from the owner.
    std::optional<kavro_run::check::Local> look(const std::string&, const se::Visual&) override {
        return kavro_run::check::Local{"text", 0.05F, 0.0F};
    }
    // Uses the real rules and not numbers made for the test. Whether 0.05 counts as too weak is
    // therefore decided there, and a much lower threshold in those rules would stop the pick card
    // from appearing.
    kavro_run::check::CheckRules rules() override { return kavro_run::check::siglip2_rules(); }
};

// The services one run calls, used on the worker thread while the test ticks on its own. What both
// sides touch, the stop flag and the voice counter, is atomic and shared by pointer, so this
// object needs nothing from the Host once it is built.
struct StandInDeps final : rn::RunDeps {
    // Borrowed from the test, not owned: the checker has to live until the worker has finished
    // with it. Null means that the run has no picture checker.
    kavro_run::check::Looker* looker_given = nullptr;
    std::string key;
    // Must be set, like the counter below, before the run starts: voice() dereferences both
    // without a check. Host::deps fills them in.
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<int>> voices;
    // A plain bool is enough, because Host::deps sets it before the object is handed to the run
    // and nothing writes it afterwards.
    bool hold_voice = false;
    StandInSources sources_;

    tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string&,
                                                                            const bj::value&) override {
        return kavro_run::keywords::Answer{"Stand-in AI", bj::object{}, {}};
    }
    // Makes a silent voiceover with evenly spaced words, or waits for a stop first when hold_voice
    // is set. The split into phrases is not used; words come straight from the script.
    tl::expected<rn::Voiced, kavro_run::RunError> voice(
        const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase>,
        const std::function<void(std::uint64_t, std::uint64_t)>& progress) override {
        // Counted before the wait below, so a test can watch this number to learn that the worker
        // is really inside the voice step. It also shows whether a later run made a voice again or
        // reused the old one.
        ++*voices;
        while (hold_voice && !cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // With hold_voice set, the loop above ends only through the flag, so such a call ends
        // here. Without it, this still catches a stop that was pressed before the voice step
        // began.
        if (cancel->load()) return tl::unexpected(kavro_run::run_error("stopped", "The voiceover was stopped."));
        rn::Voiced v;
        double t = 0;
        // Each word lasts 0.3 s and the next starts 0.4 s after it. Three words lie at 0.0–0.3,
        // 0.4–0.7 and 0.8–1.1, and the voice is then 1.2 s long, the last gap included.
        for (const auto& w : kavro_run::phrases::word_texts(script)) {
            v.words.push_back({w, t, t + 0.3});
            t += 0.4;
        }
        v.seconds = t;
        v.voice_parts = 1;
        v.voice = bj::object{{"script", script}};
        // Silence of the same length as the word times, at 44,100 samples a second: 1.2 s gives
        // 52,920 samples. If the two lengths drifted apart, the captions and cuts would no longer
        // fit the sound.
        v.samples = std::make_shared<const std::vector<float>>(static_cast<std::size_t>(t * 44100), 0.0f);
        progress(1, 1);
        return v;
    }
    std::string voice_key() override { return key; }
    // The reference points into this object, so it is good only as long as the run keeps its
    // RunDeps.
    se::Sources& sources() override { return sources_; }
    kavro_run::check::Looker* looker() override { return looker_given; }
    std::optional<std::vector<kavro_run::pick::PickAnswer>> choose(
        const std::vector<kavro_run::pick::PickAsk>&) override {
        // No answer at all, as opposed to an empty list of answers: no AI picks between pictures
        // in these tests.
        return std::nullopt;
    }
};

// Plays the chat page for the video flow. A test pushes answers and presses into `run`, vr::tick
// takes them up on the test's thread, and the outcome is read back from the held chat's events,
// the toasts and the recorded calls. The worker's results also reach the chat only through ticks,
// so a test that stops ticking sees nothing more.
struct Host final : vr::VideoHost {
    fs::path root;
    // Members go in reverse order of declaration, so most of the ones below are gone already when
    // this one ends a run still going. That is why deps() gives the worker copies and shared
    // pointers and no reference to the host.
    vr::VideoRun run;
    std::vector<std::string> toasts;
    // Empty until a script is sent or a test holds a chat itself. events() and last_type() read it
    // without a check.
    std::optional<kavro_editor::chat::agent_chat::ChatFile> held_;
    std::optional<std::string> open_;
    // Enough for a script to get straight to its questions: a picture site, the voice service and
    // an AI for the parts. Tests of the earlier checks replace the set with a smaller one.
    kavro_net::keys::OwnKeys keys_ = kavro_net::keys::OwnKeys::of(
        {{KeyField::PexelsApiKey, "px"}, {KeyField::ElevenLabsApiKey, "el"}, {KeyField::GeminiApiKey, "gm"}});
    std::shared_ptr<std::atomic<int>> voices = std::make_shared<std::atomic<int>>(0);
    bool hold_voice = false;
    kavro_run::check::Looker* looker = nullptr;
    std::vector<std::string> opened;

    explicit Host(fs::path r) : root(std::move(r)) {}
    vr::VideoRun& video() override { return run; }
    void toast(std::string_view t) override { toasts.emplace_back(t); }
    fs::path data_dir() override { return root / "data"; }
    fs::path projects_root() override { return root / "projects"; }
    std::optional<kavro_editor::chat::agent_chat::ChatFile>& held() override { return held_; }
    std::optional<std::string>& open_chat() override { return open_; }
    // Finds a chat by the id inside its file, not by the file's name, because a chat starts in
    // data/chats and moves into its project's folder once a run has made one. Returns the first
    // match; files that cannot be read, or that hold no text id, are passed over.
    std::optional<kavro_editor::chat::agent_chat::ChatFile> own_file(std::string_view id) override {
        for (const auto& dir : {root / "data" / "chats", root / "projects"}) {
            std::error_code ec;
            // Before the first project is made there is no projects folder; that is an ordinary
            // miss and must not throw.
            if (!fs::exists(dir, ec)) continue;
            for (const auto& f : fs::recursive_directory_iterator(dir, ec)) {
                // Both trees are walked in full, so the folder's name sorts chats from other JSON:
                // projects/p/chats/c.json is read, projects/p/project.json is not.
                if (f.path().extension() != ".json" || f.path().parent_path().filename() != "chats") continue;
                auto chat = kavro_core::chats::read_chat_file(f.path());
                if (!chat || !chat->tree.is_object()) continue;
                const auto* cid = chat->tree.get_object().if_contains("id");
                if (cid && cid->is_string() && cid->get_string() == id)
                    return kavro_editor::chat::agent_chat::ChatFile{f.path(), std::move(chat->tree), true};
            }
        }
        return std::nullopt;
    }
    kavro_net::keys::OwnKeys keys() override { return keys_; }
    std::optional<fs::path> recording;
    // Hands the file over once and leaves nothing behind, so a second press without a new file
    // behaves as if the owner had cancelled the dialog.
    std::optional<fs::path> pick_recording() override { return std::exchange(recording, std::nullopt); }
    std::pair<kavro_editor::chat::agent_run::Provider, std::string> chosen{
        kavro_editor::chat::agent_run::Provider::GeminiKey, ""};
    std::pair<kavro_editor::chat::agent_run::Provider, std::string> choice() override { return chosen; }
    kavro_editor::chat::agent_chat::AgentChat agent_;
    kavro_editor::chat::agent_chat::AgentChat& agent() override { return agent_; }
    /// A frame's look for the command-line AIs ready here, as the chat page takes it (its reading run at once).
    void look_for_agents() {
        namespace ac = kavro_editor::chat::agent_chat;
        std::vector<kavro_editor::chat::live::Limit> chatgpt, claude;
        // Copies, since limits_step gets pointers to them: whatever it writes there is dropped and
        // the test's `chosen` stays as it was set.
        auto provider = chosen.first;
        std::size_t model = 0;
        ac::Readers readers;
        // Runs the reading on the calling thread, before start returns. On a thread of its own the
        // result might come after the script is sent, and the outcome of the test would depend on
        // timing.
        readers.start = [](const std::function<void()>& body) { body(); };
        // The real reader, so it goes by the PATH and HOME of this process; tests that use it need
        // an OwnAgents first, or they would find the command-line AIs of the computer they run on.
        readers.read_set_up = ac::read_set_up_once;
        ac::limits_step(agent_, ac::LimitsView{&chatgpt, &claude, &provider, &model, false}, readers);
    }
    /// The AI and model the last run was given for its parts.
    std::optional<std::pair<kavro_editor::chat::agent_run::Provider, std::string>> parts_ai;
    // The voice the approval card is about. Its service has to match a key in keys_, here the
    // ElevenLabs one.
    bj::object voice_prefs() override {
        return bj::object{{"service", "elevenlabs"}, {"eleven", {{"voiceId", "v1"}}}, {"name", "Rachel"}};
    }
    // Called for each run that starts. It notes who makes the parts, then packs what the worker
    // needs into an object the run owns. The keys it receives are not used, as no real service is
    // called.
    std::unique_ptr<rn::RunDeps> deps(const vr::VoiceChoice& voice, kavro_editor::chat::agent_run::Provider provider,
                                      std::string model, kavro_net::keys::OwnKeys,
                                      std::shared_ptr<std::atomic<bool>> cancel) override {
        // Overwrites the note of an earlier run, so tests see the AI of the latest one; it stays
        // empty as long as no run has started.
        parts_ai.emplace(provider, std::move(model));
        auto d = std::make_unique<StandInDeps>();
        // Derived from the voice choice, so two runs with the same voice carry the same text, and
        // "Try again" can recognise the voiceover it already has.
        d->key = vr::voice_key_text(voice);
        d->cancel = std::move(cancel);
        d->voices = voices;
        d->hold_voice = hold_voice;
        d->looker_given = looker;
        return d;
    }
    // Returns a copy, so `after` has to be filled in before the run gets to its saving; later
    // changes do not reach the copy taken.
    AfterSave after_save() override { return after; }
    AfterSave after;
    // shown_project starts empty and matches no project id, so whatever waits for the editor goes
    // on waiting until a test sets it.
    bool editor_shows(std::string_view id) override { return shown_project == id; }
    // Keeps the commands in the order they came and counts the export window apart, so that a test
    // can tell a command run twice from one run once.
    std::optional<std::string> run_in_editor(std::string_view command) override {
        commands.emplace_back(command);
        if (command == "export") ++export_windows;
        return std::nullopt;
    }
    std::string shown_project;
    int export_windows = 0;
    std::vector<std::string> commands;
    void invalidate_thread() override {}
    void reread_chats() override {}
    void redraw_within(std::chrono::milliseconds) override {}
    double clock() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void open_project(std::string_view id) override { opened.emplace_back(id); }

    // A reference into the held chat's document. It needs a held chat, and it goes stale when that
    // chat is replaced, so take it afresh after ticks that may do so.
    const bj::array& events() { return held_->doc.get_object().at("events").get_array(); }
    // Needs at least one event; tests call it once the script has been taken, when the owner's
    // message is there.
    std::string last_type() { return std::string(events().back().at("type").get_string()); }
    /// Ticks until the run asks the owner (true) or ends (false).
    bool tick_until_card() {
        // At most 6,000 rounds of 5 ms, so about 30 seconds or a little more. False therefore also
        // comes back when the time ran out with the run still working.
        for (int i = 0; i < 6000 && run.working && !run.card; ++i) {
            vr::tick(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return run.card.has_value();
    }
    /// Sends the script, answers the questions and approves the voice: the run works.
    void start_run() {
        // An ASSERT in a helper only leaves the helper, so after a failure here the calling test
        // still goes on to its next line.
        ASSERT_TRUE(vr::send_script(*this, SCRIPT));
        const std::string chat = *open_;
        // One option number for each of the six questions. The leading 2 is the format, which ends
        // as a portrait 9:16 · 1080p video in the first test below.
        run.answers.emplace_back(chat + "-q2", std::array<std::size_t, 6>{2, 0, 3, 0, 0, 1});
        vr::tick(*this);
        // The press answers the voice card that the tick before has just brought, so the answers,
        // a tick, the press and another tick have to come in this order.
        run.presses.emplace_back(chat, vr::Press::Allow);
        vr::tick(*this);
        ASSERT_TRUE(run.working);
    }
    // Gives up quietly after the same 30 seconds or so, which is why callers check `working` or
    // the last event afterwards. A run waiting on a pick card does not end by itself here: answer
    // the card, drop it or press Stop first.
    void tick_until_idle() {
        for (int i = 0; i < 6000 && run.working; ++i) {
            vr::tick(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

/// The command-line agents this computer has: only those the test writes into its own folder, which is all the
/// search path and home folder there are.
struct OwnAgents {
    kavro_test::EnvGuard env;
    fs::path bin;
    explicit OwnAgents(const fs::path& root) : bin(root / "bin") {
        // Both folders are made before the variables point at them. Build this object before the
        // Host looks for agents, and keep it alive for as long as that Host looks.
        fs::create_directories(bin);
        fs::create_directories(root / "home");
        // The only folder on the path, so the system's tools are out of reach too. The scripts
        // written below must keep to what the shell does itself, such as case, echo and exit.
        env.set("PATH", bin.string());
        env.set("HOME", (root / "home").string());
        env.set("SHELL", "/bin/sh");
    }
    /// A Claude Code CLI of `version`, signed in or not.
    void claude(bool signed_in, std::string_view version = "2.1.358") const {
        // The doubled braces come out as single ones, and the bool prints as true or false, so the
        // auth answer is JSON: {"loggedIn": true}. Any other argument prints nothing and succeeds.
        // A second call replaces the script, which is how a test signs in later.
        kavro_test::script(bin / "claude", fmt::format("case \"$1\" in\n"
                                                       "  --version) echo '{} (Claude Code)';;\n"
                                                       "  auth) echo '{{\"loggedIn\": {}}}';;\n"
                                                       "esac\n",
                                                       version, signed_in));
    }
    /// A Codex CLI new enough, signed in or not.
    void codex(bool signed_in) const {
        // Here the login is told by the exit status and not by text: 0 when signed in, 1 when not.
        kavro_test::script(bin / "codex", fmt::format("case \"$1\" in\n"
                                                      "  --version) echo 'codex-cli 0.177.3';;\n"
                                                      "  login) exit {};;\n"
                                                      "esac\n",
                                                      signed_in ? 0 : 1));
    }
};

// Each test has a folder of its own. A Host lives in the test's body and is gone before TearDown,
// so its worker has ended by the time the folder is removed and cannot write into it again.
struct ChatVideoRun : ::testing::Test {
    fs::path root = kavro_os::folders::fresh_temp_dir("chat-video-run");
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

TEST_F(ChatVideoRun, AScriptBecomesAProjectThroughTheCards) {
    Host host(root);
    ASSERT_TRUE(vr::send_script(host, SCRIPT)) << (host.toasts.empty() ? "" : host.toasts.front());
    ASSERT_TRUE(host.open_);
    const std::string chat = *host.open_;
    // The owner's script, the greeting and the questions.
    ASSERT_EQ(host.events().size(), 3u);
    EXPECT_EQ(host.events()[0].at("script"), SCRIPT);
    EXPECT_TRUE(host.events()[1].at("text").get_string().starts_with("Got the script \u2014 "));
    EXPECT_EQ(host.last_type(), "questions");
    EXPECT_EQ(host.held_->doc.at("title"), "The ocean covers most of our");

    // The answers bring the voice card; approving it starts the run.
    host.run.answers.emplace_back(chat + "-q2", std::array<std::size_t, 6>{2, 0, 3, 0, 0, 1});
    vr::tick(host);
    ASSERT_EQ(host.last_type(), "voice") << (host.toasts.empty() ? "" : host.toasts.back());
    // Null is a question still open. It has to be open here, or the Allow press below would have
    // nothing to decide.
    EXPECT_TRUE(host.events().back().at("decision").is_null());
    host.run.presses.emplace_back(chat, vr::Press::Allow);
    vr::tick(host);
    ASSERT_TRUE(host.run.working);
    EXPECT_EQ(host.last_type(), "run");
    // A copy, not a reference: the chat's document goes on changing while the run works.
    const auto pid = host.held_->doc.at("projectId");
    ASSERT_TRUE(pid.is_string());
    host.tick_until_idle();
    ASSERT_FALSE(host.run.working);

    const auto& events = host.events();
    // Guards the two indexes counted from the end below; a shorter list would make them wrap
    // round.
    ASSERT_GE(events.size(), 3u);
    // The message is read only if this fails. That matters, since the closing text has no
    // "message" and at() would throw for it.
    ASSERT_NE(host.last_type(), "error") << events.back().at("message").get_string();
    ASSERT_EQ(host.last_type(), "ai-text") << (host.toasts.empty() ? "" : host.toasts.back());
    // A finished run leaves three events in a fixed order at the end: the run itself, the video
    // card and the closing text.
    const auto& run_event = events[events.size() - 3].as_object();
    EXPECT_EQ(run_event.at("type"), "run");
    EXPECT_TRUE(run_event.contains("endedAt"));
    EXPECT_EQ(run_event.at("steps").at("timeline"), "completed");
    EXPECT_EQ(events[events.size() - 2].at("type"), "video");
    EXPECT_EQ(events[events.size() - 2].at("format"), "9:16 \u00b7 1080p");
    EXPECT_TRUE(events.back().at("text").get_string().starts_with("The video is ready \u2014 "));

    // The project opens: its document validates, its voiceover is there, its cuts have pictures.
    const std::string project(pid.get_string());
    EXPECT_TRUE(fs::exists(root / "projects" / project / "voiceover.wav"));
    EXPECT_TRUE(fs::exists(root / "projects" / project / "chats" / (chat + ".json")));
    // The copy kept before the video holds no voiceover: the project had none then.
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(root / "projects" / project / "restore")) {
        kept.push_back(e.path().extension().string());
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, std::vector<std::string>{".json"});
    // Opens the project through the real store, so a document that is written but does not read
    // back as a project fails here.
    kavro_core::store::Store store(root / "projects", kavro_core::utc::system_clock());
    auto opened = store.open(project);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto& doc = opened->data();
    EXPECT_EQ(doc.at("options").at("orientation"), "portrait");
    // Its captions, made from the spoken words, are shown.
    EXPECT_EQ(doc.at("options").at("captions"), (bj::object{{"on", true}, {"template", "bold-pop"}}));
    EXPECT_FALSE(doc.at("words").as_array().empty());
    EXPECT_FALSE(doc.at("items").as_array().empty());
    for (const auto& item : doc.at("items").as_array()) EXPECT_TRUE(item.as_object().contains("visual"));
    // The count of items as read against the count in the raw document: an item dropped in reading
    // would make them differ.
    EXPECT_EQ(opened->project().items.size(), doc.at("items").as_array().size());

    // Open editor opens it; trying again reuses the voice without a card and makes the video again.
    host.run.presses.emplace_back(chat, vr::Press::OpenEditor);
    vr::tick(host);
    EXPECT_EQ(host.opened, std::vector<std::string>{project});
    host.run.presses.emplace_back(chat, vr::Press::TryAgain);
    vr::tick(host);
    ASSERT_TRUE(host.run.working);
    host.tick_until_idle();
    // Two runs but one call of voice(): the second took over the first one's voiceover.
    EXPECT_EQ(host.voices->load(), 1);
    EXPECT_EQ(host.last_type(), "ai-text");
    // Not each voice event need carry a decision, and at() throws for a missing key, so the loop
    // asks contains first.
    bool reused = false;
    for (const auto& e : host.events())
        if (e.at("type") == "voice" && e.as_object().contains("decision") && e.at("decision") == "reused")
            reused = true;
    EXPECT_TRUE(reused);
}

// The stock files of a made video through a stand-in transport: every picture arrives but those whose address holds
// `refused`, which the site answers with 503 (the first `times` times it is asked).
struct PartlyAnsweringHttp final : kavro_net::http::Http {
    std::string refused;
    // Counts down what is left to refuse. It is atomic because downloads may come from a thread
    // other than the test's.
    std::atomic<int> refusals;
    explicit PartlyAnsweringHttp(std::string r, int times = 1'000) : refused(std::move(r)), refusals(times) {}
    // Only downloads are answered. Anything else sent through this transport gets the error for a
    // site that cannot be reached.
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> send(kavro_net::http::HttpRequest,
                                                                 std::stop_token) override {
        return tl::make_unexpected(kavro_net::http::Unreachable{});
    }
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> download(kavro_net::http::HttpRequest request,
                                                                     const fs::path& path, std::uint64_t,
                                                                     std::stop_token) override {
        // fetch_sub gives the value before it counts down. With one refusal, the first matching
        // request sees 1 and gets 503, the second sees 0 and is served. An address without
        // `refused` never touches the count, as the left side is tested first.
        if (request.url.find(refused) != std::string::npos && refusals.fetch_sub(1) > 0) {
            return kavro_net::http::HttpReply{503};
        }
        // The file has to be in place before 200 is returned. Its ten bytes are the size the media
        // bin is checked for further down.
        if (!kavro_core::fsx::atomic_write(path, "jpeg-bytes"))
            return tl::make_unexpected(kavro_net::http::Unreachable{});
        return kavro_net::http::HttpReply{200};
    }
};

// A picture the run could not keep on this computer shows black in the video: the closing message says so, names
// its maker and why; a file refused once is asked for again; a video whose files all arrived says nothing of it.
TEST_F(ChatVideoRun, TheClosingMessageNamesTheCutsWhoseFilesCouldNotBeKept) {
    // Ids begin with "px-", so that text matches each picture's address, while "nothing-refused"
    // is in none. One refusal is made good by the second try, so only the middle case ends with
    // black cuts.
    const struct {
        const char* name;
        const char* refused;
        int times;
        bool black;
    } cases[] = {
        {"whole", "nothing-refused", 0, false},
        {"refused", "px-", 1'000, true},
        {"refused once", "px-", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool one_refused = c.black;
        const fs::path folder = root / c.name;
        Host host(folder);
        // Set before the run starts, because the run takes its copy of `after` from the host.
        host.after.keep.transport = std::make_shared<PartlyAnsweringHttp>(c.refused, c.times);
        // The host in the thumbnail addresses that picture() makes; the two have to be changed
        // together.
        host.after.keep.stand_in_hosts = {"images.test"};
        host.start_run();
        host.tick_until_idle();
        ASSERT_FALSE(host.run.working);
        ASSERT_EQ(host.last_type(), "ai-text");
        const std::string text(host.events().back().at("text").get_string());
        EXPECT_TRUE(text.starts_with("The video is ready \u2014 ")) << text;
        if (one_refused) {
            EXPECT_NE(text.find("couldn\u2019t be kept on this computer and show"), std::string::npos) << text;
            EXPECT_TRUE(text.ends_with(": Maker (the site did not send it, tried twice)")) << text;
        } else {
            EXPECT_EQ(text.find("couldn\u2019t be kept"), std::string::npos) << text;
        }
        // The chat file as written still reads back as a valid chat.
        const auto back = kavro_core::chats::read_chat_file(host.held_->path);
        ASSERT_TRUE(back) << back.error();
        // The project's media bin lists each file it keeps for its cuts once, with its size, and none it lacks.
        const std::string id(host.held_->doc.at("projectId").get_string());
        const fs::path project = folder / "projects" / id;
        auto opened = kavro_core::store::Store(folder / "projects", kavro_core::utc::system_clock()).open(id);
        ASSERT_TRUE(opened) << opened.error().message;
        std::vector<std::string> kept;
        // Works out from the cuts themselves which pictures are on the disk. Several cuts may show
        // the same picture, so one already noted is skipped.
        for (const auto& cut : opened->project().items) {
            const auto* visual = cut.shot().visual.get();
            if (!visual || std::find(kept.begin(), kept.end(), visual->id) != kept.end()) continue;
            if (kavro_core::media_files::local_file(project, *visual)) kept.push_back(visual->id);
        }
        EXPECT_EQ(kept.empty(), one_refused) << "the refused pictures are the only ones";
        std::vector<std::string> listed;
        for (const auto& entry : kavro_core::bin_folders::media_list(opened->project().extra)) {
            listed.emplace_back(entry.at("id").get_string());
            EXPECT_EQ(kavro_core::json::num_of(entry.at("bin").as_object(), "bytes"), 10.0) << "jpeg-bytes";
        }
        // Compares the order as well: the bin lists the files in the order in which the cuts first
        // use them.
        EXPECT_EQ(listed, kept);
    }
}

TEST_F(ChatVideoRun, StopEndsTheRunWithItsSentence) {
    Host host(root);
    // Keeps the worker inside the voice step until Stop, so the run cannot finish before the press
    // is made.
    host.hold_voice = true;
    ASSERT_TRUE(vr::send_script(host, SCRIPT));
    const std::string chat = *host.open_;
    // All zeros: the first option of each question.
    host.run.answers.emplace_back(chat + "-q2", std::array<std::size_t, 6>{});
    vr::tick(host);
    host.run.presses.emplace_back(chat, vr::Press::Allow);
    vr::tick(host);
    ASSERT_TRUE(host.run.working);
    // A second script while it works is refused.
    EXPECT_FALSE(vr::send_script(host, SCRIPT));
    EXPECT_EQ(host.toasts.back(), "A video is being made \u2014 wait for it, or Stop.");
    // Only queued here; the first tick in tick_until_idle takes it up and sets the flag that
    // voice() is waiting for.
    host.run.presses.emplace_back(chat, vr::Press::Stop);
    host.tick_until_idle();
    ASSERT_FALSE(host.run.working);
    EXPECT_EQ(host.last_type(), "error");
    // The chat's own sentence, not the "The voiceover was stopped." that voice() returned: the
    // run's error is put into words for the owner.
    EXPECT_EQ(host.events().back().at("message"),
              "Stopped. Nothing made so far is lost; Try again goes on from there.");
    // No half project: the folder holds no voiceover.
    const std::string project(host.held_->doc.at("projectId").get_string());
    // The project already has its id, as the run gives it one at the start, yet the voiceover is
    // not written for a stopped run.
    EXPECT_FALSE(fs::exists(root / "projects" / project / "voiceover.wav"));
}

TEST_F(ChatVideoRun, ARunStillGoingIsStoppedAndWaitedForWhenThePageGoes) {
    // Declared outside the block so that they outlive the host and can still be read once it is
    // gone.
    std::shared_ptr<std::atomic<int>> voices;
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        Host host(root);
        host.hold_voice = true;  // the voice waits for the stop flag
        ASSERT_TRUE(vr::send_script(host, SCRIPT));
        const std::string chat = *host.open_;
        host.run.answers.emplace_back(chat + "-q2", std::array<std::size_t, 6>{});
        vr::tick(host);
        host.run.presses.emplace_back(chat, vr::Press::Allow);
        vr::tick(host);
        ASSERT_TRUE(host.run.working);
        ASSERT_TRUE(host.run.thread.joinable());
        // Copied while the run works, which makes the test one of the flag's owners. After the
        // block it must be the only one left.
        cancel = host.run.working->cancel;
        voices = host.voices;
        // Waits until the worker is truly inside voice(). If the host went before that, the test
        // would not show that a busy worker is stopped and waited for.
        for (int i = 0; i < 6000 && voices->load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(voices->load(), 1);
        EXPECT_FALSE(cancel->load());
    }  // the application quits: its chat page goes
    EXPECT_TRUE(cancel->load());
    // The worker has ended: it no longer holds its share of the run's stop flag.
    EXPECT_EQ(cancel.use_count(), 1);
}

TEST_F(ChatVideoRun, ExportOpensTheProjectThenItsExportWindow) {
    Host host(root);
    ASSERT_TRUE(vr::send_script(host, SCRIPT));
    const std::string chat = *host.open_;
    host.run.presses.emplace_back(chat, vr::Press::Export);
    vr::tick(host);
    EXPECT_EQ(host.toasts.back(), "This chat has no project to open yet.");
    // Writes the project id into the chat by hand, which is enough here: the host only records
    // what it is asked to open, so p-1 need not exist on disk.
    kavro_core::json::set(host.held_->doc.get_object(), "projectId", bj::value("p-1"));
    host.run.presses.emplace_back(chat, vr::Press::Export);
    vr::tick(host);
    EXPECT_EQ(host.opened, std::vector<std::string>{"p-1"});
    EXPECT_EQ(host.export_windows, 0);  // not before the editor shows it
    host.shown_project = "p-1";
    // Ticked twice on purpose: the waiting command must run once and then be forgotten, not once
    // for each frame in which the editor shows the project.
    vr::tick(host);
    vr::tick(host);
    EXPECT_EQ(host.export_windows, 1);
    host.run.presses.emplace_back(chat, vr::Press::OpenEditor);
    vr::tick(host);
    // Opening the editor by itself must not bring the export window again.
    EXPECT_EQ(host.export_windows, 1);
    // A card's press may name what the editor does once it shows the project.
    host.shown_project.clear();
    host.run.presses.emplace_back(chat, vr::Press::OpenEditor, "goToCut:2");
    vr::tick(host);
    EXPECT_EQ(host.commands, std::vector<std::string>{"export"}) << "not before the editor shows it";
    host.shown_project = "p-1";
    vr::tick(host);
    vr::tick(host);
    EXPECT_EQ(host.commands, (std::vector<std::string>{"export", "goToCut:2"}));
}

TEST_F(ChatVideoRun, UseMyRecordingMakesTheOwnersFileTheVoiceover) {
    Host host(root);
    ASSERT_TRUE(vr::send_script(host, SCRIPT));
    const std::string chat = *host.open_;
    host.run.answers.emplace_back(chat + "-q2", std::array<std::size_t, 6>{2, 0, 3, 0, 0, 1});
    vr::tick(host);
    ASSERT_EQ(host.last_type(), "voice");
    // A cancelled dialog changes nothing; a file that cannot be read says so.
    host.run.presses.emplace_back(chat, vr::Press::OwnRecording);
    vr::tick(host);
    EXPECT_FALSE(host.run.working);
    // The path is given but the file is never made. The failed read has to leave the card's
    // decision open, so that the owner can still choose.
    host.recording = root / "missing.wav";
    host.run.presses.emplace_back(chat, vr::Press::OwnRecording);
    vr::tick(host);
    EXPECT_EQ(host.toasts.back(), "That recording can\u2019t be read.");
    EXPECT_TRUE(host.events().back().at("decision").is_null());
    // Three seconds of a recording: the voice card says whose it is, and the run starts with it.
    const std::vector<float> silence(3 * 44100, 0.0f);
    const fs::path wav = root / "my voice.wav";
    // 132,300 samples at 44,100 a second are exactly three seconds, which the voice card shows as
    // 0:03.
    ASSERT_TRUE(kavro_core::fsx::atomic_write(wav, kavro_voice::generate::encode_wav(silence, 44100)));
    host.recording = wav;
    host.run.presses.emplace_back(chat, vr::Press::OwnRecording);
    vr::tick(host);
    ASSERT_TRUE(host.run.working);
    bool said = false;
    for (const auto& e : host.events())
        if (e.at("type") == "voice" && e.at("decision") == "uploaded")
            said = e.at("voice") == "Your recording \u00b7 my voice.wav \u00b7 0:03";
    EXPECT_TRUE(said);
    host.tick_until_idle();
    EXPECT_EQ(host.last_type(), "ai-text") << host.events().back();
}

// Reads the recorded picks, one JSON object to a line, in the order written. A missing file gives
// an empty list, the same as an empty file, so tests can use it to show that nothing was recorded.
std::vector<bj::object> pick_lines(const fs::path& data) {
    std::vector<bj::object> out;
    const auto text = kavro_core::fsx::read_file(data / "learning" / "picks.jsonl", 1 << 20);
    if (!text) return out;
    std::size_t from = 0;
    while (from < text->size()) {
        const auto end = text->find('\n', from);
        // A line counts only once its newline is there; an unfinished tail is left out and not
        // parsed.
        if (end == std::string::npos) break;
        out.push_back(bj::parse(text->substr(from, end - from)).as_object());
        // Steps over the newline: with one at byte 7, the first line is bytes 0 to 6 and the next
        // starts at 8.
        from = end + 1;
    }
    return out;
}

TEST_F(ChatVideoRun, TheOwnersPicksGoBackToTheRunAndAreRecorded) {
    Host host(root);
    WeakLooker looker;
    host.looker = &looker;
    host.start_run();
    ASSERT_TRUE(host.tick_until_card()) << "the run asks the owner when nothing fits";
    auto& card = *host.run.card;
    ASSERT_FALSE(card.asks.empty());
    EXPECT_EQ(card.project_folder, root / "projects" / std::string(host.held_->doc.at("projectId").get_string()));
    // The test picks the second picture below, so there have to be two at least.
    ASSERT_GE(card.asks[0].choices.size(), 2u);
    // Each part begins with the default choice, and one left that way is recorded as skipped.
    EXPECT_EQ(card.choices, std::vector<kavro_editor::chat::pick_card::Choice>(card.asks.size()));
    // The owner picks the second picture of the first part and leaves the rest.
    const std::string picked = card.asks[0].choices[1].id;
    // Tiles count from zero, so 1 is the second picture.
    card.choices[0].what = kavro_editor::chat::pick_card::Choice::Tile{1};
    const std::size_t asked = card.asks.size();
    const std::size_t offered = card.asks[0].choices.size();
    // Takes the card out of the run before answering it. A moved-from optional still counts as
    // filled, so the reset is needed for the run to see no card, and for tick_until_card and later
    // ticks not to find the old one.
    auto sent = std::move(*host.run.card);
    host.run.card.reset();
    std::move(sent).send(sent.answers());
    host.tick_until_idle();
    ASSERT_EQ(host.last_type(), "ai-text") << host.events().back();
    EXPECT_FALSE(host.run.card) << "picks and skips are not asked again";

    const auto lines = pick_lines(root / "data");
    // One line for each part asked about, the skipped ones too.
    ASSERT_EQ(lines.size(), asked);
    EXPECT_EQ(lines[0].at("answer"), "picked");
    EXPECT_EQ(lines[0].at("picked"), bj::value(picked));
    EXPECT_EQ(lines[0].at("shown").as_array().size(), offered);
    // The pictures are recorded in the order of the tiles, so the picked one is again at index 1.
    EXPECT_EQ(lines[0].at("shown").at(1).at("url"), bj::value("https://images.test/" + picked + ".jpg"));
    EXPECT_TRUE(lines[0].at("shown").at(1).at("sim").is_double());
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].at("answer"), "skipped") << i;
    // The project uses the owner's pick.
    const std::string project(host.held_->doc.at("projectId").get_string());
    const auto doc = kavro_core::fsx::read_file(root / "projects" / project / "project.json", 64 << 20);
    ASSERT_TRUE(doc);
    // Looks for the id in the project's raw text, which shows that the pick was saved and not only
    // recorded.
    EXPECT_NE(doc->find(picked), std::string::npos);
}

TEST_F(ChatVideoRun, AStopOrAGoneCardEndsTheWaitWithoutAnAnswer) {
    {
        // The chat's Stop while the card waits: the run ends stopped, the card goes, nothing is recorded.
        Host host(root / "stop");
        WeakLooker looker;
        host.looker = &looker;
        host.start_run();
        ASSERT_TRUE(host.tick_until_card());
        host.run.presses.emplace_back(*host.open_, vr::Press::Stop);
        host.tick_until_idle();
        EXPECT_FALSE(host.run.card);
        EXPECT_EQ(host.events().back().at("message"),
                  "Stopped. Nothing made so far is lost; Try again goes on from there.");
        // Nothing is written for a card that got no answer. That differs from a part the owner
        // skips on a card that was sent, which gets a line of its own.
        EXPECT_TRUE(pick_lines(root / "stop" / "data").empty());
    }
    {
        // A card dropped unanswered (the chat closed): the run goes on with the pictures it has.
        Host host(root / "gone");
        WeakLooker looker;
        host.looker = &looker;
        host.start_run();
        ASSERT_TRUE(host.tick_until_card());
        // Destroys the card with its way of answering. The worker takes that as no answer and goes
        // on, where Stop would have ended the run as an error.
        host.run.card.reset();
        host.tick_until_idle();
        EXPECT_EQ(host.last_type(), "ai-text") << host.events().back();
        EXPECT_TRUE(pick_lines(root / "gone" / "data").empty());
    }
}

TEST_F(ChatVideoRun, TheChecksBeforeTheQuestions) {
    {
        Host host(root / "a");
        host.keys_ = kavro_net::keys::OwnKeys::of({{KeyField::GeminiApiKey, "gm"}});
        // True although the check fails: the message is taken into the chat and the refusal comes
        // as a reply there, not as a toast.
        ASSERT_TRUE(vr::send_script(host, SCRIPT));
        const auto& e = host.events().back();
        EXPECT_EQ(e.at("text"), "Add the Pexels API key in Settings \u203a AI & keys, then press Continue.");
        EXPECT_EQ(e.at("actions"), (bj::array{"open-settings", "continue"}));
        // With the key added, Continue asks the questions.
        host.keys_ = kavro_net::keys::OwnKeys::of({{KeyField::GeminiApiKey, "gm"}, {KeyField::PexelsApiKey, "px"}});
        host.run.presses.emplace_back(*host.open_, vr::Press::Continue);
        vr::tick(host);
        EXPECT_EQ(host.last_type(), "questions");
    }
    {
        // An empty set of agents; otherwise a command-line AI signed in on the computer running
        // the test could take the parts and no refusal would come.
        const OwnAgents agents(root / "b");
        Host host(root / "b");
        host.keys_ = kavro_net::keys::OwnKeys::of({{KeyField::PexelsApiKey, "px"}});
        ASSERT_TRUE(vr::send_script(host, SCRIPT));
        EXPECT_EQ(host.events().back().at("text"),
                  "No AI is set up for the parts (Gemini). Set one up in Settings \u203a AI & keys, then press "
                  "Continue.");
    }
    {
        Host host(root / "c");
        std::string long_script;
        // One word over the limit of 5,000, so the test also holds the exact edge.
        for (int i = 0; i < 5001; ++i) long_script += "word ";
        ASSERT_TRUE(vr::send_script(host, long_script));
        EXPECT_EQ(host.events().back().at("text"),
                  "The script has 5,001 words \u2014 up to 5,000 words work. Shorten it and send it again.");
    }
    {
        Host host(root / "d");
        ASSERT_TRUE(vr::send_script(host, SCRIPT));
        host.run.answers.emplace_back(*host.open_ + "-q2", std::array<std::size_t, 6>{});
        vr::tick(host);
        // Declining the voice does not end the chat's flow: the reply offers a way back, which
        // brings the voice card again without starting a run.
        host.run.presses.emplace_back(*host.open_, vr::Press::Decline);
        vr::tick(host);
        EXPECT_EQ(host.events().back().at("actions"), bj::array{"voice-again"});
        host.run.presses.emplace_back(*host.open_, vr::Press::VoiceAgain);
        vr::tick(host);
        EXPECT_EQ(host.last_type(), "voice");
        EXPECT_FALSE(host.run.working);
    }
}

// What the chat has said, in order.
std::vector<std::string> ai_texts(Host& host) {
    std::vector<std::string> texts;
    for (const auto& e : host.events()) {
        if (e.at("type") == "ai-text") texts.emplace_back(e.at("text").get_string());
    }
    return texts;
}

// A script taken: the chat says `said` of the stand-in (if anything) and then asks its questions; answered, and the
// run allowed, it starts.
void answer_and_start(Host& host, const std::optional<std::string>& said) {
    const auto texts = ai_texts(host);
    // The greeting alone, or the line about the other AI followed by the greeting.
    ASSERT_EQ(texts.size(), said ? 2U : 1U);
    EXPECT_EQ(texts.size() == 2 ? std::optional(texts.front()) : std::nullopt, said);
    EXPECT_TRUE(texts.back().starts_with("Got the script")) << texts.back();
    ASSERT_EQ(host.last_type(), "questions");
    // The questions keep this id even when the line about the other AI puts one more event before
    // them.
    host.run.answers.emplace_back(*host.open_ + "-q2", std::array<std::size_t, 6>{});
    vr::tick(host);
    host.run.presses.emplace_back(*host.open_, vr::Press::Allow);
    vr::tick(host);
    ASSERT_TRUE(host.run.working);
}

TEST_F(ChatVideoRun, AReadyAiMakesThePartsWhenTheChosenOneIsNot) {
    using kavro_editor::chat::agent_run::Provider;
    using Keys = std::vector<std::pair<KeyField, std::string>>;
    const Keys base{{KeyField::PexelsApiKey, "px"}, {KeyField::ElevenLabsApiKey, "el"}};
    // Puts the keys for pictures and voice in front of a case's own, so that the cases differ only
    // in who can make the parts.
    const auto with = [&](Keys more) {
        more.insert(more.begin(), base.begin(), base.end());
        return more;
    };
    struct Case {
        std::string name;
        std::pair<Provider, std::string> chosen;
        Keys keys;
        bool claude = false;              ///< a Claude Code CLI signed in
        std::optional<std::string> said;  ///< what the chat says of the stand-in
        std::pair<Provider, std::string> parts;
    };
    // An AI that steps in does not inherit the chosen model: with Claude's "opus" chosen, Gemini
    // runs with its own model. A chosen AI that is ready keeps the model given. A signed-in
    // command-line AI comes before a saved key, as the third case has both.
    const std::vector<Case> cases = {
        {"gemini-for-claude",
         {Provider::ClaudeCli, "opus"},
         with({{KeyField::GeminiApiKey, "gm"}}),
         false,
         "Claude isn't set up \u2014 Gemini makes the parts.",
         {Provider::GeminiKey, "gemini-flash-lite-latest"}},
        {"chosen-ready",
         {Provider::GeminiKey, "gemini-flash-latest"},
         with({{KeyField::GeminiApiKey, "gm"}}),
         false,
         std::nullopt,
         {Provider::GeminiKey, "gemini-flash-latest"}},
        {"cli-first",
         {Provider::AnthropicKey, "claude-sonnet"},
         with({{KeyField::GeminiApiKey, "gm"}}),
         true,
         "Claude (API key) isn't set up \u2014 Claude makes the parts.",
         {Provider::ClaudeCli, "sonnet"}},
        {"openai-last",
         {Provider::GeminiKey, ""},
         with({{KeyField::OpenaiApiKey, "oa"}}),
         false,
         "Gemini isn't set up \u2014 OpenAI (API key) makes the parts.",
         {Provider::OpenaiKey, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path at = root / c.name;
        OwnAgents agents(at);
        if (c.claude) agents.claude(true);
        Host host(at);
        host.chosen = c.chosen;
        host.keys_ = kavro_net::keys::OwnKeys::of(c.keys);
        // Has to come after the scripts are written and before the script is sent, because sending
        // goes by what this look found.
        host.look_for_agents();
        ASSERT_TRUE(vr::send_script(host, SCRIPT));
        answer_and_start(host, c.said);
        EXPECT_EQ(host.parts_ai, c.parts);
    }
}

TEST_F(ChatVideoRun, WithNoAiReadyTheChecksWaitAndSayTheStandInOnce) {
    const OwnAgents agents(root / "none");
    Host host(root / "none");
    host.chosen = {kavro_editor::chat::agent_run::Provider::ClaudeCli, ""};
    host.keys_ = kavro_net::keys::OwnKeys::of({{KeyField::PexelsApiKey, "px"}});
    ASSERT_TRUE(vr::send_script(host, SCRIPT));
    const std::string none =
        "No AI is set up for the parts (Claude). Set one up in Settings \u203a AI & keys, then press Continue.";
    EXPECT_EQ(host.events().back().at("text").get_string(), none);
    EXPECT_EQ(host.events().back().at("actions"), (bj::array{"open-settings", "continue"}));
    // A Gemini key added: Continue goes on with it, says so, and asks the questions; a second Continue is late.
    host.keys_ = kavro_net::keys::OwnKeys::of({{KeyField::PexelsApiKey, "px"}, {KeyField::GeminiApiKey, "gm"}});
    // The first Continue adds the line about Gemini, the greeting and the questions to the two
    // events there, which makes five. The second finds the questions already asked and must add
    // nothing.
    for (int press = 0; press < 2; ++press) {
        host.run.presses.emplace_back(*host.open_, vr::Press::Continue);
        vr::tick(host);
    }
    const auto& events = host.events();
    ASSERT_EQ(events.size(), 5U);
    EXPECT_EQ(events[2].at("text"), "Claude isn't set up \u2014 Gemini makes the parts.");
    EXPECT_EQ(host.last_type(), "questions");
}

/// The owner's message of a chat the assistant answered, held on screen: what a reply hands over to the video flow.
void hold_owner_message(Host& host) {
    auto file = kavro_editor::chat::agent_chat::ChatFile::make(host.data_dir() / "chats", SCRIPT, vr::now_iso());
    file.events_mut().push_back(bj::object{{"type", "user"}, {"text", SCRIPT}});
    // Saved before it is held, so the file on disk and the chat in memory start out the same.
    ASSERT_TRUE(file.save());
    // The id is read before the move below; after it, `file` has nothing dependable left to read.
    host.open_ = file.id();
    host.held_ = std::move(file);
}

// Who makes the parts is who the composer's pill names: a command-line AI only when the look found it signed in and
// new enough, an API-key AI when its key is saved; the window's send and the assistant's hand-over both ask it.
TEST_F(ChatVideoRun, ThePartsAreMadeByTheAiTheWindowSaysIsSetUp) {
    using kavro_editor::chat::agent_run::Provider;
    using Keys = std::vector<std::pair<KeyField, std::string>>;
    // Old is signed in but below the version accepted, so it shows that a login alone is not
    // enough.
    enum class Cli : std::uint8_t { None, SignedOut, Old, Ready };
    struct Case {
        std::string name;
        Cli claude = Cli::None, codex = Cli::None;
        Keys keys;
        Provider chosen = Provider::ClaudeCli;
        std::optional<std::string> said;                        ///< the stand-in's line, or the refusal
        std::optional<std::pair<Provider, std::string>> parts;  ///< none: refused
    };
    const std::string none =
        "No AI is set up for the parts (Claude). Set one up in Settings \u203a AI & keys, then press Continue.";
    const std::pair<Provider, std::string> claude{Provider::ClaudeCli, "sonnet"};
    const std::pair<Provider, std::string> gemini{Provider::GeminiKey, "gemini-flash-lite-latest"};
    const Keys gemini_key{{KeyField::GeminiApiKey, "gm"}};
    const std::vector<Case> cases = {
        {"nothing", Cli::None, Cli::None, {}, Provider::ClaudeCli, none, std::nullopt},
        {"claude-found-not-logged-in", Cli::SignedOut, Cli::None, {}, Provider::ClaudeCli, none, std::nullopt},
        {"claude-too-old", Cli::Old, Cli::None, {}, Provider::ClaudeCli, none, std::nullopt},
        {"claude-ready", Cli::Ready, Cli::None, {}, Provider::ClaudeCli, std::nullopt, claude},
        {"gemini-key-only", Cli::None, Cli::None, gemini_key, Provider::ClaudeCli,
         "Claude isn't set up \u2014 Gemini makes the parts.", gemini},
        {"chatgpt-only",
         Cli::None,
         Cli::Ready,
         {},
         Provider::ClaudeCli,
         "Claude isn't set up \u2014 ChatGPT makes the parts.",
         std::pair{Provider::CodexCli, std::string()}},
        {"claude-not-logged-in-gemini-stands-in", Cli::SignedOut, Cli::None, gemini_key, Provider::ClaudeCli,
         "Claude isn't set up \u2014 Gemini makes the parts.", gemini},
        {"chatgpt-signed-out-gemini-stands-in", Cli::None, Cli::SignedOut, gemini_key, Provider::CodexCli,
         "ChatGPT isn't set up \u2014 Gemini makes the parts.", gemini},
    };
    const auto run_case = [&](const Case& c, bool handed_over) {
        // A folder for each case and way in, so neither agents nor chats of one round are found by
        // the next.
        const fs::path at = root / (c.name + (handed_over ? "-tool" : "-window"));
        OwnAgents agents(at);
        if (c.claude != Cli::None)
            agents.claude(c.claude != Cli::SignedOut, c.claude == Cli::Old ? "2.0.1" : "2.1.358");
        // Only Ready and SignedOut mean something for Codex here: Old would be written as signed
        // out, because codex() takes no version.
        if (c.codex != Cli::None) agents.codex(c.codex == Cli::Ready);
        Host host(at);
        host.chosen = {c.chosen, c.chosen == Provider::ClaudeCli ? "sonnet" : ""};
        Keys keys{{KeyField::PexelsApiKey, "px"}, {KeyField::ElevenLabsApiKey, "el"}};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        host.keys_ = kavro_net::keys::OwnKeys::of(keys);
        host.look_for_agents();
        if (handed_over) {
            // The assistant's way in starts from a message already in the chat, while send_script
            // writes that message itself.
            hold_owner_message(host);
            vr::start_script(host, 0, SCRIPT);
        } else {
            ASSERT_TRUE(vr::send_script(host, SCRIPT));
        }
        if (!c.parts) {
            // The refusal is the one thing said, with no greeting and no questions. A case without
            // `parts` must have `said`, which is dereferenced here.
            ASSERT_EQ(ai_texts(host), std::vector<std::string>{*c.said});
            EXPECT_EQ(host.events().back().at("actions"), (bj::array{"open-settings", "continue"}));
            return;
        }
        answer_and_start(host, c.said);
        EXPECT_EQ(host.parts_ai, c.parts);
    };
    for (const auto& c : cases) {
        // Both ways in go through the same eight cases, sixteen rounds in all, so they cannot come
        // to differ over which AI counts as ready.
        for (const bool handed_over : {false, true}) {
            SCOPED_TRACE(c.name + (handed_over ? " · handed over by the assistant" : " · sent in the window"));
            run_case(c, handed_over);
        }
    }
}

// A refusal looks for the logins again: one made since the last look (in a terminal, say) is found at the next frame,
// and Continue goes on with it.
TEST_F(ChatVideoRun, ARefusalLooksForTheLoginsAgainForContinue) {
    OwnAgents agents(root);
    agents.claude(false);
    Host host(root);
    host.chosen = {kavro_editor::chat::agent_run::Provider::ClaudeCli, "sonnet"};
    host.keys_ = kavro_net::keys::OwnKeys::of({{KeyField::PexelsApiKey, "px"}, {KeyField::ElevenLabsApiKey, "el"}});
    host.look_for_agents();
    agents.claude(true);
    host.look_for_agents();  // the look is not repeated by itself
    ASSERT_TRUE(vr::send_script(host, SCRIPT));
    ASSERT_EQ(host.last_type(), "ai-text");
    EXPECT_TRUE(host.events().back().at("text").get_string().starts_with("No AI is set up for the parts (Claude)."));
    // The same call as before the script was sent, yet this one finds the login: the refusal in
    // between is what made a new look due.
    host.look_for_agents();
    host.run.presses.emplace_back(*host.open_, vr::Press::Continue);
    vr::tick(host);
    EXPECT_EQ(host.last_type(), "questions");
    EXPECT_TRUE(host.events()[host.events().size() - 2].at("text").get_string().starts_with("Got the script"));
}

TEST(ChatVideoSetup, AnswersBecomeTheRunsSettings) {
    const vr::SetupKeys keys{false, false, true, true, false};
    struct Case {
        bj::value answers;
        const char* orientation;
        const char* quality;
        double min_cut;
        const char* mix;
        unsigned archive, dvids;
        const char* transition;
        bool web_clips;
    };
    // The first case sets everything. Null stands for no answers and gives the defaults. In the
    // third, "9:16" without a quality is no known option, so the format falls back to landscape
    // 1080p, while its "Clips only" is still taken.
    for (const auto& c : {
             Case{bj::object{{"format", "9:16 \u00b7 720p"}, {"visuals", "Pictures only"}, {"transition", "Wipe"}},
                  "portrait", "720p", 0.8, "images", 0, 0, "wipeRight", false},
             Case{nullptr, "landscape", "1080p", 1.5, "mix", 30, 20, "", true},
             Case{bj::object{{"format", "9:16"}, {"visuals", "Clips only"}, {"transition", "None"}}, "landscape",
                  "1080p", 1.5, "videos", 30, 20, "", true},
         }) {
        const auto s = vr::setup_of("script", c.answers, keys, 5);
        EXPECT_EQ(s.orientation, c.orientation);
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_EQ(s.cut_lengths.first, c.min_cut);
        EXPECT_EQ(s.mix, c.mix);
        // Without pictures-only, the extra archives are asked for 30 and 20 results; with it, both
        // numbers drop to 0 and they are left out.
        EXPECT_EQ(s.extras.archive, c.archive);
        EXPECT_EQ(s.extras.dvids, c.dvids);
        EXPECT_EQ(s.transition ? s.transition->type : std::string(), c.transition);
        EXPECT_EQ(s.web_clips, c.web_clips) << "web clips are searched unless only pictures are wanted";
        EXPECT_TRUE(s.pexels);
        EXPECT_FALSE(s.pixabay);
    }
    EXPECT_EQ(vr::grouped(5001), "5,001");
    EXPECT_EQ(vr::grouped(12345), "12,345");
    EXPECT_EQ(vr::grouped(999), "999");
    // Numbers beyond the options must still give an answer instead of failing: a 9 for the format
    // comes out as 9:16 · 720p.
    const auto a = vr::answers_of({9, 9, 9, 1, 40, 0});
    EXPECT_EQ(a.at("format"), "9:16 \u00b7 720p");
    EXPECT_EQ(a.at("style"), "reel");
    EXPECT_EQ(a.at("speed"), "fast");
    // The id appears as JSON, quotes included, and a setting that is missing is written as null
    // and not left out, so the text keeps the same number of parts.
    EXPECT_EQ(vr::voice_key_text({vr::VoiceChoice::Ai33{bj::object{{"voiceId", "x"}}}}), "ai33pro|\"x\"|null");
}

}  // namespace chat_video_run_tests
