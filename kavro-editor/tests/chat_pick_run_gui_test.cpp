// The assistant edition's script run through its picture check, headless: a script sent in the chat is voiced and
// searched on loopback stand-ins of the stock sites, ElevenLabs and the Gemini API; the picture check grades the
// found pictures with the stand-in networks the speech tests build (placed by hand, as an owner places the real
// files), the pick card shows the parts it did not place, and the owner's pick lands in the project.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "kavro_core/fsx.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/prefs.h"
#include "kavro_media/picture.h"
#include "kavro_net/keys.h"
#include "kavro_net_testing/speech_sites.h"
#include "kavro_net_testing/stock_sites.h"
#include "kavro_run/pick.h"
#include "kavro_test/paths.h"
#include "support/assistant_app.h"

namespace chat_pick_run_tests {

namespace fs = std::filesystem;
namespace bj = boost::json;
namespace pc = kavro_editor::chat::pick_card;
namespace vr = kavro_editor::chat::video_run;
using kavro_editor::ui::a11y::Role;
using kavro_net::keys::KeyField;

// A vocabulary just big enough to tokenize. Spaces become U+2581 and the single merge joins "a"
// and "b", so "ab a" gives the ids 10, 4, 5. With byte fallback off, any other character becomes
// the unknown token, id 3, so most of a real search text is unknown tokens.
constexpr std::string_view TOKENIZER = R"({
  "normalizer": {"type": "Replace", "pattern": {"String": " "}, "content": "\u2581"},
  "model": {"type": "BPE", "byte_fallback": false, "unk_token": "<unk>",
    "vocab": {"<unk>": 3, "\u2581": 4, "a": 5, "b": 6, "ab": 10}, "merges": ["a b"]}
})";

constexpr std::string_view SCRIPT =
    "The ocean covers most of our planet and holds most of its life. Whales sing across thousands of miles of "
    "water. Coral reefs are home to a quarter of all sea life. Storms begin as warm air rising over the waves. "
    "Fishermen have read the tides for centuries. Tonight the sea is calm again, and the boats come home.";

// A model file that can't be read gives an empty string here, so the failure shows only later,
// when the picture check needs the network.
std::string model_bytes(std::string_view name) {
    return kavro_core::fsx::read_file(fs::path(kavro_test::paths::SPEECH_MODELS) / (std::string(name) + ".onnx"))
        .value_or("");
}

// One opaque colour over 48 by 27 pixels, four bytes each: 48 × 27 × 4 = 5184 bytes before
// encoding. A failed encoding gives an empty string.
std::string png_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    kavro_media::picture::Picture p;
    p.width = 48;
    p.height = 27;
    p.rgba.resize(std::size_t{p.width} * p.height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = 255;
    }
    const auto png = kavro_media::picture::png(p);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

// Replaces a file that is already there. Binary mode keeps picture and model bytes unchanged, and
// the temporary stream closes at the end of its statement, so the file can be read as soon as this
// returns.
void put(const fs::path& file, std::string_view body) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << body;
}

struct PickRun : support::AssistantApp {
    PickRun() : AssistantApp("kavro-pick-run", 1400, 900) {}

    // The base class is constructed before this member, so its `data` folder can be used here.
    fs::path media = data / "media";
    // Optional, so that the sites start only once their pictures are written and can be ended at a
    // chosen point of the teardown.
    std::optional<kavro_net::testing::StockSites> sites;

