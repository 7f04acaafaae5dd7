// Arbitrary bytes through project validation. A refused document gets one sentence; an accepted one is rebuilt
// into a document that reads as a project and that validates again without any repair and without change, and
// neither it nor the editor's document opened from it holds a time past the latest end a clip may have.
// When the bytes hold an object, its keys are also laid over a valid project, so that the checks after the
// refusals see damaged values too.
#include "support/poison.h"

#include "kavro_core/clip_bounds.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/names.h"
#include "kavro_core/project_file.h"
#include "kavro_core/speed.h"
#include "kavro_core/text.h"
#include "kavro_core/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kavro_core;

constexpr std::string_view BASE =
    R"({"schemaVersion":3,"id":"p-1","name":"Demo","createdAt":"c","updatedAt":"u","script":"Hello world.",)"
    R"("options":{"orientation":"portrait","quality":"1080p","mix":"mix","voice":null,"cutLengthMode":"free"},)"
    R"("phrases":[{"index":0,"text":"Hello world.","wordStart":0,"wordEnd":2,"charStart":0,"charEnd":12}],)"
    R"("keywords":[],"words":[],"candidatesByPhrase":[],"seed":7,)"
    R"("items":[{"index":0,"start":0,"end":2,"phraseIndex":0,"visual":null,"videoOffset":0,)"
    R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],"duration":2})";

bool is_bound(validate::Repair r) { return r == validate::Repair::CaptionWords || r == validate::Repair::CutValues; }

std::optional<double> number_in(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr ? json::as_number(*v) : std::nullopt;
}

// Every caption word of the track's settings lies within [0, `duration`].
bool words_within(const json::Value* settings, double duration) {
    if (settings == nullptr || !settings->is_object()) return true;
    for (std::string_view list : {"heard", "edits"}) {
        const json::Value* holder = settings->get_object().if_contains(list);
        const json::Value* words =
            holder != nullptr && holder->is_object() ? holder->get_object().if_contains("words") : nullptr;
        if (words == nullptr || !words->is_array()) continue;
        for (const json::Value& w : words->get_array()) {
            if (!w.is_object()) continue;
            for (std::string_view key : {"s", "e"}) {
                const auto t = number_in(w.get_object(), key);
                if (t && !(*t >= 0 && *t <= duration + frame_grid::TIME_TOLERANCE)) return false;
            }
        }
    }
    return true;
}

// What a file's document holds once read: every cut's speed within the speed tools' range and its visual's sizes
// within bounds, every caption word within the video.
bool within_bounds(const json::Object& d) {
    const auto duration = number_in(d, "duration");
    if (!duration) return false;
    for (const json::Value& cut : d.at("items").get_array()) {
        const json::Object& c = cut.get_object();
        const auto speed = number_in(c, "speed");
        if (speed && !(*speed >= speed::MIN_SPEED && *speed <= speed::MAX_SPEED)) return false;
        const json::Value* visual = c.if_contains("visual");
        if (visual == nullptr || !visual->is_object()) continue;
        const auto length = number_in(visual->get_object(), "durationSeconds");
        if (length && *length > clip_bounds::MAX_SOURCE_SECONDS) return false;
        for (std::string_view side : {"width", "height"}) {
            const auto x = number_in(visual->get_object(), side);
            if (x && *x > clip_bounds::MAX_SIDE) return false;
        }
    }
    const json::Object& options = d.at("options").get_object();
    if (!words_within(options.if_contains("captions"), *duration)) return false;
    if (const json::Value* languages = options.if_contains("captionLanguages"); languages && languages->is_array()) {
        for (const json::Value& l : languages->get_array()) {
            if (l.is_object() && !words_within(l.get_object().if_contains("captions"), *duration)) return false;
        }
    }
    return true;
}

