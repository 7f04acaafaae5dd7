// Non-finite numbers have no JSON form: the writer prints `null` in their place. A document holding one must
// therefore be refused or repaired by validation, never accepted as it is, or a save would write a file that no
// longer validates and the project would fall back to its backup and then drop out of the list.
#include "fixtures.h"
#include "kavro_core/model.h"
#include "store_test_util.h"
#include "support/poison.h"
#include "validate_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kavro_core;

namespace {

const double NAN_ = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// The dotted path of the k-th number, for the failure message.
bool path_of(const json::Value& v, std::size_t& k, std::string& path) {
    auto step = [&](std::string part, const json::Value& child) {
        const std::size_t before = path.size();
        path += path.empty() ? part : "." + part;
        if (path_of(child, k, path)) return true;
        path.resize(before);
        return false;
    };
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.get_array().size(); ++i) {
            if (step(std::to_string(i), v.get_array()[i])) return true;
        }
        return false;
    }
    if (v.is_object()) {
        for (const auto& kv : v.get_object()) {
            if (step(std::string(kv.key()), kv.value())) return true;
        }
        return false;
    }
    return v.is_number() && k-- == 0;
}

bool has_non_finite(const json::Value& v) {
    if (v.is_double()) return !std::isfinite(v.get_double());
    if (v.is_array()) {
        for (const json::Value& e : v.get_array()) {
            if (has_non_finite(e)) return true;
        }
    }
    if (v.is_object()) {
        for (const auto& kv : v.get_object()) {
            if (has_non_finite(kv.value())) return true;
        }
    }
    return false;
}

struct Named {
    const char* name;
    std::string text;
};

// Small valid projects; the generated one holds every kind of record (cuts with transitions and gaps, layers,
// music, words, effects, markers, speed curves).
std::vector<Named> documents() {
    fixtures::LargeSizes small;
    small.cuts = 8;
    small.overlays = 3;
    small.music = 2;
    small.words = 10;
    return {
        {"base", json::to_text(validate_test::base())},
        {"store", store_test::project_text(store_test::Doc().cuts(2))},
        {"own", store_test::project_text(store_test::Doc().own().cuts(2))},
        {"generated", fixtures::large_project_text(small)},
    };
}

}  // namespace

// Every number of several full documents, one at a time, set to NaN, +inf and -inf: validation refuses the
// document, or returns a rebuilt one with no non-finite number left whose written text validates again
// unchanged and without repairs (what a save writes is what the next open reads).
TEST(ValidateNumbers, NonFiniteNumbersAreRefusedOrRepairedEverywhere) {
    std::size_t checked = 0;
    for (const Named& d : documents()) {
        SCOPED_TRACE(d.name);
        auto parsed = json::parse(d.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        ASSERT_TRUE(validate::validate(*parsed).has_value()) << "the fixture itself validates";
        for (std::size_t k = 0;; ++k) {
            json::Value doc = *parsed;
            std::size_t at = k;
            if (!kavro_test::poison(doc, at, NAN_)) break;
            std::string path;
            std::size_t at_path = k;
            path_of(*parsed, at_path, path);
            for (double x : {NAN_, INF, -INF}) {
                SCOPED_TRACE(fmt::format("{} = {}", path, x));
                at = k;
                kavro_test::poison(doc, at, x);
                auto valid = validate::validate(doc);
                ++checked;
                if (!valid) continue;
                ASSERT_FALSE(has_non_finite(json::Value(valid->data())));
                // An accepted document reads as a project: a number made null where the typed read wants one
                // (a visual's id, say) must refuse it, even though the entry's check passed before the nulling.
                auto read = model::read_project(valid->data());
                ASSERT_TRUE(read.has_value()) << read.error().message;
                EXPECT_EQ(*read, valid->project());
                const std::string written = json::to_text(json::Value(valid->data()));
                auto reread = json::parse(written);
                ASSERT_TRUE(reread.has_value());
                auto again = validate::validate(*reread);
                ASSERT_TRUE(again.has_value()) << again.error().message;
                EXPECT_TRUE(again->repairs.empty());
                EXPECT_EQ(json::to_text(json::Value(again->data())), written);
            }
        }
    }
    EXPECT_GT(checked, 500u) << "the documents hold numbers of every kind of record";
}

TEST(ValidateNumbers, NonFiniteSeedIsRefusedAndANonFiniteLengthMended) {
    for (double x : {NAN_, INF, -INF}) {
        SCOPED_TRACE(fmt::format("{}", x));
        json::Value doc = validate_test::base();
        doc.get_object()["seed"] = x;
        auto refused = validate::validate(doc);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "This project file can't be opened: \"seed\" or \"duration\" is invalid.");

        // A length that can't be read is worked out from the cuts.
        doc = validate_test::base();
        doc.get_object()["duration"] = x;
        auto mended = validate::validate(doc);
        ASSERT_TRUE(mended.has_value()) << mended.error().message;
        EXPECT_EQ(json::num_of(mended->data(), "duration"), 2.0);
        EXPECT_FALSE(mended->repairs.empty());
    }
}

// Through the store: a save of a document with a non-finite number either fails with a sentence or writes a
// file that opens again; the project stays listed and never needs its backup.
TEST(StoreNumbers, ASaveWithANonFiniteNumberNeverLosesTheProject) {
    const char* paths[] = {"seed",        "duration",          "items.0.start",           "items.0.motion.zoomTo",
                           "words.0.end", "phrases.0.wordEnd", "items.0.visual.pexelsId", "options.fps"};
    for (const char* path : paths) {
        for (double x : {NAN_, INF, -INF}) {
            SCOPED_TRACE(fmt::format("{} = {}", path, x));
            store_test::Fixture f;
            store_test::place(f.root, store_test::Doc());
            ASSERT_TRUE(f.store.open("p-1").has_value());
            json::Value doc = store_test::project();
            json::Value* at = &doc;
            std::string_view rest = path;
            while (true) {
                const auto dot = rest.find('.');
                const std::string part(rest.substr(0, dot));
                at = at->is_array() ? &at->get_array().at(std::stoul(part)) : &at->get_object()[part];
                if (dot == std::string_view::npos) break;
                rest.remove_prefix(dot + 1);
            }
            *at = x;
            (void)f.store.save("p-1", doc);  // refused or written: either way nothing may be lost
            EXPECT_EQ(store_test::names_of(f.store.list()), "p-1");
            auto opened = f.store.open("p-1");
            ASSERT_TRUE(opened.has_value()) << opened.error().message;
            EXPECT_TRUE(std::find(opened->repairs.begin(), opened->repairs.end(), validate::Repair::BackupRestored) ==
                        opened->repairs.end());
        }
    }
}
