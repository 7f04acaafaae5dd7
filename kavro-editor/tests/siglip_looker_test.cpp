// The video run's picture check on this computer, against a loopback TLS server standing in for the model hub and
// the stock sites' media hosts: the model's download with its progress, a stop and a model that cannot start, then
// looks at served pictures with the stand-in networks the speech tests build.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "kavro_core/fsx.h"
#include "kavro_editor/chat/run_deps.h"
#include "kavro_editor/chat/siglip_looker.h"
#include "kavro_media/picture.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/paths.h"

namespace siglip_looker_tests {

namespace fs = std::filesystem;
namespace bj = boost::json;
namespace sl = kavro_editor::chat::siglip_looker;
namespace models = kavro_net::models;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::ServerOptions;
using kavro_net::testing::TestServer;

constexpr std::string_view TOKENIZER = R"({
  "normalizer": {"type": "Replace", "pattern": {"String": " "}, "content": "\u2581"},
  "model": {"type": "BPE", "byte_fallback": false, "unk_token": "<unk>",
    "vocab": {"<unk>": 3, "\u2581": 4, "a": 5, "b": 6, "ab": 10}, "merges": ["a b"]}
})";

// EVP_Digest sets n to the digest's length, 32 bytes for SHA-256, so the result has 64 lower-case
// digits. The 02 in the format keeps leading zeros: the byte 10 gives "0a", not "a".
std::string sha256_hex(std::string_view bytes) {
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), sum, &n, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += fmt::format("{:02x}", sum[i]);
    return out;
}

// Takes the name without its extension. A file that can't be read gives an empty string.
std::string model_bytes(std::string_view name) {
    return kavro_core::fsx::read_file(fs::path(kavro_test::paths::SPEECH_MODELS) / (std::string(name) + ".onnx"))
        .value_or("");
}

// The resize fills the pixels with zeros, so setting bytes 1 and 3 of every four gives opaque pure
// green. A 40 by 30 picture has 4800 bytes before encoding; a failed encoding gives an empty
// string.
std::string green_png(std::uint32_t w, std::uint32_t h) {
    kavro_media::picture::Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i + 1] = 255;
        p.rgba[i + 3] = 255;
    }
    const auto png = kavro_media::picture::png(p);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

// The server, the data folder, the HTTP client and the stop flag that the tests' lookers share.
// The constructor registers the routes; file() and source() describe the same bodies with matching
// checksums and sizes, so a download from these routes passes its checks unless a test alters the
// description.
struct LookerServer : ::testing::Test {
    TestServer server{ServerOptions{.scheme = Scheme::Https}};
    kavro_os::folders::TempFolder data{"siglip-looker"};
    std::shared_ptr<kavro_net::http::Http> http;
    // Lookers get this same flag, so a test stops or releases them by storing to it.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Counts requests to the routes made by serve() in the constructor; a route a test adds itself
    // is not counted. It is atomic because the handlers may run on another thread than the test
    // that reads it.
    std::atomic<int> asked{0};
    std::string tokenizer{TOKENIZER};

