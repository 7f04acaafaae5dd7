#include "kavro_speech/runtime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "kavro_os/temp_folder.h"
#include "kavro_speech/isolate.h"
#include "kavro_speech/transcribe.h"
#include "support.h"

namespace kavro_speech {
namespace {

TEST(Runtime, ThreadCountsFollowTheCoresWithinEachRunnersBounds) {
    struct Case {
        std::optional<unsigned> cores;
        int up_to_8;
        int matting;
    };
    const std::array<Case, 6> cases{{
        {std::nullopt, 4, 1},  // unknown count
        {0u, 4, 1},            // a report of 0 counts as unknown
        {1u, 1, 1},
        {2u, 2, 1},
        {7u, 7, 6},
        {32u, 8, 6},
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(threads_up_to(c.cores), c.up_to_8) << c.cores.value_or(99);
        EXPECT_EQ(matting_threads(c.cores), c.matting) << c.cores.value_or(99);
    }
}

TEST(Runtime, SessionsOpenedAtOnceOnManyThreadsShareOneEnvironment) {
    std::vector<std::thread> threads;
    std::array<bool, 6> opened{};
    for (std::size_t i = 0; i < opened.size(); ++i) {
        threads.emplace_back([&, i] {
            opened[i] =
                Model::from_file(testing::test_model("upscale_nearest"), {1, DevicePolicy::PreferCpu}).has_value();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const bool ok : opened) {
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(runtime_ready());
}

TEST(Runtime, WhatIsNotAModelGivesTheRuntimesTextAndNeverEndsTheProgram) {
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'};
    const auto from_bytes = Model::from_bytes(junk, {});
    ASSERT_FALSE(from_bytes);
    EXPECT_FALSE(from_bytes.error().message.empty());

    const auto missing = Model::from_file("/nonexistent/kavro/model.onnx", {});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.empty());
}

// Every reader of a model file, on a FIFO (which a plain open waits on until something writes to it) and on a
// file larger than it reads: each says so in a sentence, at once, without reading the file.
TEST(ModelFiles, FifosAndFilesTooLargeAreRefusedWithoutWaiting) {
    const kavro_os::folders::TempFolder folder("kavro-model-files");
    const std::atomic<bool> stop{false};
    const std::vector<float> sound(SPEECH_RATE, 0.0F);
    using Load = std::function<std::string(const std::filesystem::path&)>;
    struct Reader {
        std::string_view name;
        Load load;                // the error sentence, empty when the file loaded
        std::uint64_t too_large;  // a size past the reader's limit
    };
    const std::array<Reader, 3> readers{{
        {"network",
         [](const auto& p) {
             auto m = Model::from_file(p, {1, DevicePolicy::PreferCpu});
             return m ? std::string() : m.error().message;
         },
         MAX_MODEL_BYTES + 1},
        {"voice isolation",
         [](const auto& p) {
             auto m = isolate::Isolator::load(p);
             return m ? std::string() : m.error().message;
         },
         MAX_MODEL_BYTES + 1},
        {"speech",
         [&](const auto& p) {
             auto h = transcribe_on(p, sound, "en", {}, stop);
             return h ? std::string() : h.error().message;
         },
         (std::uint64_t{4} << 30) + 1},
    }};
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const auto fifo = folder.path() / (std::string(r.name) + ".fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto said = std::async(std::launch::async, r.load, fifo);
        if (said.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting on the FIFO";
            // A writer lets the waiting open through; its end of the FIFO closed, the reader sees an empty file.
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
        }
        EXPECT_NE(said.get().find("isn't a regular file"), std::string::npos);
        // A sparse file: as large as that, on no disk space.
        const auto large = folder.path() / (std::string(r.name) + ".large");
        std::ofstream(large).put('\0');
        std::filesystem::resize_file(large, r.too_large);
        const std::string big = r.load(large);
        EXPECT_NE(big.find("larger than"), std::string::npos) << big;
    }
}

TEST(Runtime, RunsReadTheNamedOutputAndRefuseWrongNamesAndShapes) {
    auto model = Model::from_file(testing::test_model("upscale_nearest"), {2, DevicePolicy::MaxEfficiency});
    ASSERT_TRUE(model) << model.error();
    std::vector<float> input(3 * 128 * 128, 0.25f);
    auto out = model->run({"image", {1, 3, 128, 128}, input}, "upscaled_image");
    ASSERT_TRUE(out) << out.error();
    ASSERT_EQ(out->size(), 3u * 512 * 512);
    EXPECT_FLOAT_EQ((*out)[12345], 0.25f);

    EXPECT_FALSE(model->run({"image", {1, 3, 128, 128}, input}, "no_such_output"));
    EXPECT_FALSE(model->run({"no_such_input", {1, 3, 128, 128}, input}, "upscaled_image"));
    std::vector<float> small(3 * 64 * 64, 0.0f);
    EXPECT_FALSE(model->run({"image", {1, 3, 64, 64}, small}, "upscaled_image"));
}

}  // namespace
}  // namespace kavro_speech
