// The project options: refusing tests, repairs and the rebuild from the known keys.
#include "validate/steps.h"

#include "detail/text.h"
#include "detail/whole.h"
#include "kavro_core/frames.h"
#include "kavro_core/text.h"
#include "kavro_core/voices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::validate {

namespace {

using json::Array;
using json::Object;
using json::Value;

// Hook text lengths are counted in UTF-16 code units, so a character outside the basic plane, such
// as most emoji, counts as two.
constexpr std::size_t MAX_HOOK_LINE_UNITS = 400;
constexpr std::size_t MAX_HOOK_CARD_UNITS = 200;
constexpr std::size_t MAX_HOOK_CARDS = 3;

constexpr std::array<std::string_view, 11> BUILT_IN_STYLES = {"map",       "tech",       "money",     "horror",
                                                              "nature",    "archival",   "cinematic", "explainer",
                                                              "truecrime", "motivation", "kids"};

// Takes the pointer that a key lookup returns, so a missing key is just a value that fails. The
// match is exact and case-sensitive.
bool is_one_of(const Value* v, std::initializer_list<std::string_view> texts) {
    if (v == nullptr || !v->is_string()) return false;
    std::string_view s = v->get_string();
    return std::find(texts.begin(), texts.end(), s) != texts.end();
}

// Rounds to the nearest tenth, with halves going up: 1.26 becomes 12.6, then floor(13.1) = 13,
// then 1.3.
double tenth(double v) { return std::floor(v * 10 + 0.5) / 10; }

// Most tenths have no exact binary form, so the distance to the nearest tenth is compared with a
// small tolerance instead of zero. 1.55 lies 0.05 from its nearest tenth and fails; NaN fails too,
// since a comparison with it is false.
bool on_tenth_grid(double v) { return std::abs(tenth(v) - v) <= 0.000001; }

bool is_short_text(const Value& v, std::size_t max_units) {
    return v.is_string() && kavro_core::text::utf16_length(v.get_string()) <= max_units;
}

// The code must be exactly two lowercase ASCII letters: "en" passes, "EN" and "eng" do not. The
// captions need only be an object; what they hold is not looked at here.
bool is_caption_language(const Value& entry) {
    const Object* o = entry.if_object();
    if (o == nullptr) return false;
    auto lang = json::str_of(*o, "lang");
    const Value* captions = o->if_contains("captions");
    return lang && lang->size() == 2 &&
           std::all_of(lang->begin(), lang->end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
           captions != nullptr && captions->is_object();
}

// A value of another type is left out without a repair note, as if the key had been absent.
void copy_if_object_or_array(const Object& from, std::string_view key, Object& out) {
    const Value* v = from.if_contains(key);
    if (v != nullptr && (v->is_object() || v->is_array())) out.emplace(key, *v);
}

// Writes nothing when the style is absent, unknown or lacks its matching record. No repair is
// noted in these cases, since this step has no access to the notes.
void write_style(const Object& options, Object& out) {
    auto style = json::str_of(options, "style");
    if (!style) return;
    // A built-in style is written alone: an "ownStyle" stored beside it is not carried over.
    if (std::find(BUILT_IN_STYLES.begin(), BUILT_IN_STYLES.end(), *style) != BUILT_IN_STYLES.end()) {
        out.emplace("style", *style);
        return;
    }
    if (!OWN_STYLE(*style)) return;
    const Value* own = options.if_contains("ownStyle");
    const Object* record = own != nullptr ? own->if_object() : nullptr;
    // Both sides are optionals and the style is known to be set here, so a record without an "id"
    // compares unequal and is turned down like one with a different id.
    if (record == nullptr || json::str_of(*record, "id") != style) return;
    // The style and its record are written together, so the rebuilt options do not name an own
    // style without the record that defines it.
    out.emplace("style", *style);
    out.emplace("ownStyle", *own);
}

}  // namespace

// Keeps a stored range or replaces it whole; one bad end is not mended alone. The minimum must lie
// in 0.8 to 2.5, the maximum in 1.6 to 6, both on tenths and at least 0.5 apart, with a millionth
// of slack for binary fractions. So 1.2 to 1.7 is kept, while 1.2 to 1.6 is only 0.4 apart and
// becomes 1.5 to 3 with the reset flag set.
RangeRepair repair_range(const Value& stored) {
    if (const Object* o = stored.if_object()) {
        auto min = json::num_of(*o, "min");
        auto max = json::num_of(*o, "max");
        if (min && max && on_tenth_grid(*min) && on_tenth_grid(*max) && *min >= 0.799999 && *min <= 2.500001 &&
            *max >= 1.599999 && *max <= 6.000001 && *max >= *min + 0.5 - 0.000001) {
            Object range(2);
            // Values let through by the tolerance are snapped here, so 1.2000004 is written as
            // 1.2.
            range.emplace("min", json::num(tenth(*min)));
            range.emplace("max", json::num(tenth(*max)));
            return RangeRepair{std::move(range), false};
        }
    }
    Object range(2);
    range.emplace("min", 1.5);
    range.emplace("max", 3);
    return RangeRepair{std::move(range), true};
}

// Gives the hook rebuilt from its known keys, or none as soon as one part fails: nothing is
// shortened or partly kept. The caller turns none into a repair note.
std::optional<Object> saved_hook(const Value& stored) {
    const Object* o = stored.if_object();
    if (o == nullptr) return std::nullopt;
    const Value* on = o->if_contains("on");
    if (on == nullptr || !on->is_bool()) return std::nullopt;

    const Value* line = o->if_contains("line");
    // The key must be present, but null is accepted and is written back as null.
    if (line == nullptr || !(line->is_null() || is_short_text(*line, MAX_HOOK_LINE_UNITS))) return std::nullopt;

    Array cards;
    const Value* stored_cards = o->if_contains("cards");
    // An array under "cards" takes precedence over "title". When "cards" is absent or of another
    // type, a string title becomes the single card and a null title gives an empty list; a missing
    // title fails the hook.
    if (stored_cards != nullptr && stored_cards->is_array()) {
        if (stored_cards->get_array().size() > MAX_HOOK_CARDS) return std::nullopt;
        cards = stored_cards->get_array();
    } else {
        const Value* title = o->if_contains("title");
        if (title == nullptr) return std::nullopt;
        if (title->is_string()) {
            cards.push_back(*title);
        } else if (!title->is_null()) {
            return std::nullopt;
        }
    }
    // Runs after both branches, so a card made from the title meets the same limit as stored
    // cards, and array entries that are not strings are caught here.
    for (const Value& card : cards) {
        if (!is_short_text(card, MAX_HOOK_CARD_UNITS)) return std::nullopt;
    }

    const Value* seconds = o->if_contains("seconds");
    if (seconds != nullptr) {
        // The key is optional, but when present it must be a whole number from 1 to 30; 31 or 2.5
        // costs the whole hook.
        auto s = json::detail::whole_of(seconds);
        if (!s || *s < 1 || *s > 30) return std::nullopt;
    }

    Object hook(4);
    hook.emplace("on", *on);
    hook.emplace("line", *line);
    hook.emplace("cards", std::move(cards));
    if (seconds != nullptr) hook.emplace("seconds", *seconds);
    return hook;
}

namespace {

// The frame, quality and mix as stored (refused earlier when invalid), then the voice and cut-length choices.
void rebuild_choices(const Object& options, Object& out, detail::Notes& notes) {
    // These three reads rely on options_refusal having passed: it proves that the keys exist and
    // hold strings.
    out.emplace("orientation", options.at("orientation").get_string());
    out.emplace("quality", options.at("quality"));
    out.emplace("mix", options.at("mix"));
    out.emplace("voice", voices::eleven_labs(options.if_contains("voice")));

    const Value* mode = options.if_contains("cutLengthMode");
    if (is_one_of(mode, {"free", "locked"})) {
        out.emplace("cutLengthMode", *mode);
    } else {
        // A missing mode takes this path as well, so it is noted as a repair just like an unknown
        // one.
        out.emplace("cutLengthMode", "locked");
        notes.add(Repair::CutLengthMode);
    }
    // A missing or unknown service falls back to the second name without a repair note.
    out.emplace("voiceService", json::str_of(options, "voiceService") == "ai33pro" ? "ai33pro" : "elevenlabs");
    out.emplace("ai33", voices::ai33(options.if_contains("ai33")));
}

// An absent key is not a fault in this step: it adds neither output nor a note. Only a stored
// value that fails its test is noted.
void rebuild_cut_and_captions(const Object& options, Object& out, detail::Notes& notes) {
    if (const Value* range = options.if_contains("cutLength")) {
        RangeRepair r = repair_range(*range);
        if (r.reset) notes.add(Repair::CutLength);
        out.emplace("cutLength", std::move(r.range));
    }

    if (const Value* captions = options.if_contains("captions")) {
        if (captions->is_object()) {
            out.emplace("captions", *captions);
        } else {
            notes.add(Repair::Captions);
        }
    }

    if (const Value* languages = options.if_contains("captionLanguages")) {
        Array kept;
        if (const Array* list = languages->if_array()) {
            for (const Value& entry : *list) {
                if (is_caption_language(entry)) kept.push_back(entry);
            }
            // Comparing the sizes shows whether entries were dropped. One note covers them all:
            // with three entries stored and one kept, the repair is noted once. An empty stored
            // list loses nothing and gives no note.
            if (kept.size() != list->size()) notes.add(Repair::CaptionLanguage);
        } else {
            notes.add(Repair::CaptionLanguage);
        }
        // The key is left out instead of being written as an empty list.
        if (!kept.empty()) out.emplace("captionLanguages", std::move(kept));
    }
}

void rebuild_hook(const Object& options, Object& out, detail::Notes& notes) {
    if (const Value* hook = options.if_contains("hook")) {
        if (auto h = saved_hook(*hook)) {
            out.emplace("hook", std::move(*h));
        } else {
            notes.add(Repair::Hook);
        }
    }
}

// The frame shape, fit background and frame rate, each kept only when it differs from the default.
void rebuild_frame(const Object& options, Object& out, detail::Notes& notes) {
    const std::string_view orientation = options.at("orientation").get_string();
    if (const Value* frame = options.if_contains("frame")) {
        if (!frame->is_string() || !frames::is_video_frame(frame->get_string())) {
            notes.add(Repair::FrameShape);
        } else if (frame->get_string() != (orientation == "portrait" ? "9:16" : "16:9")) {
            out.emplace("frame", *frame);
        }
    }

    if (const Value* canvas = options.if_contains("canvas")) {
        // Only the type is tested; an object is copied whole.
        if (canvas->is_object()) {
            out.emplace("canvas", *canvas);
        } else {
            notes.add(Repair::FitBackground);
        }
    }

    if (const Value* rate = options.if_contains("frameRate")) {
        auto fps = json::as_number(*rate);
        if (!fps || !frames::is_frame_rate(*fps)) {
            notes.add(Repair::FrameRate);
        } else if (*fps != 30) {
            out.emplace("frameRate", *rate);
        }
    }
}

}  // namespace

namespace detail {

// The first failing test decides the message, so a project with several faults reports the
// earliest in this order. A missing key is refused like a wrong value. The messages are string
// literals, so the returned view stays valid after the call.
std::optional<std::string_view> options_refusal(const Object& options) {
    if (!is_one_of(options.if_contains("orientation"), {"portrait", "landscape"})) return "the frame is invalid.";
    if (!is_one_of(options.if_contains("quality"), {"1080p", "720p"})) return "the resolution is invalid.";
    if (!is_one_of(options.if_contains("mix"), {"mix", "images", "videos"})) return "the visual mix is invalid.";
    return std::nullopt;
}

// Call this only after options_refusal has returned none, because the first step and the frame
// step read required keys without checking them. Keys that no step copies do not reach the result.
Object rebuild_options(const Object& options, Notes& notes) {
    Object out(20);
    rebuild_choices(options, out, notes);
    rebuild_cut_and_captions(options, out, notes);
    copy_if_object_or_array(options, "voiceAudio", out);
    copy_if_object_or_array(options, "laneVolume", out);
    rebuild_hook(options, out, notes);
    rebuild_frame(options, out, notes);
    if (const Value* cover = options.if_contains("cover"); cover != nullptr && cover->is_object()) {
        out.emplace("cover", *cover);
    }
    // Written only when set, so an absent key stands for false.
    if (json::flag_of(options, "frameOriginal")) out.emplace("frameOriginal", true);
    write_style(options, out);
    return out;
}

}  // namespace detail

}  // namespace kavro_core::validate