    void SetUp() override {
        AssistantApp::SetUp();
        for (int i = 1; i <= 3; ++i) {
            // Dark pictures: the stand-in vision network's vector points away from every text's, so none fits.
            put(media / fmt::format("photo-{}.jpg", i), png_of(static_cast<std::uint8_t>(8 * i), 12, 20));
            put(media / fmt::format("cover-{}.jpg", i), png_of(20, static_cast<std::uint8_t>(8 * i), 9));
        }
        sites.emplace(3, media);
        // The speech routes join the stock sites' server, so one base address answers for every
        // service.
        kavro_net::testing::serve_speech(sites->server(), sites->base());
        // The picture plan: a topic and no items, so every line takes the plan's fallback searches.
        sites->server().route_under("POST", "/v1beta/models/", [](const kavro_net::testing::Asked&) {
            kavro_net::testing::Answer a;
            a.content_type = "application/json";
            // The plan is JSON inside a JSON string, as Gemini returns text, so its own quotes
            // stay escaped: the reply is parsed once, then its text again.
            a.body = R"({"candidates":[{"content":{"parts":[{"text":)"
                     R"("{\"topic\":{\"subject\":\"the sea\",\"searches\":[\"ocean waves\",\"whale\"]},)"
                     R"(\"items\":[]}"}]}}]})";
            return a;
        });
        // The addresses are set before the test calls start(), so the app never runs without them.
        for (const char* name : {"PEXELS", "PIXABAY", "ELEVENLABS"})
            ::setenv((std::string("KAVRO_") + name + "_API").c_str(), sites->base().c_str(), 1);
        ::setenv("KAVRO_GEMINI_API", (sites->base() + "/v1beta/models").c_str(), 1);
        ::setenv("KAVRO_CA_FILE", sites->ca_file().c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a variable left here would send a later
        // test to a server that is gone.
        for (const char* name :
             {"KAVRO_PEXELS_API", "KAVRO_PIXABAY_API", "KAVRO_ELEVENLABS_API", "KAVRO_GEMINI_API", "KAVRO_CA_FILE"})
            ::unsetenv(name);
        AssistantApp::TearDown();
        // The sites go last, so their addresses still answer while the base class takes the app
        // down.
        sites.reset();
    }

    /// The stand-in networks, placed by hand in the folder their model set names; the set has their own sizes and,
    /// like the build's set, no checksums.
    std::vector<kavro_net::models::SpeechModel> stand_in_model() {
        const fs::path folder = data / "d" / "models" / "siglip-stand-in";
        // Writes the file and describes it from the same bytes, so the size in the model set
        // always matches the file on disk.
        const auto placed = [&](std::string name, const std::string& body) {
            put(folder / name, body);
            return kavro_net::models::SpeechModel{"Picture check", name, "", "", "siglip-stand-in", body.size()};
        };
        return {placed("tokenizer.json", std::string(TOKENIZER)),
                placed("text_model_quantized.onnx", model_bytes("siglip_text_ids")),
                placed("vision_model_fp16.onnx", model_bytes("siglip_vision_mean"))};
    }

    /// Draws frames while the run works and has not asked; whether it asked.
    bool frames_until_card() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Ends on a card, on a run that stopped without asking, or after 120 seconds; the last two
        // both return false. The steady clock keeps the limit right if the system time changes.
        while (app->chat->video.working && !app->chat->video.card && std::chrono::steady_clock::now() < until) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        frames(12);  // the card eases to its height
        return app->chat->video.card.has_value();
    }
    // Also returns when the time runs out, so the caller must still check that the run has
    // stopped.
    void frames_until_idle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (app->chat->video.working && std::chrono::steady_clock::now() < until) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        frames(2);
    }
};

