// The check of a downloaded update against the `sha512sum` tool on the same file, in the same run.
//
// Goal: verifying a 200 MB download's SHA-512 and size together with the manifest's Ed25519 signature runs at no
// less than 90 % of the speed of `sha512sum` on the same file.
#include "kavro_net/update.h"
#include "kavro_os/temp_folder.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace update_bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string base64(std::string_view bytes) {
    // Base64 turns each started group of 3 bytes into 4 characters, so 64 bytes give (64 + 2) / 3
    // * 4 = 88. EVP_EncodeBlock also writes a closing zero after them, which lands on the string's
    // own terminator.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return out;
}

// A key made for the run; its public half in the feed's text form, and a signature of `text`.
struct Signer {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            EVP_PKEY_free};
    std::string public_text() const {
        std::string raw(32, '\0');
        std::size_t n = raw.size();
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &n);
        // The length 12 is given because the prefix ends in a zero byte, at which a plain C string
        // would stop. With the 32 raw key bytes it makes 44, which become 60 characters of base64.
        return base64(std::string("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12) + raw);
    }
    std::string sign(std::string_view text) const {
        std::string sig(64, '\0');
        std::size_t n = sig.size();
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest argument stays null because Ed25519 does its own hashing, and the message
        // then goes in whole through the one-shot EVP_DigestSign, not as a series of updates.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size());
        return base64(sig);
    }
};

void BM_VerifyTwoHundredMegabyteDownload(benchmark::State& state) {
    constexpr std::size_t SIZE = 200u << 20;
    const kavro_os::folders::TempFolder dir("kavro-update-bench");
    const auto file = dir / "Kavro.zip";
    {
        // The inner block closes the stream at its end, so the bytes are flushed before anything
        // reads the file. The fixed seed gives the same 200 blocks of 1 MiB, 209,715,200 bytes, in
        // each run.
        std::vector<char> block(1u << 20);
        std::mt19937_64 random(7);
        std::ofstream out(file, std::ios::binary);
        for (std::size_t done = 0; done < SIZE; done += block.size()) {
            for (auto& c : block) c = static_cast<char>(random());
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const auto digest = kavro_net::update::digest_file(file);
    if (!digest) {
        state.SkipWithError("the file was not read");
        return;
    }
    const Signer signer;
    const std::string manifest =
        "{\"version\":\"9.0.0\",\"files\":[{\"arch\":\"x64\",\"url\":\"Kavro.zip\",\"sha512\":\"" + digest->first +
        "\",\"size\":" + std::to_string(SIZE) + "}]}";
    // The signature covers these exact bytes, so the loop has to pass the same manifest text
    // unchanged.
    const std::string signature = signer.sign(manifest);
    const std::string key = signer.public_text();
    const kavro_net::update::MacFile entry{"x64", "https://updates.example/Kavro.zip", digest->first,
                                           static_cast<double>(SIZE)};
    const std::string tool = "sha512sum '" + file.string() + "' >/dev/null 2>&1";

    double ours_s = 0;
    double tool_s = 0;
    for (auto _ : state) {
        // Alternating, so both read the file from the same cache.
        auto start = Clock::now();
        // The tool's time includes starting the shell and the process.
        if (std::system(tool.c_str()) != 0) {
            state.SkipWithError("sha512sum failed");
            return;
        }
        tool_s += seconds_since(start);
        start = Clock::now();
        const bool signed_ok = kavro_net::update::verify_manifest(manifest, signature, key);
        const bool file_ok = kavro_net::update::check_download(file, entry).has_value();
        // The clock is read before the results are judged, and both checks fall inside the one
        // measured span.
        const double ours = seconds_since(start);
        if (!signed_ok || !file_ok) {
            state.SkipWithError("the check refused the right file");
            return;
        }
        ours_s += ours;
        state.SetIterationTime(ours);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = static_cast<double>(SIZE) / 1e6 / (ours_s / n);
    state.counters["sha512sum_MBps"] = static_cast<double>(SIZE) / 1e6 / (tool_s / n);
    // Both sides read the same bytes equally often, so the ratio of speeds is the inverse ratio of
    // times: 2.25 s for the tool and 2.5 s here give 0.9.
    state.counters["share_of_sha512sum_goal_ge_0.9"] = tool_s / ours_s;
}
// UseManualTime makes the benchmark report what SetIterationTime was given; otherwise the tool's
// run would count in the iteration's time.
BENCHMARK(BM_VerifyTwoHundredMegabyteDownload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace update_bench