    LookerServer() {
        kavro_net::http::HttpOptions options;
        // The client has to be given the test server's own certificate authority, or its HTTPS
        // requests would be refused.
        options.ca_file = server.ca_file();
        options.timeout = std::chrono::seconds(30);
        http = std::make_shared<kavro_net::http::HttpClient>(options);
        const auto serve = [this](std::string path, std::string body) {
            // The body is moved into the handler, which must own it: most bodies are temporaries
            // that are gone when the constructor ends.
            server.route("GET", path, [this, body = std::move(body)](const Asked&) {
                ++asked;
                return Answer{.body = body};
            });
        };
        serve("/m/tokenizer.json", tokenizer);
        serve("/m/text_model_quantized.onnx", model_bytes("siglip_text_ids"));
        serve("/m/vision_model_fp16.onnx", model_bytes("siglip_vision_mean"));
        serve("/media/green.png", green_png(40, 30));
        // Served like a real picture, so the fetch succeeds and the failure comes from decoding.
        serve("/media/bad.jpg", "not a picture");
    }
    // The checksum and size come from the body passed in, so it must be the body the route serves.
    // The path is at plus name: "/odd/" and "tokenizer.json" give /odd/tokenizer.json.
    models::SpeechModel file(std::string name, const std::string& body, const std::string& at = "/m/") const {
        return models::SpeechModel{"Picture check", name,       sha256_hex(body), server.url_as("localhost", at + name),
                                   "siglip-test",   body.size()};
    }
    // Only the tokenizer's body and path vary; the two networks keep the default /m/ path. The hub
    // names localhost, the host that file() puts in the addresses.
    sl::ModelSource source(std::string tokenizer_body, const std::string& at) const {
        sl::ModelSource s;
        s.files = {file("tokenizer.json", tokenizer_body, at),
                   file("text_model_quantized.onnx", model_bytes("siglip_text_ids")),
                   file("vision_model_fp16.onnx", model_bytes("siglip_vision_mean"))};
        s.options = models::DownloadOptions{http, models::Hub{"localhost", "short.localhost"}};
        return s;
    }
    sl::SiglipLooker looker(std::string tokenizer_body, const std::string& at = "/m/") {
        return sl::SiglipLooker(data.path(), kavro_editor::chat::run_keep::KeepDeps{http, {"127.0.0.1"}}, stop,
                                source(std::move(tokenizer_body), at));
    }
    // The keys must make a visual that read_visual accepts, since its result is dereferenced
    // directly. They are taken by value, so id and kind can be added here.
    kavro_run::check::Visual visual(std::string kind, bj::object keys) const {
        keys["id"] = "v";
        keys["kind"] = kind;
        return *kavro_core::model::read_visual(std::move(keys));
    }
};

TEST_F(LookerServer, DownloadsTheModelWithProgressThenLooksAtServedPictures) {
    // The older model's folder has to exist beforehand, or the check below that it is gone would
    // prove nothing.
    fs::create_directories(data.path() / "models" / "siglip-base-patch16-224-q8");
    auto l = looker(tokenizer);
    // The model name in the rules shows whether a model is loaded: "siglip" until ready succeeds,
    // "siglip2" afterwards. The other tests use it the same way.
    EXPECT_EQ(l.rules().model, "siglip") << "before the model is loaded";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    // An empty result means ready succeeded; otherwise it holds the sentence to show.
    ASSERT_EQ(l.ready([&](std::uint64_t done, std::uint64_t total) { seen.emplace_back(done, total); }), std::nullopt);
    // Progress runs over the three files together. Counted file by file, done would drop at the
    // start of the next file and the loop below would fail.
    const std::uint64_t total =
        tokenizer.size() + model_bytes("siglip_text_ids").size() + model_bytes("siglip_vision_mean").size();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::pair(total, total));
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first) << "progress only grows";
    EXPECT_TRUE(fs::exists(data.path() / "models" / "siglip-test" / "vision_model_fp16.onnx"));
    EXPECT_FALSE(fs::exists(data.path() / "models" / "siglip-base-patch16-224-q8")) << "the older model is removed";
    EXPECT_EQ(l.rules().model, "siglip2");
    // A second ready asks nothing.
    const int before = asked.load();
    EXPECT_EQ(l.ready({}), std::nullopt);
    EXPECT_EQ(asked.load(), before);

    // A picture (any size, squeezed to the square) scores against the text; a clip's first frame is the one looked at.
    const std::string green = server.url("/media/green.png");
    // The thumbnail's address leads nowhere, so a score shows that checkImageUrl was the one
    // fetched.
    const auto pic = l.look("ab", visual("image", {{"checkImageUrl", green}, {"thumbnailUrl", "https://x/none.jpg"}}));
    ASSERT_TRUE(pic);
    EXPECT_NE(pic->sim, 0.0f);
    EXPECT_FALSE(pic->junk_kind.empty());
    const auto clip = l.look("ab", visual("video", {{"previewFrames", bj::array{green}}, {"thumbnailUrl", "x"}}));
    ASSERT_TRUE(clip);
    // The clip's first frame is the same green picture, so the two scores must be exactly equal.
    EXPECT_EQ(clip->sim, pic->sim);
    // Nothing to be had: no score, and a host the project may not keep is never asked.
    const int asked_before = asked.load();
    EXPECT_FALSE(l.look("ab", visual("image", {{"imageUrl", "https://192.168.1.4/a.jpg"}})));
    EXPECT_FALSE(l.look("ab", visual("image", {{"imageUrl", server.url("/media/bad.jpg")}})));
    EXPECT_FALSE(l.look("ab", visual("video", {{"imageUrl", green}})));
    // The one request is for bad.jpg, which arrives but doesn't decode. The video has only an
    // imageUrl, which is not used for videos, so the green picture is not fetched.
    EXPECT_EQ(asked.load(), asked_before + 1);
}