void check(const json::Value& document, validate::Origin origin) {
    const json::Value before = document;
    auto first = validate::validate(document);
    if (json::to_text(document) != json::to_text(before)) std::abort();  // NaN equals nothing, not even itself
    // A document read from text validates the same without the search for NaN.
    // Read from a file it is bounded besides, and only that differs.
    if (origin == validate::Origin::Text) {
        auto from_text = validate::validate(json::Value(document), origin);
        if (from_text.has_value() != first.has_value()) std::abort();
        if (first) {
            std::vector<validate::Repair> others = from_text->repairs;
            const bool bounded = std::erase_if(others, is_bound) > 0;
            if (others != first->repairs || (!bounded && !(from_text->data() == first->data()))) std::abort();
            if (!within_bounds(from_text->data())) std::abort();
            // Bounded once, a file is bounded for good: read again, it changes no more.
            auto again = validate::validate(json::Value(from_text->data()), origin);
            if (!again || !again->repairs.empty() || !(again->data() == from_text->data())) std::abort();
        }
    }
    // Handed over, the document gives the same result, rebuilt from its own parts.
    json::Value handed = document;
    auto moved = validate::validate(std::move(handed));
    if (moved.has_value() != first.has_value()) std::abort();
    if (first && (moved->repairs != first->repairs || moved->unreadable_cuts != first->unreadable_cuts ||
                  json::to_text(json::Value(moved->data())) != json::to_text(json::Value(first->data())))) {
        std::abort();
    }
    // The project moved out of the document is the one read by copying it.
    if (first && !(moved->take_project() == first->project())) std::abort();
    if (!first && moved.error() != first.error()) std::abort();
    if (!first) {
        if (first.error().message.rfind("This project file can't be opened: ", 0) != 0 ||
            first.error().message.back() != '.') {
            std::abort();
        }
        return;
    }
    const auto& repairs = first->repairs;
    for (std::size_t i = 0; i < repairs.size(); ++i) {
        if (repairs[i] == validate::Repair::BackupRestored) std::abort();
        if (i > 0 && !(repairs[i - 1] < repairs[i])) std::abort();
    }
    // Every mend is told, and cuts left out are named exactly when they are noted.
    if (validate::told(*first).empty() != repairs.empty()) std::abort();
    const bool unreadable =
        std::find(repairs.begin(), repairs.end(), validate::Repair::CutsUnreadable) != repairs.end();
    if (!first->unreadable_cuts.empty() && !unreadable) std::abort();
    if (first->data().begin()->key() != "schemaVersion") std::abort();
    auto project = model::read_project(json::Value(first->data()));
    if (!project || !(*project == first->project())) std::abort();
    // No name it lets through is longer than the name field takes.
    if (text::utf16_length(project->name) > names::MAX_PROJECT_NAME_UNITS) std::abort();
    // No time it lets through lies past the latest end a clip may have, nor any clip the editor keeps on opening it.
    const auto past = [](double t) { return t > model::LATEST_END; };
    if (past(project->duration)) std::abort();
    for (const model::Item& cut : project->items) {
        if (past(cut.start) || past(cut.end)) std::abort();
    }
    const auto doc = editor_doc::EditorDoc::make(*project, {});
    const auto ends_past = [&](const auto& clips) {
        return std::any_of(clips.begin(), clips.end(), [&](const auto& c) { return past(c.start) || past(c.end); });
    };
    if (ends_past(doc.overlays) || ends_past(doc.music) || ends_past(doc.effects)) std::abort();
    for (const auto& m : doc.markers) {
        if (past(m.time)) std::abort();
    }

    auto second = validate::validate(json::Value(first->data()));
    if (!second || !second->repairs.empty() || !(second->data() == first->data())) std::abort();

    // What a save writes opens again: the written text reads back, validates without repairs and is written
    // byte for byte the same.
    const std::string written = json::to_text(json::Value(first->data()));
    auto reread = json::parse(written);
    if (!reread) std::abort();
    auto third = validate::validate(*reread);
    if (!third || !third->repairs.empty() || json::to_text(json::Value(third->data())) != written) std::abort();
}

bool holds_infinity(const json::Value& v) {
    if (v.is_double()) return std::isinf(v.get_double());
    if (const auto* a = v.if_array()) return std::any_of(a->begin(), a->end(), holds_infinity);
    if (const auto* o = v.if_object()) {
        return std::any_of(o->begin(), o->end(), [](const auto& kv) { return holds_infinity(kv.value()); });
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A project file is read as the store reads it: a number too large to hold is JSON all the same, read as null,
    // so it costs only its part and no infinity reaches the document.
    auto v = project_file::parse(text);
    const auto plain = json::parse(text);
    if (plain && !v) {
        if (!v.error().too_large) std::abort();  // a project file's memory bound is tighter than a plain parse's
        return 0;
    }
    if (plain && !(*v == *plain)) std::abort();
    if (!plain && v && !plain.error().huge_number) std::abort();
    if (!v) return 0;
    if (holds_infinity(*v)) std::abort();
    check(*v, validate::Origin::Text);
    if (v->is_object()) {
        json::Value laid = json::parse(BASE).value();
        for (const auto& kv : v->get_object()) json::set(laid.get_object(), kv.key(), kv.value());
        check(laid, validate::Origin::Text);
        // The same document with one of its numbers made NaN or infinite, as an edit in memory could.
        if (size > 0) {
            const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
            std::size_t k = data[0];
            if (kavro_test::poison(laid, k, bad[size % 3])) check(laid, validate::Origin::Memory);
        }
    }
    return 0;
}
