// Caption settings held with their word lists in runs: given back and written exactly as stored, compared as JSON
// without reading the runs both sides share, and kept in a project's options in the place of their key.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_runs_maker.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/kept_options.h"
#include "kavro_core/model.h"

namespace {

namespace json = kavro_core::json;
namespace runs = kavro_core::caption_runs;

// `n` stored entries "w0", "w1", … one second each, from `first` on.
std::string entries_text(std::size_t n, std::size_t first = 0) {
    std::string out = "[";
    for (std::size_t k = first; k < first + n; ++k) {
        out += fmt::format(R"({}{{"t":"w{}","s":{},"e":{}.5}})", k == first ? "" : ",", k, k, k);
    }
    return out + "]";
}

json::Value tree_of(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? std::move(*v) : json::Value();
}

std::string settings_text(std::size_t heard, std::size_t edits) {
    return fmt::format(R"({{"on":true,"heard":{{"words":{},"lang":"en"}},"template":"plain","edits":{{"for":"1:x",)"
                       R"("words":{}}},"size":1.5}})",
                       entries_text(heard), entries_text(edits));
}

TEST(CaptionRuns, GiveBackTheSettingsAsStored) {
    const struct Case {
        const char* name;
        std::string settings;
        std::size_t heard;  // entries held in runs (npos: the list stays in the tree)
        std::size_t edits;
    } cases[] = {
        {"no lists", R"({"on":false,"template":"plain"})", std::string::npos, std::string::npos},
        {"empty lists", settings_text(0, 0), 0, 0},
        {"one run and a word", settings_text(1, runs::RUN_LENGTH + 1), 1, runs::RUN_LENGTH + 1},
        {"several runs", settings_text(3 * runs::RUN_LENGTH, 700), 3 * runs::RUN_LENGTH, 700},
        {"lists that are not lists", R"({"on":true,"template":"plain","heard":"x","edits":{"words":{"t":1}}})",
         std::string::npos, std::string::npos},
        {"not an object", "[1,2]", std::string::npos, std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json::Value stored = tree_of(c.settings);
        const runs::Captions held{json::Value(stored)};
        EXPECT_EQ(json::to_text(held.get()), json::to_text(stored));
        EXPECT_EQ(json::to_text(held.whole()), json::to_text(stored));
        for (const auto& [list, want] : {std::pair{held.heard(), c.heard}, std::pair{held.edits(), c.edits}}) {
            if (want == std::string::npos) {
                EXPECT_EQ(list, nullptr);
                continue;
            }
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->size(), want);
            for (const auto& run : list->runs()) EXPECT_LE(run->entries.size(), runs::RUN_LENGTH);
        }
        // The shell holds the lists in runs as empty lists in their places.
        if (c.heard != std::string::npos) {
            EXPECT_EQ(json::to_text(held.shell()), json::to_text(tree_of(settings_text(0, 0))));
        }
    }
}

TEST(CaptionRuns, CompareAsJsonWithoutReadingSharedRuns) {
    const std::string text = settings_text(600, 600);
    const runs::Captions held(tree_of(text));
    const runs::Captions copy = held;
    EXPECT_TRUE(copy.shares(held));
    EXPECT_EQ(copy, held);
    // Equal settings in runs of their own, and in runs cut elsewhere.
    EXPECT_EQ(runs::Captions(tree_of(text)), held);
    std::vector<runs::RunPtr> cut;
    auto list = tree_of(entries_text(600)).get_array();
    for (std::size_t at = 0; at < 600; at += 100) {
        json::Array part(list.begin() + static_cast<std::ptrdiff_t>(at),
                         list.begin() + static_cast<std::ptrdiff_t>(at + 100));
        cut.push_back(std::make_shared<const runs::Run>(std::move(part)));
    }
    EXPECT_EQ(runs::Words(cut), *held.edits());
    // Runs the same object are passed over, a different entry after them is found.
    std::vector<runs::RunPtr> changed = held.edits()->runs();
    auto last = changed.back()->entries;
    last.back().as_object()["e"] = 1000;
    changed.back() = std::make_shared<const runs::Run>(std::move(last));
    EXPECT_FALSE(runs::Words(changed) == *held.edits());
    EXPECT_FALSE(runs::Captions(tree_of(settings_text(600, 599))) == held);
    // 2 and 2.0 differ, as in the tree.
    EXPECT_FALSE(runs::Captions(tree_of(R"({"heard":{"words":[{"t":"a","s":2,"e":3}]}})")) ==
                 runs::Captions(tree_of(R"({"heard":{"words":[{"t":"a","s":2.0,"e":3}]}})")));
    // Settings that hold an empty list in the tree equal the same held in runs, in any key order.
    const runs::Captions parts(tree_of(R"({"template":"plain","heard":{"words":[]}})"), nullptr, nullptr);
    EXPECT_EQ(parts, runs::Captions(tree_of(R"({"heard":{"words":[]},"template":"plain"})")));
}

// Runs made entry by entry are cut as a stored list is and hold the same entries and facts; each run's entries
// live in memory of its own, and copies of them taken after the run is made (on other threads too) outlive it.
TEST(CaptionRuns, MadeEntryByEntryAsAStoredListIsCut) {
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, runs::RUN_LENGTH, runs::RUN_LENGTH + 1, std::size_t{700}}) {
        SCOPED_TRACE(n);
        const json::Value stored = tree_of(entries_text(n));
        const runs::Words cut(json::Array(stored.get_array()));
        // A long text does not fit in the entry itself and takes memory of the run's.
        const std::string long_text(300, 'a');
        runs::RunsMaker maker(n);
        for (std::size_t k = 0; k < n; ++k) {
            kavro_core::caption_words::StoredWord w;
            const std::string text = fmt::format("w{}", k);
            w.text = text;
            w.start = static_cast<double>(k);
            w.end = static_cast<double>(k) + 0.5;
            maker.add(kavro_core::caption_words::entry_of(w, maker.storage()), runs::facts_of(w));
        }
        auto made = std::make_shared<const runs::Words>(maker.take());
        EXPECT_TRUE(*made == cut);
        ASSERT_EQ(made->runs().size(), cut.runs().size());
        for (std::size_t r = 0; r < cut.runs().size(); ++r) {
            EXPECT_EQ(made->runs()[r]->entries.size(), cut.runs()[r]->entries.size());
            EXPECT_EQ(made->runs()[r]->edit_usable, cut.runs()[r]->edit_usable);
            EXPECT_EQ(made->runs()[r]->edit_latest, cut.runs()[r]->edit_latest);
            EXPECT_EQ(made->runs()[r]->heard_latest, cut.runs()[r]->heard_latest);
        }
        if (n == 0) {
            continue;
        }
        // Copies made in the entries' own storage (a value's copy takes its storage), here and on two threads at
        // once, then changed and the runs freed.
        std::vector<std::optional<json::Value>> copies(3);
        copies[0].emplace(made->runs().back()->entries.back());
        std::thread a([&] { copies[1].emplace(made->runs().front()->entries.front()); });
        std::thread b([&] { copies[2].emplace(made->runs().back()->entries.back()); });
        a.join();
        b.join();
        for (auto& c : copies) {
            c->get_object()["t"] = long_text;
        }
        made.reset();
        EXPECT_EQ(json::to_text(*copies[0]), json::to_text(*copies[2]));
        EXPECT_EQ(copies[1]->get_object()["s"], json::Value(0));
        EXPECT_EQ(std::string_view(copies[1]->get_object()["t"].get_string()), long_text);
    }
}