TEST_F(PickRun, TheRunsPictureCheckGradesTheFoundPicturesAndThePickCardsChoiceLandsInTheProject) {
    start();
    auto& keys = *app->network().keys;
    for (const KeyField f : {KeyField::PexelsApiKey, KeyField::GeminiApiKey, KeyField::ElevenLabsApiKey})
        ASSERT_TRUE(keys.save(f, "stand-in-key"));
    // Starts from the defaults and changes only the service, the name and the voice id, so the
    // other settings stay valid.
    auto voice = kavro_editor::prefs::AiVoice::defaults();
    voice.service = "elevenlabs";
    voice.name = "Ada";
    voice.eleven.as_object()["voiceId"] = "el-1";
    kavro_editor::prefs::set_ai_voice(app->prefs(), voice);
    app->chat->provider = kavro_editor::chat::agent_run::Provider::GeminiKey;
    // Set before the script is sent, so the run finds these networks when it reaches its picture
    // check.
    app->chat->picture_model = stand_in_model();
    frames(2);

    click("Message Kavro AI", Role::TextField);
    window.type_text(*drive, SCRIPT);
    frames(1);
    click("Send prompt", Role::Button);
    ASSERT_TRUE(app->chat->open) << "the script opened a chat";
    const std::string chat = *app->chat->open;
    // The answer is queued directly instead of clicked, and the frames after it let the app take
    // it before the voice is allowed.
    app->chat->video.answers.emplace_back(chat + "-q2", std::array<std::size_t, 6>{2, 0, 3, 0, 0, 1});
    frames(2);
    app->chat->video.presses.emplace_back(chat, vr::Press::Allow);
    frames(2);
    // Checked first because frames_until_card() leaves its loop at once when nothing is working.
    ASSERT_TRUE(app->chat->video.working) << "the voice allowed, the run works";

    ASSERT_TRUE(frames_until_card()) << "the picture check left parts to the owner: "
                                     << (app->chat->held ? bj::serialize(app->chat->held->doc) : "");
    // A reference into the optional card: it and `first` are valid only until the card is
    // answered.
    const auto& card = *app->chat->video.card;
    ASSERT_FALSE(card.asks.empty());
    EXPECT_NE(node("Choose pictures"), nullptr);
    EXPECT_NE(node(pc::subtitle(card.asks.size())), nullptr);
    const auto& first = card.asks.front();
    ASSERT_FALSE(first.choices.empty()) << "the found pictures are offered";
    for (const auto& c : first.choices)
        EXPECT_TRUE(kavro_run::pick::sim_of(c).has_value()) << c.id << " was graded by the check";
    // Copied, because the id is compared long after the card that holds it has gone.
    const std::string picked = first.choices.front().id;
    // The label counts from one, so this is the first choice of the first ask, the one just
    // copied.
    click("Part 1 \u00b7 picture 1", Role::Button);
    frames(12);
    click("Use my picks", Role::Button);
    EXPECT_FALSE(app->chat->video.card) << "the card goes once it has answered";

    frames_until_idle();
    ASSERT_FALSE(app->chat->video.working);
    ASSERT_TRUE(app->chat->held);
    const auto& doc = app->chat->held->doc.as_object();
    const auto* project = doc.if_contains("projectId");
    ASSERT_TRUE(project && project->is_string()) << bj::serialize(doc);
    // Read from disk, not from the app's memory, so the pick is known to have been saved.
    const auto stored = kavro_core::fsx::read_file(data / "p" / std::string(project->get_string()) / "project.json");
    ASSERT_TRUE(stored);
    // This finds the id anywhere in the project; the shot check below proves that it sits in the
    // right place.
    EXPECT_NE(stored->find(picked), std::string::npos) << "the picked picture is in the project";
    // The first part's shot is the owner's pick.
    const bj::object* video = nullptr;
    // There is no break, so the last video event counts. The pointer leads into the held chat, so
    // no frame may be drawn while it is in use.
    for (const auto& e : doc.at("events").as_array())
        if (e.as_object().at("type") == "video") video = &e.as_object();
    ASSERT_NE(video, nullptr) << "the run ended with its video";
    bool shown = false;
    for (const auto& shot : video->at("shots").as_array())
        if (shot.at("line") == 0 && shot.at("part") == 0) shown = shot.at("id") == bj::value(picked);
    EXPECT_TRUE(shown) << bj::serialize(video->at("shots"));
    const auto records = kavro_core::fsx::read_file(data / "d" / "learning" / "picks.jsonl");
    ASSERT_TRUE(records);
    // Matches the record's text exactly, so the two keys must stay next to each other, in this
    // order and without spaces.
    EXPECT_NE(records->find("\"answer\":\"picked\",\"picked\":\"" + picked + "\""), std::string::npos);
}

}  // namespace chat_pick_run_tests
