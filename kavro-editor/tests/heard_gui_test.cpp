// Automatic captions from the speech: the Auto captions page asks, listens on a job with the user's whisper model
// (here the weightless test model, over speech made with espeak-ng) and writes the heard words as one step; a
// missing model is downloaded first, with its progress; Stop leaves the project as it was. Below the page, `collect` on
// messages sent by hand.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../../kavro-speech/tests/whisper_model.h"
#include "../session/tests/support/own_session.h"
#include "editor_fixture.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/format.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/state.h"
#include "kavro_export/sound.h"
#include "kavro_net/keys.h"
#include "kavro_net/library_client.h"
#include "kavro_net/models.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/process.h"
#include "support/drive.h"
#include "support/frames_until.h"

namespace heard_gui_test {
namespace {

namespace fs = std::filesystem;
namespace cap = kavro_editor::editor::captions;
namespace heard = kavro_editor::editor::captions::heard;
using namespace kavro_editor;

class AutoCaptions : public support::AppFrames {
  protected:
    kavro_speech::testing::TwoCores two_cores;
    void SetUp() override { data = kavro_os::folders::fresh_temp_dir("kavro-heard"); }
    void TearDown() override {
        app.reset();
        fs::remove_all(data);
    }

    // The weightless model that hears nothing, quickly, as the user's Fast model: placed by hand at the Fast
    // model's name, with a descriptor of its own size and digest that the page listens with (a build whose model
    // it is).
    void place_model() {
        const fs::path models = data / "data" / "models" / "whisper";
        fs::create_directories(models);
        kavro_speech::testing::write_weightless_whisper(models / "ggml-base-q5_1.bin",
                                                        kavro_speech::testing::Decoding::EndsAtOnce);
        vouch_for(models / "ggml-base-q5_1.bin");
        // Checked once, as the first listening would: from then on it is the kept model.
        ASSERT_TRUE(kavro_net::models::download(data / "data", *stand_in, {}, {}, {}));
    }
    // The descriptor of the Fast model made to fit the file at `file`, so that this file is the published model.
    void vouch_for(const fs::path& file) {
        const std::string bytes = kavro_os::read_all(file).value_or("");
        stand_in = kavro_net::models::WHISPER_BASE;
        stand_in->sha256 = kavro_net::library::sha256_hex(bytes);
        stand_in->size = bytes.size();
    }

    // The ten-second project with its first cut's file made: a spoken sentence over a green picture.
    void open() {
        std::string project = editor_fixture::small_project("trip-1", "Trip");
        const std::string first = R"("sourceUrl":"media/missing-one.mp4")";
        project.replace(project.find(first), first.size(), first + R"(,"localPath":"media/missing-one.mp4")");
        editor_fixture::write_project(data / "projects", "trip-1", project);
        const fs::path media = data / "projects" / "trip-1" / "media";
        fs::create_directories(media);
        const fs::path wav = data / "speech.wav";
        const auto spoken = kavro_os::process::run_output(
            {"espeak-ng", "-w", wav.string(), "Hello there. How are you today? We drove along the coast."}, 1 << 16);
        ASSERT_TRUE(spoken && spoken->exit_code == 0) << "espeak-ng could not speak";
        support::ffmpeg(media, "missing-one.mp4",
                        {"-f", "lavfi", "-i", "color=c=green:size=160x90:rate=30:duration=4", "-i", wav.string(),
                         "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-t", "4"});
        start_on_store(data);
        click("Trip", Role::Button);
        for (int k = 0; k < 20000 && app->editor() == nullptr; ++k) {
            step();
        }
        ASSERT_NE(app->editor(), nullptr);
        state = app->editor();
        if (stand_in) ui().model = stand_in;
        step();
        click("Captions");
        step();
        click("Auto captions");
        step();
    }
    // The question's first sentence for the open project's length.
    std::string question() const {
        return "Listen to this video\u2019s sound (" + kavro_core::format::length_text(state->doc.project.duration) +
               ") on this computer \u2014 free, nothing leaves it.";
    }
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    heard::HeardUi& ui() { return state->captions_ui.heard; }
    // Frames until the job has ended; whether it has.
    bool ended() {
        return support::frames_until([&] { step(); }, [&] { return !ui().busy() && !ui().running; });
    }