TEST(KeptOptions, HoldTheCaptionsInRunsInTheirKeysPlace) {
    kavro_core::model::Options stored;
    const json::Value captions = tree_of(settings_text(300, 300));
    stored.extra = json::Object{{"before", 1}, {"captions", captions}, {"after", 2}};
    const std::string written = json::to_text(json::Value(kavro_core::model::write_options(stored)));

    // Put back as an edit installs them: held in runs, written as before, copied without copying a word.
    kavro_core::model::Options options = stored;
    (void)kavro_core::kept_options::put_values(options, kavro_core::kept_options::values_of(stored));
    const runs::Captions* held = kavro_core::model::held_captions(options);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(json::to_text(json::Value(kavro_core::model::write_options(options))), written);
    EXPECT_EQ(json::to_text(*kavro_core::caption_tracks::main_settings(options)), json::to_text(captions));
    EXPECT_EQ(json::to_text(*kavro_core::caption_tracks::main_shell(options)),
              json::to_text(tree_of(settings_text(0, 0))));
    const auto values = kavro_core::kept_options::values_of(options);
    ASSERT_TRUE(values.captions);
    EXPECT_TRUE(values.captions->shares(*held));

    // A tree written into the key outside an edit is what the options hold from then on.
    kavro_core::model::Options written_over = options;
    written_over.extra["captions"] = json::Object{{"on", false}};
    EXPECT_EQ(kavro_core::model::held_captions(written_over), nullptr);
    EXPECT_EQ(json::to_text(*kavro_core::caption_tracks::main_settings(written_over)), R"({"on":false})");

    // No captions: the key goes.
    kavro_core::kept_options::Values none = values;
    none.captions.reset();
    (void)kavro_core::kept_options::put_values(options, std::move(none));
    EXPECT_EQ(kavro_core::caption_tracks::main_settings(options), nullptr);
    EXPECT_FALSE(options.extra.contains("captions"));
}

}  // namespace
