/*
 * Puts into words which saved clips were left out and what else was changed, as one text for the
 * user. `layer_name`, `music_name` and `effect_name` turn a stored clip into a phrase such as "the
 * song" with its quoted title, falling back to a general phrase when the stored tree lacks the
 * member or has another shape. A `Said` gathers such phrases together with sentences about
 * changes, and `sentence` joins them. The number left out is passed to `sentence` separately,
 * because `Said` stops taking names at `NAMED`.
 */
#include "kavro_core/kept_clips.h"

#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace kavro_core::kept_clips {

namespace {

// A name longer than this is shortened in the middle: the sentence still reads in a toast.
constexpr std::size_t NAME_CHARACTERS = 40;

std::string name_in_quotes(std::string_view text) {
    return fmt::format("\u201c{}\u201d", utf8::quotable(text, NAME_CHARACTERS));
}

const json::Object* member_object(const json::Value* v) { return v != nullptr ? v->if_object() : nullptr; }

// A missing member and one that is not an object both give null, so callers need a single check.
const json::Object* object_member(const json::Object& o, std::string_view key) {
    return member_object(o.if_contains(key));
}

// The words of a text, once blank ones are set aside.
std::optional<std::string_view> shown_words(std::optional<std::string_view> text) {
    // Only a wholly blank text is dropped; other text keeps its outer spaces.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    return text;
}

// The file name a visual was made from, when it keeps one.
std::optional<std::string> visual_file_name(const json::Object& visual) {
    // A name given outright wins over one cut from a path, and within each list the first key with
    // visible text is taken.
    for (std::string_view key : {"name", "title", "fileName"}) {
        if (const auto text = shown_words(json::str_of(visual, key))) return std::string(*text);
    }
    for (std::string_view key : {"path", "localPath", "file"}) {
        if (const auto path = shown_words(json::str_of(visual, key))) {
            const std::string name = std::filesystem::path(std::string(*path)).filename().string();
            // A path that ends in a separator has no file name, so the next key is tried.
            if (!name.empty()) return name;
        }
    }
    return std::nullopt;
}

}  // namespace

// Names past the limit are dropped silently; `sentence` makes up for them with "and … more",
// worked out from the full count.
void Said::leave_out(std::string name) {
    if (names.size() < NAMED) names.push_back(std::move(name));
}

// The limit holds for the merged names too, with those already here kept first; changes are all
// carried over.
void Said::add(const Said& other) {
    for (const std::string& name : other.names) {
        if (names.size() < NAMED) names.push_back(name);
    }
    changes.insert(changes.end(), other.changes.begin(), other.changes.end());
}

// Drawn text describes a layer better than a file, so it is tried first; blank text falls through
// to the file name. A visual without a `kind` counts as a picture.
std::string layer_name(const json::Value& stored) {
    const json::Object* layer = stored.if_object();
    const json::Object* visual = layer != nullptr ? object_member(*layer, "visual") : nullptr;
    if (visual == nullptr) return "a layer";
    if (const json::Object* graphic = object_member(*visual, "graphic")) {
        if (const auto text = shown_words(json::str_of(*graphic, "text"))) return "the text " + name_in_quotes(*text);
    }
    const bool footage = json::str_of(*visual, "kind") == "video";
    if (const auto name = visual_file_name(*visual))
        return (footage ? "the clip " : "the picture ") + name_in_quotes(*name);
    return footage ? "a clip layer" : "a picture layer";
}

std::string music_name(const json::Value& stored) {
    const json::Object* clip = stored.if_object();
    const json::Object* track = clip != nullptr ? object_member(*clip, "track") : nullptr;
    const auto title = track != nullptr ? shown_words(json::str_of(*track, "title")) : std::nullopt;
    // Read apart from the track, so a sound without a title is still called a sound.
    const bool sound = clip != nullptr && json::flag_of(*clip, "sfx");
    if (!title) return sound ? "a sound" : "a music clip";
    return (sound ? "the sound " : "the song ") + name_in_quotes(*title);
}

std::string effect_name(const json::Value& stored) {
    const json::Object* clip = stored.if_object();
    if (clip == nullptr) return "an effect";
    // An empty optional equals neither word, so `*kind` is read only when there is a value. These
    // two kinds are named by kind even if an `effect` is stored.
    if (const auto kind = json::str_of(*clip, "kind"); kind == "adjust" || kind == "filter") {
        return *kind == "adjust" ? "an adjustment layer" : "a filter layer";
    }
    const auto effect = shown_words(json::str_of(*clip, "effect"));
    return effect ? "the effect " + name_in_quotes(*effect) : "an effect";
}

// Changes a plain a to z only; any other first byte, such as part of a UTF-8 character, is left as
// it is.
std::string capital(std::string name) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// With five left out and three names held, the text ends ": x, y, z and 2 more."; with two left
// out and both named, it ends ": x and y." Nothing left out and no changes gives no sentence.
std::optional<std::string> sentence(std::uint64_t left_out, const Said& said) {
    std::string out;
    if (left_out == 1) {
        out = fmt::format("{} could not be kept and was left out.",
                          said.names.empty() ? std::string("1 saved clip") : capital(said.names[0]));
    } else if (left_out > 0) {
        out = fmt::format("{} saved clips could not be kept and were left out", left_out);
        // Held to `left_out`, so the subtraction below cannot wrap when more names than that were
        // gathered.
        const std::size_t named = std::min<std::size_t>(said.names.size(), left_out);
        const std::uint64_t unnamed = left_out - named;
        if (named > 0) {
            out += ": ";
            for (std::size_t i = 0; i < named; ++i) {
                // "and" goes before the final name only if no "and … more" follows it.
                const bool last = i + 1 == named && unnamed == 0;
                if (i > 0) out += last ? " and " : ", ";
                out += said.names[i];
            }
            if (unnamed > 0) out += fmt::format(" and {} more", unnamed);
        }
        out += '.';
    }
    for (const std::string& change : said.changes) {
        if (!out.empty()) out += ' ';
        out += change;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace kavro_core::kept_clips