    fs::path data;
    editor::EditorState* state = nullptr;
    std::optional<kavro_net::models::SpeechModel> stand_in;
};

TEST_F(AutoCaptions, GenerateAsksThenListensOnAJobWithProgressAndSaysWhatItHeard) {
    place_model();
    ASSERT_NO_FATAL_FAILURE(open());
    click("Generate", Role::Button);
    step();
    ASSERT_NE(node(question()), nullptr) << "the model is here: no word of where to put it";
    const auto before = steps();
    click("Listen", Role::Button);
    EXPECT_TRUE(ui().busy());
    bool listening = false;
    ASSERT_TRUE(support::frames_until(
        [&] {
            step();
            listening = listening || std::holds_alternative<heard::Listening>(ui().state);
        },
        [&] { return !ui().busy() && !ui().running; }));
    EXPECT_TRUE(listening) << "the page showed the listening";
    // This model ends every window at once: the speech runs through the whole path and nothing is heard.
    EXPECT_EQ(ui().state, heard::HeardState(heard::Failure{heard::Problem::NoSpeech, {}}));
    EXPECT_NE(node("No speech was heard in this video."), nullptr);
    EXPECT_EQ(steps(), before) << "nothing heard: the track untouched";
    EXPECT_FALSE(cap::settings_of(*state, 0).heard);
}

TEST_F(AutoCaptions, ElevenLabsHearsTheSpeechWithTheKeptKeyAndAMissingKeyOpensKeys) {
    // The stand-in service answers with two words; its address and authority reach the app from the environment.
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    server.route("POST", "/v1/speech-to-text", [](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.body = R"({"language_code":"en","language_probability":0.9,"words":[)"
                 R"({"type":"word","text":"Hello","start":0.2,"end":0.6},)"
                 R"({"type":"spacing","text":" ","start":0.6,"end":0.7},)"
                 R"({"type":"word","text":"there","start":0.7,"end":1.1}]})";
        return a;
    });
    ::setenv("KAVRO_CA_FILE", server.ca_file().c_str(), 1);
    ::setenv("KAVRO_ELEVENLABS_API", ("https://127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(open());
    ::unsetenv("KAVRO_CA_FILE");
    click("ElevenLabs \u00b7 paid", Role::Button);
    step();
    EXPECT_EQ(ui().engine, 1);
    EXPECT_EQ(node("Quality"), nullptr) << "no model to choose for the service";
    click("Generate", Role::Button);
    step();
    const std::string asked = "Listen to this video\u2019s sound (" +
                              kavro_core::format::length_text(state->doc.project.duration) +
                              ") with ElevenLabs \u2014 less than 1 cent from your ElevenLabs account.";
    ASSERT_NE(node(asked), nullptr);
    // No key kept: the sentence and the way to the Keys page, nothing sent.
    click("Listen", Role::Button);
    step();
    EXPECT_EQ(ui().state, heard::HeardState(heard::Failure{heard::Problem::NoKey, {}}));
    EXPECT_NE(node("Add or check your ElevenLabs key in Settings \u203a Keys."), nullptr);
    EXPECT_NE(node("Open Keys"), nullptr);
    EXPECT_EQ(server.total_hits(), 0U);

    ASSERT_TRUE(app->network().keys->save(kavro_net::keys::KeyField::ElevenLabsApiKey, "  ek-123  "));
    const auto before = steps();
    click("Generate", Role::Button);
    step();
    click("Listen", Role::Button);
    ASSERT_TRUE(ended());
    ::unsetenv("KAVRO_ELEVENLABS_API");
    ASSERT_EQ(server.hits("/v1/speech-to-text"), 1U);
    const auto sent = server.last("/v1/speech-to-text");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("xi-api-key"), "ek-123") << "the trimmed key, in its header only";
    const auto file =
        std::find_if(sent->form.begin(), sent->form.end(), [](const auto& f) { return f.first == "file"; });
    ASSERT_NE(file, sent->form.end());
    EXPECT_TRUE(file->second.starts_with("RIFF")) << "the speech goes as a WAV file";
    EXPECT_EQ(ui().state, heard::HeardState(heard::Done{"en", 2}));
    EXPECT_EQ(steps(), before + 1) << "the heard words are one step";
    EXPECT_TRUE(cap::settings_of(*state, 0).heard);
    // The app's kept connection closes before the stand-in stops, which would otherwise wait for it.
    state = nullptr;
    app.reset();
}

// A missing model is downloaded from the hub (here a stand-in on this computer that KAVRO_MODEL_BASE names) with
// its progress and Stop on the page: a stopped download keeps nothing, and a file that doesn't match the digest
// built in is refused in a sentence and removed; the project is not touched.
TEST_F(AutoCaptions, AMissingModelDownloadsWithProgressAndAFileThatDoesNotMatchIsRefused) {
    const auto& model = kavro_net::models::WHISPER_BASE;
    const std::string path = "/ggerganov/whisper.cpp/resolve/main/ggml-base-q5_1.bin";
    std::atomic<bool> whole{false};
    kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
    hub.route("GET", path, [&](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        if (whole) {
            a.body = kavro_net::testing::pattern_bytes(model.size);  // the right size, not the published bytes
        } else {
            a.chunks = {std::string(3'000'000, 'w')};
            a.hold_open = true;
        }
        return a;
    });
    ::setenv("KAVRO_CA_FILE", hub.ca_file().c_str(), 1);
    ::setenv("KAVRO_MODEL_BASE", hub.url_as("localhost", "").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(open());
    const fs::path folder = data / "data" / "models" / "whisper";
    EXPECT_NE(node("Fast: good for English; quick on any computer. Downloaded once."), nullptr);
    click("Generate", Role::Button);
    step();
    EXPECT_NE(node(question() + " The first time, Kavro downloads the speech model (60 MB)."), nullptr);
    const auto before = steps();
    click("Listen", Role::Button);
    EXPECT_EQ(ui().state, heard::HeardState(heard::Downloading{0, model.size}));
    // Progress comes once a million more bytes arrived: the line shows the whole megabytes received of 60.
    const auto fetched = [&]() -> std::uint64_t {
        const auto* d = std::get_if<heard::Downloading>(&ui().state);
        return d != nullptr ? d->done : 0;
    };
    ASSERT_TRUE(support::frames_until([&] { step(); }, [&] { return fetched() >= 2'000'000; }));
    step();
    EXPECT_LE(fetched(), 3'000'000U);
    const std::string line = "Downloading the speech model \u2014 one time only \u00b7 " +
                             fmt::format("{:.0f}", static_cast<double>(fetched()) / 1e6) + " of 60 MB";
    EXPECT_NE(node(line), nullptr) << line;
    click("Stop", Role::Button);
    EXPECT_EQ(ui().state, heard::HeardState(heard::Idle{}));
    const auto nothing_kept = [&] {
        std::error_code ec;
        return fs::is_empty(folder, ec) || !fs::exists(folder);
    };
    EXPECT_TRUE(support::frames_until([&] { step(); }, nothing_kept)) << "a stopped download keeps no part";

    whole = true;
    click("Generate", Role::Button);
    step();
    click("Listen", Role::Button);
    ASSERT_TRUE(ended());
    const std::string said =
        "The speech model's download didn't match the checksum built into Kavro, so it was not kept.";
    EXPECT_EQ(ui().state, heard::HeardState(heard::Failure{heard::Problem::Message, said}));
    EXPECT_NE(node(said), nullptr);
    EXPECT_TRUE(nothing_kept()) << "the file that didn't match is removed";
    EXPECT_FALSE(kavro_net::models::model_path(data / "data", model));
    EXPECT_EQ(hub.hits(path), 2U);
    EXPECT_EQ(steps(), before);
    ::unsetenv("KAVRO_MODEL_BASE");
    ::unsetenv("KAVRO_CA_FILE");
    state = nullptr;
    app.reset();
}

TEST_F(AutoCaptions, AModelFileThatIsDamagedOrNoModelIsRefusedInASentenceAndNothingChanges) {
    // Each case has a fresh data folder of its own.
    const auto folder = [&] { return data / "data" / "models" / "whisper"; };
    const auto file = [&] { return folder() / "ggml-base-q5_1.bin"; };
    // Each file is the one the build's digest names, so that only its structure check can refuse it.
    const auto cut_in_half = [&] {
        place_model();
        fs::resize_file(file(), fs::file_size(file()) / 2);
        vouch_for(file());
    };
    const auto not_a_model = [&] {
        fs::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << std::string(5000, 'x');
        vouch_for(file());
    };
    const struct {
        const char* name;
        std::function<void()> place;
        std::string reason;
    } cases[] = {
        {"not a model", not_a_model, "this file isn't a whisper speech model"},
        {"cut in half", cut_in_half, "this speech model is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        ASSERT_NO_FATAL_FAILURE(open());
        const auto before = steps();
        click("Generate", Role::Button);
        step();
        click("Listen", Role::Button);
        ASSERT_TRUE(ended());
        const std::string said = "\u201cggml-base-q5_1.bin\u201d isn't the speech model Kavro expects (" + c.reason +
                                 "), so it was not used. Put the published file in " + folder().string() + ".";
        EXPECT_EQ(ui().state, heard::HeardState(heard::Failure{heard::Problem::Message, said}));
        EXPECT_NE(node(said), nullptr);
        EXPECT_EQ(steps(), before);
        state = nullptr;
        TearDown();
        SetUp();
    }
}

// A file of the Fast model's exact size at its name that is not the model: the page doesn't take it for the model,
// and listening sets it aside (kept under another name) and asks the hub (a stand-in without the file) for the
// model, as it does for a missing one, each time it is asked.
TEST_F(AutoCaptions, AFileOfTheRightSizeThatIsNotTheModelIsSetAsideAndTheModelDownloaded) {
    const auto& model = kavro_net::models::WHISPER_BASE;
    const std::string path = "/ggerganov/whisper.cpp/resolve/main/ggml-base-q5_1.bin";
    kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
    hub.route("GET", path, [](const kavro_net::testing::Asked&) { return kavro_net::testing::Answer{.status = 404}; });
    ::setenv("KAVRO_CA_FILE", hub.ca_file().c_str(), 1);
    ::setenv("KAVRO_MODEL_BASE", hub.url_as("localhost", "").c_str(), 1);
    const fs::path folder = data / "data" / "models" / "whisper";
    fs::create_directories(folder);
    std::ofstream(folder / model.file, std::ios::binary) << "someone else's file";
    fs::resize_file(folder / model.file, model.size);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_NE(node("Fast: good for English; quick on any computer. Downloaded once."), nullptr);
    EXPECT_EQ(node("Fast is on this computer. Good for English; quick on any computer."), nullptr);
    const auto set_aside = [&] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().filename().string().starts_with(model.file + ".not-the-model-")) out.push_back(e.path());
        }
        return out;
    };
    for (const unsigned asked : {1U, 2U}) {
        SCOPED_TRACE(asked);
        click("Generate", Role::Button);
        step();
        EXPECT_NE(node(question() + " The first time, Kavro downloads the speech model (60 MB)."), nullptr);
        click("Listen", Role::Button);
        ASSERT_TRUE(ended());
        const std::string said =
            "The speech model couldn't be downloaded. Check the internet connection and try again.";
        EXPECT_EQ(ui().state, heard::HeardState(heard::Failure{heard::Problem::Message, said}));
        EXPECT_EQ(hub.hits(path), asked) << "the model is asked for as a missing one is";
        EXPECT_FALSE(fs::exists(folder / model.file));
        const auto aside = set_aside();
        ASSERT_EQ(aside.size(), 1U) << "set aside once, never deleted";
        EXPECT_EQ(fs::file_size(aside[0]), model.size);
        std::string head(19, '\0');
        std::ifstream(aside[0], std::ios::binary).read(head.data(), 19);
        EXPECT_EQ(head, "someone else's file");
    }
    ::unsetenv("KAVRO_MODEL_BASE");
    ::unsetenv("KAVRO_CA_FILE");
    state = nullptr;
    app.reset();
}

TEST_F(AutoCaptions, StopLeavesTheProjectAsItWasAndANewJobStartsAtOnce) {
    place_model();
    ASSERT_NO_FATAL_FAILURE(open());
    const auto before = steps();
    click("Generate", Role::Button);
    step();
    click("Listen", Role::Button);
    const auto job = ui().job_number;
    click("Stop", Role::Button);
    EXPECT_EQ(ui().state, heard::HeardState(heard::Idle{}));
    EXPECT_GT(ui().job_number, job);
    EXPECT_EQ(ui().running, nullptr);
    // The stopped job's end reaches nothing.
    for (int i = 0; i < 30; ++i) {
        step();
    }
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(ui().state, heard::HeardState(heard::Idle{}));
    // A stopped page takes a new start at once; while it runs, Generate asks nothing.
    click("Generate", Role::Button);
    step();
    click("Listen", Role::Button);
    EXPECT_TRUE(ui().busy());
    click("Generate", Role::Button);
    EXPECT_FALSE(std::holds_alternative<heard::Asking>(ui().state));
    ASSERT_TRUE(ended());
    EXPECT_FALSE(std::holds_alternative<heard::Idle>(ui().state));
}

// Stop stays where it is while the job moves from getting the sound ready to listening with its progress: a click
// aimed at it a frame earlier still lands on it.
TEST_F(AutoCaptions, StopStaysInPlaceAsTheJobGoesOn) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::optional<ui::Rect> first;
    const std::vector<heard::HeardState> states = {heard::Preparing{}, heard::Listening{}, heard::Listening{5},
                                                   heard::Listening{100}};
    for (const auto& shown : states) {
        ui().state = shown;
        step();
        const auto* stop = node("Stop", Role::Button);
        ASSERT_NE(stop, nullptr);
        if (!first) {
            first = stop->bounds;
        }
        EXPECT_FLOAT_EQ(stop->bounds.min_y, first->min_y);
        EXPECT_FLOAT_EQ(stop->bounds.min_x, first->min_x);
    }
    ui().state = heard::Idle{};
    step();
}

// `collect` over messages put on a job's channel by hand, with no thread.
class Collect : public session_support::OwnSession {
  protected:
    void SetUp() override {
        folder = kavro_os::folders::fresh_temp_dir("kavro-collect");
        start(20, folder);
        h.running = std::make_unique<heard::Running>();
        h.running->stop = std::make_shared<std::atomic<bool>>(false);
        h.running->channel = std::make_shared<heard::MsgChannel>();
        h.job_number = 3;
        h.state = heard::Preparing{};
    }
    void TearDown() override { fs::remove_all(folder); }
    void put(std::uint64_t job, decltype(heard::Msg::what) m) {
        ASSERT_TRUE(h.running->channel->send({job, std::move(m)}));
    }
    fs::path folder;
    heard::HeardUi h;
};

TEST_F(Collect, ProgressOfTheCurrentJobOnlyThenTheLastResultWrittenIntoItsTrack) {
    h.target = 0;
    put(2, heard::Listening{50});
    heard::collect(*s, h);
    EXPECT_EQ(h.state, heard::HeardState(heard::Preparing{})) << "an older job's message is dropped";
    put(3, heard::Listening{40});
    heard::collect(*s, h);
    EXPECT_EQ(h.state, heard::HeardState(heard::Listening{40}));
    // Two results in one frame: the later one counts; duplicates, order and times stay exactly.
    const kavro_speech::Heard first{"en", {{"first", 0, 1}}};
    const kavro_speech::Heard later{"ur", {{"b", 0.5, 0.75}, {"b", 0.75, 1.25}, {"c", 2, 3}}};
    put(3, first);
    put(3, later);
    heard::collect(*s, h);
    EXPECT_EQ(h.state, heard::HeardState(heard::Done{"ur", 3}));
    EXPECT_EQ(h.running, nullptr);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(), "Captions from the speech");
    const auto settings = cap::settings_of(*s, 0);
    EXPECT_TRUE(settings.on);
    EXPECT_EQ(settings.template_id, "bold-pop");
    EXPECT_FALSE(settings.edits);
    const auto& words = settings.heard->as_object().at("words").as_array();
    ASSERT_EQ(words.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto w = kavro_core::caption_words::stored_word_of(words[i]);
        ASSERT_TRUE(w);
        EXPECT_EQ(std::string(w->text), later.words[i].text);
        EXPECT_EQ(w->start, later.words[i].start);
        EXPECT_EQ(w->end, later.words[i].end);
    }
}