TEST_F(LookerServer, AStopOrAModelThatCannotStartSaysWhy) {
    {
        stop->store(true);
        auto l = looker(tokenizer);
        EXPECT_EQ(l.ready({}), "The picture check couldn't be downloaded: it was stopped.");
        EXPECT_FALSE(l.look("ab", visual("image", {{"imageUrl", server.url("/media/green.png")}})))
            << "no model, no score";
        // The flag is shared, so it must be lowered before the next block or that download would
        // be stopped too.
        stop->store(false);
    }
    {
        // The tokenizer served (and checked) is one the reader cannot follow.
        const std::string odd = R"({"model": {"type": "Unigram"}})";
        server.route("GET", "/odd/tokenizer.json", [odd](const Asked&) { return Answer{.body = odd}; });
        // The checksum is computed from the odd body, so the download passes and the failure comes
        // from reading the tokenizer. Hence "couldn't start" below, not "couldn't be downloaded".
        auto l = looker(odd, "/odd/");
        const auto said = l.ready({});
        ASSERT_TRUE(said);
        EXPECT_TRUE(said->starts_with("The picture check couldn't start: tokenizer.json: ")) << *said;
        EXPECT_EQ(l.rules().model, "siglip");
    }
}

TEST_F(LookerServer, FilesPlacedByHandAreCheckedThenUsedWhenTheBuildHasNoChecksums) {
    // The build's table: no checksum, no address; the owner put the files in the folder the sentence names.
    sl::ModelSource s = source(tokenizer, "/m/");
    // The sizes stay in the table, so a placed file can still be compared by length.
    for (auto& f : s.files) {
        f.sha256.clear();
        f.url.clear();
    }
    const fs::path folder = data.path() / "models" / "siglip-test";
    {
        // Built directly because looker() would fill in the checksums and addresses again.
        auto l = sl::SiglipLooker(data.path(), kavro_editor::chat::run_keep::KeepDeps{http, {"127.0.0.1"}}, stop, s);
        std::string where = models::place_by_hand(data.path(), s.files);
        where[0] = 't';
        EXPECT_EQ(l.ready({}), "The picture check couldn't be downloaded: " + where)
            << "nothing placed yet: all three files and where they go";
    }
    fs::create_directories(folder);
    const auto place = [&](const std::string& name, const std::string& body) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before ready reads it.
        std::ofstream(folder / name, std::ios::binary) << body;
    };
    place("tokenizer.json", tokenizer);
    place("text_model_quantized.onnx", model_bytes("siglip_text_ids"));
    // A vision file of the right size that is not a model is refused before anything loads it.
    place("vision_model_fp16.onnx", std::string(model_bytes("siglip_vision_mean").size(), '\x07'));
    {
        auto l = sl::SiglipLooker(data.path(), kavro_editor::chat::run_keep::KeepDeps{http, {"127.0.0.1"}}, stop, s);
        EXPECT_EQ(l.ready({}),
                  "The picture check couldn't be downloaded: \u201cvision_model_fp16.onnx\u201d isn't the model file "
                  "this build expects (it is not a whole ONNX model), so it was not used.");
        EXPECT_EQ(l.rules().model, "siglip") << "nothing loaded";
    }
    fs::remove(folder / "vision_model_fp16.onnx");
    place("vision_model_fp16.onnx", model_bytes("siglip_vision_mean"));
    const int before = asked.load();
    auto l = sl::SiglipLooker(data.path(), kavro_editor::chat::run_keep::KeepDeps{http, {"127.0.0.1"}}, stop, s);
    ASSERT_EQ(l.ready({}), std::nullopt);
    EXPECT_EQ(l.rules().model, "siglip2");
    // Checked before the look below, which does fetch a picture from the server.
    EXPECT_EQ(asked.load(), before) << "nothing is fetched";
    for (const auto& f : s.files) EXPECT_TRUE(models::model_path(data.path(), f)) << f.file;
    EXPECT_TRUE(l.look("ab", visual("image", {{"checkImageUrl", server.url("/media/green.png")}})));
}

