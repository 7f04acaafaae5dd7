// Shared helpers of the validation tests: a small valid project and edits of it by key path.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/validate.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace validate_test {

using namespace kavro_core;
using kavro_test::keys_of;
using kavro_test::parsed;
using validate::Repair;
using Repairs = std::vector<Repair>;

/// A small valid project that validates without any repair: one phrase, one keyword, two words, one cut.
inline json::Value base() {
    return parsed(
        R"({"schemaVersion":3,"id":"p-1","name":"Demo","createdAt":"2026-01-01","updatedAt":"2026-01-02",)"
        R"("script":"Hello world.","options":{"orientation":"portrait","quality":"1080p","mix":"mix",)"
        R"("voice":{"voiceId":"v"},"cutLengthMode":"free"},)"
        R"("phrases":[{"index":0,"text":"Hello world.","wordStart":0,"wordEnd":2,"charStart":0,"charEnd":12}],)"
        R"("keywords":[{"phraseIndex":0,"keyword":"world","query":"globe","fallbackQuery":"earth"}],)"
        R"("words":[{"text":"Hello","start":0,"end":0.5},{"text":"world","start":0.5,"end":1}],)"
        R"("candidatesByPhrase":[[]],"seed":7,)"
        R"("items":[{"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{"id":"v1","kind":"image","pexelsId":1,)"
        R"("sourceUrl":"https://example.com/1.jpg"},"videoOffset":0,"motion":{"zoomFrom":1,"zoomTo":1.1,"panX":0,)"
        R"("panY":0},"keyword":"world"}],"duration":2})");
}

/// One visual record as text.
inline constexpr std::string_view VISUAL = R"({"id":"v2","kind":"video","pexelsId":2,"sourceUrl":"u"})";

/// The document with the value at a dotted key path ("options.frame") set to the JSON text, or removed when the
/// text is empty. Objects on the way are created.
inline json::Value with(json::Value doc, std::string_view path, std::string_view text) {
    json::Value* at = &doc;
    while (true) {
        auto dot = path.find('.');
        std::string_view key = path.substr(0, dot);
        json::Object& o = at->is_object() ? at->get_object() : at->emplace_object();
        if (dot == std::string_view::npos) {
            if (text.empty()) {
                json::remove(o, key);
            } else {
                json::set(o, key, parsed(text));
            }
            return doc;
        }
        at = &o[key];
        path.remove_prefix(dot + 1);
    }
}

/// The value at a dotted key path of an object, or nullptr.
inline const json::Value* at_path(const json::Object& o, std::string_view path) {
    const json::Object* cur = &o;
    while (true) {
        auto dot = path.find('.');
        const json::Value* v = cur->if_contains(path.substr(0, dot));
        if (v == nullptr || dot == std::string_view::npos) return v;
        cur = v->if_object();
        if (cur == nullptr) return nullptr;
        path.remove_prefix(dot + 1);
    }
}

/// The text of the value at a path, or "absent".
inline std::string text_at(const json::Object& o, std::string_view path) {
    const json::Value* v = at_path(o, path);
    return v != nullptr ? json::to_text(*v) : "absent";
}

/// Why validation refuses the document, or "accepted".
inline std::string refusal_of(const json::Value& doc) {
    auto r = validate::validate(doc);
    return r ? std::string("accepted") : r.error().message;
}

/// Validates and expects success.
inline validate::Validated accepted(const json::Value& doc) {
    auto r = validate::validate(doc);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    if (!r) return validate::Validated(json::Object(), {});
    return std::move(*r);
}

}  // namespace validate_test