TEST_F(Collect, NothingHeardAndFailuresTouchNothing) {
    const std::array<std::pair<tl::expected<kavro_speech::Heard, heard::Failure>, heard::Failure>, 2> cases{{
        {kavro_speech::Heard{"en", {}}, heard::Failure{heard::Problem::NoSpeech, {}}},
        {tl::make_unexpected(heard::Failure{heard::Problem::LocalFailed, {}}),
         heard::Failure{heard::Problem::LocalFailed, {}}},
    }};
    for (const auto& [result, shown] : cases) {
        SetUp();
        put(3, result);
        heard::collect(*s, h);
        EXPECT_EQ(h.state, heard::HeardState(shown));
        EXPECT_EQ(steps(), 0u);
    }
    EXPECT_EQ(heard::problem_text({heard::Problem::NoSpeech, {}}), "No speech was heard in this video.");
    EXPECT_EQ(heard::problem_text({heard::Problem::LocalFailed, {}}),
              "The speech couldn't be heard on this computer. Try again, or try Better.");
}

// The on-device worker with a small model of its own on a stand-in hub: the first job downloads it into its folder,
// reporting every million bytes and the whole file, then listens; the next job finds it kept and sends no download
// message.
TEST_F(Collect, TheOnDeviceWorkerDownloadsItsModelOnceThenListens) {
    kavro_speech::testing::TwoCores two_cores;
    const fs::path made = folder / "made.bin";
    kavro_speech::testing::write_weightless_whisper(made, kavro_speech::testing::Decoding::EndsAtOnce);
    const std::string bytes = kavro_os::read_all(made).value_or("");
    ASSERT_FALSE(bytes.empty());
    kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
    hub.route("GET", "/m/ggml-test.bin",
              [&](const kavro_net::testing::Asked&) { return kavro_net::testing::Answer{.body = bytes}; });
    kavro_net::http::HttpOptions o;
    o.ca_file = hub.ca_file();
    const heard::Local local{
        folder / "data",
        kavro_net::models::SpeechModel{"Fast", "ggml-test.bin", kavro_net::library::sha256_hex(bytes),
                                       hub.url_as("localhost", "/m/ggml-test.bin"), "whisper-test", bytes.size()},
        kavro_net::models::DownloadOptions{std::make_shared<kavro_net::http::HttpClient>(o),
                                           kavro_net::models::Hub{"localhost", ""}}};
    const auto doc = kavro_export::sound::speech_doc(s->doc);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first job" : "model kept");
        heard::MsgChannel out;
        heard::local_worker(doc, local, "en", 7, out, std::make_shared<std::atomic<bool>>(false), {});
        const auto msgs = out.drain();
        ASSERT_FALSE(msgs.empty());
        // The download's reports: each a million bytes or more after the last, the last one the whole file.
        std::size_t k = 0;
        std::uint64_t last = 0;
        for (; k < msgs.size() && std::holds_alternative<heard::Downloading>(msgs[k].what); ++k) {
            const auto d = std::get<heard::Downloading>(msgs[k].what);
            EXPECT_EQ(d.total, bytes.size());
            EXPECT_TRUE(d.done == d.total || d.done - last >= 1'000'000) << d.done;
            last = d.done;
        }
        if (first) {
            ASSERT_GT(k, 0U) << "the first job downloads";
            EXPECT_EQ(last, bytes.size());
        } else {
            EXPECT_EQ(k, 0U) << "a kept model sends no download message";
        }
        ASSERT_GT(msgs.size(), k);
        EXPECT_TRUE(std::holds_alternative<heard::Listening>(msgs[k].what)) << "then it listens";
        using Result = tl::expected<kavro_speech::Heard, heard::Failure>;
        EXPECT_TRUE(std::holds_alternative<Result>(msgs.back().what)) << "and ends with its result";
        for (const auto& m : msgs) EXPECT_EQ(m.job, 7U);
    }
    EXPECT_EQ(hub.hits("/m/ggml-test.bin"), 1U);
    EXPECT_TRUE(kavro_net::models::model_path(folder / "data", local.model));
    EXPECT_TRUE(fs::is_regular_file(folder / "data" / "models" / "whisper-test" / "ggml-test.bin"));
}

TEST(HeardWords, DurationTextsOfTheQuestion) {
    const std::array<std::pair<double, std::string_view>, 6> cases{{
        {245, "4:05"},
        {750, "12:30"},
        {600.4, "10:00"},
        {-3, "0:00"},
        {59.5, "1:00"},
        {std::nan(""), "0:00"},
    }};
    for (const auto& [seconds, want] : cases) {
        EXPECT_EQ(kavro_core::format::length_text(seconds), want) << seconds;
    }
}

}  // namespace
}  // namespace heard_gui_test