TEST(AppRunDeps, TheRunsPictureCheckIsTheOneOnThisComputer) {
    kavro_os::folders::TempFolder data("app-run-deps");
    kavro_editor::chat::run_deps::AppDeps app;
    app.voice.voice = kavro_editor::chat::video_run::VoiceChoice::Eleven{};
    app.folder = data.path();
    app.cancel = std::make_shared<std::atomic<bool>>(false);
    const auto deps = kavro_editor::chat::run_deps::app_run_deps(std::move(app));
    auto* looker = deps->looker();
    ASSERT_NE(looker, nullptr);
    EXPECT_EQ(looker->rules().model, "siglip");
    // The model's files are downloaded from the hub, here a closed port on this computer: the download fails in a
    // sentence and the run goes on without the check.
    ::setenv("KAVRO_MODEL_BASE", "https://127.0.0.1:9", 1);
    // The variable is needed only during this call. It is removed before the assertions, so one
    // that returns early can't leave it set for later tests.
    const auto said = looker->ready({});
    ::unsetenv("KAVRO_MODEL_BASE");
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, "The picture check couldn't be downloaded: check the internet connection and try again.")
        << "one sentence";
    EXPECT_EQ(said->find("yourself"), std::string::npos) << "every file has its checksum: none is placed by hand";
    EXPECT_FALSE(deps->choose({}).has_value()) << "the chat around the dependencies asks the owner";
}

// Nothing is fetched, so short strings can stand for addresses. An image prefers checkImageUrl to
// thumbnailUrl, and an empty string counts as absent. A video takes its first preview frame, then
// its thumbnail, and never its imageUrl.
TEST(LookUrl, TheAddressALookScores) {
    const auto v = [](std::string kind, bj::object keys) {
        keys["id"] = "v";
        keys["kind"] = kind;
        return *kavro_core::model::read_visual(std::move(keys));
    };
    EXPECT_EQ(sl::look_url(v("image", {{"thumbnailUrl", "t"}, {"checkImageUrl", "c"}})), "c");
    EXPECT_EQ(sl::look_url(v("image", {{"checkImageUrl", ""}, {"thumbnailUrl", "t"}})), "t");
    EXPECT_EQ(sl::look_url(v("video", {{"previewFrames", bj::array{"f1", "f2"}}, {"thumbnailUrl", "t"}})), "f1");
    EXPECT_EQ(sl::look_url(v("video", {{"previewFrames", bj::array{}}, {"thumbnailUrl", "t"}})), "t");
    EXPECT_EQ(sl::look_url(v("video", {{"imageUrl", "i"}})), std::nullopt);
}

}  // namespace siglip_looker_tests
