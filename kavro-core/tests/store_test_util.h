// Shared helpers of the store tests: valid project documents, a settable clock and a store over a fresh root.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"

#include "support/json_text.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace kavro_core::store {
/// Readable test failures.
inline void PrintTo(const StoreError& e, std::ostream* os) { *os << e.code << ": " << e.message; }
}  // namespace kavro_core::store

namespace store_test {

using namespace kavro_core;

/// 2025-03-04T10:20:30.123Z.
inline utc::Time t0() { return utc::from_unix_ms(1'741'083'630'123); }

/// A clock the test moves by hand.
struct FakeClock {
    std::shared_ptr<utc::Time> now = std::make_shared<utc::Time>(t0());
    [[nodiscard]] utc::Clock fn() const {
        return [now = now] { return *now; };
    }
    void advance_ms(std::int64_t ms) { *now += std::chrono::milliseconds(ms); }
};

/// Options of a project document, set by chained calls: `Doc("abc").own().cuts(3)`.
struct Doc {
    std::string id_ = "p-1";
    std::string name_ = "Demo";
    int cuts_ = 1;
    bool own_ = false;
    std::string updated_at_ = "2026-01-02T00:00:00.000Z";
    std::string thumbnail_ = "https://example.com/1-small.jpg";
    std::string source_ = "stock";
    std::string extra_keys_;  ///< text of further top-level members, each followed by ","

    explicit Doc(std::string id = "p-1") : id_(std::move(id)) {}
    Doc& name(std::string v) {
        name_ = std::move(v);
        return *this;
    }
    Doc& cuts(int v) {
        cuts_ = v;
        return *this;
    }
    Doc& own() {
        own_ = true;
        return *this;
    }
    Doc& updated_at(std::string v) {
        updated_at_ = std::move(v);
        return *this;
    }
    Doc& thumbnail(std::string v, std::string source) {
        thumbnail_ = std::move(v);
        source_ = std::move(source);
        return *this;
    }
    Doc& extra(std::string v) {
        extra_keys_ += v;
        return *this;
    }
};

/// The text of a valid project: one phrase, two words, `cuts` cuts of 2 s.
inline std::string project_text(const Doc& d = Doc()) {
    std::string items;
    for (int i = 0; i < d.cuts_; ++i) {
        if (i > 0) items += ",";
        items += fmt::format(
            R"({{"index":{0},"start":{1},"end":{2},"phraseIndex":0,"visual":{{"id":"v{0}","kind":"image","pexelsId":1,)"
            R"("sourceUrl":"https://example.com/1.jpg","thumbnailUrl":"{3}","source":"{4}"}},"videoOffset":0,)"
            R"("motion":{{"zoomFrom":1,"zoomTo":1.1,"panX":0,"panY":0}},"keyword":"world"}})",
            i, 2 * i, 2 * i + 2, d.thumbnail_, d.source_);
    }
    return fmt::format(
        R"({{"schemaVersion":{0},{1}"id":"{2}","name":"{3}","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"{4}",)"
        R"({5}"script":"Hello world.","options":{{"orientation":"portrait","quality":"1080p","mix":"mix",)"
        R"("voice":{{"voiceId":"v"}},"cutLengthMode":"free"}},)"
        R"("phrases":[{{"index":0,"text":"Hello world.","wordStart":0,"wordEnd":2,"charStart":0,"charEnd":12}}],)"
        R"("keywords":[{{"phraseIndex":0,"keyword":"world","query":"globe","fallbackQuery":"earth"}}],)"
        R"("words":[{{"text":"Hello","start":0,"end":0.5}},{{"text":"world","start":0.5,"end":1}}],)"
        R"("candidatesByPhrase":[[]],"seed":7,"items":[{6}],"duration":{7}}})",
        d.own_ ? 4 : 1, d.own_ ? R"("kind":"own",)" : "", d.id_, d.name_, d.updated_at_, d.extra_keys_, items,
        2 * d.cuts_);
}

inline json::Value project(const Doc& d = Doc()) { return *json::parse(project_text(d)); }

/// The object a project file holds as written.
inline json::Object on_disk(const std::filesystem::path& path) { return kavro_test::object(kavro_test::slurp(path)); }

/// Places a project's file under the root, as another program would.
inline void place(const std::filesystem::path& root, const Doc& d) {
    kavro_test::put(root / d.id_ / "project.json", project_text(d));
}

/// A store over a fresh root with a fake clock.
struct Fixture {
    kavro_test::TempDir dir;
    FakeClock clock;
    std::filesystem::path root = dir / "projects";
    store::Store store{root, clock.fn()};
};

inline std::string names_of(const std::vector<store::Summary>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + s.id;
    return out;
}

}  // namespace store_test
