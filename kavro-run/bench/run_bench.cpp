// The run's own work for a six-line script: the script prepared, the keyword plan read, the footage searched, the
// pictures judged and the timeline planned, with every service answering at once from memory (so nothing is waited
// for). Goal: under 2 s for the whole run.
#include <benchmark/benchmark.h>
#include <kavro_run/phrases.h>
#include <kavro_run/run.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

namespace {

namespace rn = kavro_run::run;
namespace se = kavro_run::search;

// Times rn::run from start to finish with in-memory services, once without a picture check and
// once with one. BM_WholeRunSixLines hands run a RunSetup and a MemoryDeps, through which the run
// reaches its keywords, voice, picture sources and looker. MemorySources and MemoryLooker are
// members of MemoryDeps, so the deps must outlive the run. The picture ids made by the one are
// what the other reads to choose a score.
constexpr const char* SCRIPT =
    "The ocean covers most of our planet and holds most of its life. Whales sing across thousands of miles of water.\n"
    "Coral reefs are home to a quarter of all sea life. Storms begin as warm air rising over the waves.\n"
    "Fishermen have read the tides for centuries. Tonight the sea is calm again, and the boats come home.\n"
    "Deep below, in the dark, strange fish carry their own light. Sunlight never reaches the trenches.\n"
    "Every year, millions of turtles return to the beaches where they hatched. Nobody knows how they find them.\n"
    "The sea is changing faster than ever before. What we do next decides what it will become.";

// Builds the picture as JSON and lets read_visual turn it into a Visual. The result is
// dereferenced at once, so the fields here must remain a record that read_visual accepts.
se::Visual picture(const std::string& id, se::Kind kind) {
    boost::json::object o{{"id", id},
                          {"kind", std::string(se::kind_word(kind))},
                          {"pexelsId", 1},
                          {"sourceUrl", "https://www.pexels.com/photo/" + id + "/"},
                          {"thumbnailUrl", "https://images.pexels.com/" + id + ".jpg"},
                          {"imageUrl", "https://images.pexels.com/" + id + "-large.jpg"},
                          {"width", 1920},
                          {"height", 1080},
                          {"creatorName", "Maker"},
                          {"durationSeconds", 9}};
    return *kavro_core::model::read_visual(std::move(o));
}

// Only pexels yields pictures. The other searches succeed with an empty list instead of an error,
// so the run sees sites without hits, not sites that failed.
struct MemorySources final : se::Sources {
    tl::expected<std::vector<se::Visual>, se::SiteErr> pexels(se::Kind kind, const std::string& q, const std::string&,
                                                              const std::string&) override {
        std::vector<se::Visual> out;
        // Each query gives eight pictures numbered 0 to 7, so "whales" gives px-whales-0 to
        // px-whales-7. Asking the same query again gives the same ids.
        for (int i = 0; i < 8; ++i) out.push_back(picture("px-" + q + "-" + std::to_string(i), kind));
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

struct MemoryLooker final : kavro_run::check::Looker {
    // No value means no error, so the check counts as ready at once; the progress callback is not
    // called.
    std::optional<std::string> ready(const std::function<void(std::uint64_t, std::uint64_t)>&) override {
        return std::nullopt;
    }
    std::optional<kavro_run::check::Local> look(const std::string&, const se::Visual& p) override {
        // The text is ignored and the id decides: the first picture of a query, ending in "-0",
        // gets 0.16 and the other seven 0.12, so a query's results are not all tied.
        return kavro_run::check::Local{"text", p.id.ends_with("-0") ? 0.16F : 0.12F, 0.0F};
    }
    // These are the real rules, so a change to their thresholds can change which pictures pass
    // here and with them the cuts counter.
    kavro_run::check::CheckRules rules() override { return kavro_run::check::siglip2_rules(); }
};

struct MemoryDeps final : rn::RunDeps {
    MemorySources stock;
    MemoryLooker looking;
    bool check = false;
    tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string&,
                                                                            const boost::json::value&) override {
        // The plan is an empty JSON object, so no keyword of the run comes from this answer.
        return kavro_run::keywords::Answer{"Memory", boost::json::object{}, {}};
    }
    tl::expected<rn::Voiced, kavro_run::RunError> voice(
        const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase>,
        const std::function<void(std::uint64_t, std::uint64_t)>&) override {
        // Words sit on an even clock: each lasts 0.3 s and starts 0.4 s after the one before.
        // Three words start at 0, 0.4 and 0.8 s, and the voice lasts 1.2 s, which includes the 0.1
        // s pause after the last word.
        rn::Voiced v;
        double t = 0;
        for (const auto& w : kavro_run::phrases::word_texts(script)) {
            v.words.push_back({w, t, t + 0.3});
            t += 0.4;
        }
        v.seconds = t;
        v.voice_parts = 1;
        return v;
    }
    std::string voice_key() override { return "memory"; }
    se::Sources& sources() override { return stock; }
    // A null looker is how the run learns that there is no picture check. Otherwise the pointer is
    // to a member, which the deps keep owning.
    kavro_run::check::Looker* looker() override { return check ? &looking : nullptr; }
    std::optional<std::vector<kavro_run::pick::PickAnswer>> choose(
        const std::vector<kavro_run::pick::PickAsk>&) override {
        // This is no answer at all, which differs from an answer with an empty list of picks.
        return std::nullopt;
    }
};

// Arg 0: without a picture check (more searches instead); 1: with one.
void BM_WholeRunSixLines(benchmark::State& state) {
    MemoryDeps deps;
    deps.check = state.range(0) == 1;
    rn::RunSetup setup;
    setup.script = SCRIPT;
    setup.orientation = "landscape";
    setup.quality = "1080p";
    setup.mix = "mix";
    setup.pexels = true;
    // The seed is fixed so that iterations work on the same input and their times can be compared.
    setup.seed = 7;
    std::atomic<bool> cancel{false};
    std::size_t cuts = 0;
    for (auto _ : state) {
        std::mutex lock;
        rn::RunCache cache;  // nothing reused: every run makes its plan, voice and search
        auto made = rn::run(setup, deps, lock, cache, cancel, [](const rn::RunState&) {});
        // A run that ends in anything but Made counts as 0 cuts, so a fast time with a zero
        // counter is a failed run.
        cuts = std::holds_alternative<rn::Made>(made) ? std::get<rn::Made>(made).built.cuts.size() : 0;
        benchmark::DoNotOptimize(made);
    }
    state.counters["cuts"] = static_cast<double>(cuts);
}
BENCHMARK(BM_WholeRunSixLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
