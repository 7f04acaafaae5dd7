// The caption languages: chips of every caption track, the languages free to add, and adding, renaming and removing
// a language, each one step of the edit transaction.
#include "kavro_editor/editor/captions/languages.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/frames.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_media/audio.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/languages.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions::languages {
namespace {

namespace json = kavro_core::json;
namespace stored = kavro_text::captions::languages;
namespace tw = kavro_text::captions::track_words;

// Order matters: free_languages hands out positions in this array, so moving a row changes the
// index that goes with a language. add_language accepts only codes listed here. The array length
// must match the rows, because a spare slot would be a language with an empty code and name that
// free_languages could offer.
constexpr std::array<Language, 20> TABLE = {{
    {"en", "English"}, {"ur", "Urdu"},    {"hi", "Hindi"},      {"ar", "Arabic"},   {"pa", "Punjabi"},
    {"bn", "Bangla"},  {"fa", "Persian"}, {"ps", "Pashto"},     {"tr", "Turkish"},  {"id", "Indonesian"},
    {"ms", "Malay"},   {"es", "Spanish"}, {"pt", "Portuguese"}, {"fr", "French"},   {"de", "German"},
    {"it", "Italian"}, {"ru", "Russian"}, {"zh", "Chinese"},    {"ja", "Japanese"}, {"ko", "Korean"},
}};

// In add_language only CopyMain changes what is stored. The other three modes all create a track
// without words, so reading a file or hearing speech is a separate step for the caller.
constexpr std::array<StartMode, 4> START_MODES = {{
    {Start::CopyMain, "Copy the main captions\u2019 timing",
     "Each caption\u2019s words copied, to type over in All captions."},
    {Start::File, "From a caption file", "SRT, WebVTT, SCC, MCC, STL, TTML, LRC or ASS."},
    {Start::Speech, "From the speech in this language", "Auto captions, heard in the language picked."},
    {Start::Empty, "Empty", "Type them in with Enter manually."},
}};

// Every reader and writer in this namespace takes the list from here, so positions in the
// sanitized list, not in the raw option, decide the track numbers.
stored::Languages stored_languages(const SessionCore& session) {
    return stored::sanitize_caption_languages(kavro_core::caption_tracks::languages(session.doc.project.options));
}

// The stored form of a language entry: "lang", "name" when it has one, "captions".
json::Object entry_of(const stored::CaptionLanguage& l) {
    json::Object entry{{"lang", l.lang}};
    if (l.name) {
        entry["name"] = *l.name;
    }
    // The stored value is written back as it stands instead of being rebuilt from the parsed
    // settings, and it is copied before write_list edits the project. An entry with nothing stored
    // gets an empty object, so the key is always present.
    entry["captions"] = l.stored != nullptr ? *l.stored : json::Value(json::Object{});
    return entry;
}

// Writes the whole list of languages (none: the key goes) as one step.
bool write_list(SessionCore& session, std::string_view label, json::Array list) {
    // An empty optional stands for no languages at all: removing the last one clears the option
    // instead of storing an empty array.
    std::optional<json::Value> next;
    if (!list.empty()) {
        next = json::Value(std::move(list));
    }
    return session.edit({.label = label}, [next = std::move(next)](Snapshot s) {
        s.caption_languages = next;
        return s;
    });
}

// The heard language of the main captions' settings; empty when they have none.
std::string main_language(const SessionCore& session) {
    const json::Value* settings = kavro_text::captions::track_shell(session.doc.project, 0);
    if (settings == nullptr || !settings->is_object()) {
        return {};
    }
    return std::string(kavro_core::caption_words::heard_language(settings->get_object()));
}

// Control characters would make the stored name unreadable: they are dropped.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The cast keeps UTF-8 text whole. Where char is signed, bytes from 0x80 up would be
        // negative, fail the test against 0x20 and be dropped, which would break every accented or
        // non-Latin name.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::span<const Language> table() { return TABLE; }

// Looks in the table first, then in the audio module's names, and falls back to the code itself,
// so an unknown code is shown as written.
std::string language_name(std::string_view code) {
    for (const Language& l : TABLE) {
        if (l.code == code) {
            return std::string(l.name);
        }
    }
    return std::string(kavro_media::audio::language_name(code).value_or(code));
}

std::span<const StartMode> start_modes() { return START_MODES; }

// Sets the numbering the other functions share: the main captions are track 0 and entry k of the
// list is track k + 1. A name the user gave wins over the language's own name.
std::vector<Chip> chips(const SessionCore& session) {
    std::vector<Chip> out;
    const std::string main = main_language(session);
    out.push_back({main.empty() ? std::string("Main") : language_name(main), main, 0,
                   kavro_core::caption_words::captions_on(kavro_text::captions::track_shell(session.doc.project, 0))});
    const auto now = stored_languages(session);
    for (std::size_t k = 0; k < now.list.size(); ++k) {
        const auto& l = now.list[k];
        out.push_back({l.name.value_or(language_name(l.lang)), l.lang, k + 1, l.captions.on});
    }
    return out;
}

// Turns a code into the track number that chips gives it. The main captions answer to an empty
// code or "main", not to their heard language, and nullopt means no added language has the code.
std::optional<std::size_t> track_of(const SessionCore& session, std::string_view code) {
    if (code.empty() || code == "main") {
        return 0;
    }
    const auto now = stored_languages(session);
    for (std::size_t k = 0; k < now.list.size(); ++k) {
        if (now.list[k].lang == code) {
            return k + 1;
        }
    }
    return std::nullopt;
}

// The main captions' heard language counts as taken too. With main in "en" and "ur" added, the
// first free entry is "hi" with index 2, its place in the full table and not in this shorter
// result.
std::vector<FreeLanguage> free_languages(const SessionCore& session) {
    const auto taken = chips(session);
    std::vector<FreeLanguage> out;
    for (std::size_t k = 0; k < TABLE.size(); ++k) {
        if (std::none_of(taken.begin(), taken.end(), [&](const Chip& c) { return c.lang == TABLE[k].code; })) {
            out.push_back({k, TABLE[k]});
        }
    }
    return out;
}

// Finds a height in percent of the frame that keeps a new language clear of the main captions. A
// square frame counts as wide, and 80 stands in when the templates aren't available and the main
// captions have no height of their own.
double place_for_new(const SessionCore& session) {
    const auto main = settings_of(session, 0);
    const auto [width, height] = kavro_core::frames::picture_size(1080, session.doc.frame());
    const bool wide = height <= width;
    double template_y = 80;
    if (const auto world = kavro_text::live::world()) {
        const auto& look = world->captions->find(main.template_id);
        template_y = (wide ? look->position.wide : look->position.tall).y_pct;
    }
    // The height of the main captions' box in percent of the frame, as the template's size draws it.
    const double box = (wide ? 16.0 : 11.0) * main.size.value_or(1);
    const double at = main.y.value_or(template_y);
    // One box above is preferred, and below is taken when that would come nearer than 10 percent
    // to the top. In a wide frame at size 1 the box is 16: main at 80 gives 64, while main at 20
    // would give 4 and so gets 36. The clamp then keeps large sizes within 5 to 95, and the result
    // is rounded to one decimal.
    const double d = at - box >= 10 ? at - box : at + box;
    return std::round(std::clamp(d, 5.0, 95.0) * 10) / 10;
}

// Nothing is written until every check has passed, so a refusal leaves the project as it was. On
// success the result is the new track's number.
tl::expected<std::size_t, commands::CommandError> add_language(SessionCore& session, std::string_view code,
                                                               Start start) {
    const auto now = stored_languages(session);
    // The main captions count towards the limit, hence the + 1: three added languages already make
    // four tracks.
    if (now.list.size() + 1 >= MAX_TRACKS) {
        return tl::make_unexpected(
            commands::CommandError{fmt::format("A video keeps at most {} caption languages.", MAX_TRACKS)});
    }
    const auto taken = chips(session);
    if (std::any_of(taken.begin(), taken.end(), [&](const Chip& c) { return c.lang == code; })) {
        return tl::make_unexpected(
            commands::CommandError{fmt::format("{} captions are here already.", language_name(code))});
    }
    if (std::none_of(TABLE.begin(), TABLE.end(), [&](const Language& l) { return l.code == code; })) {
        return tl::make_unexpected(commands::CommandError{fmt::format("Kavro has no {} captions.", code)});
    }
    // The main captions' look, placed apart from them, shown, and without their words.
    auto look = settings_of(session, 0);
    look.y = place_for_new(session);
    look.on = true;
    // The words' edits and the heard result belong to the main track. Left in place, they would
    // carry its words and language into the new one.
    look.edits.reset();
    look.heard.reset();
    json::Object captions = look.to_value();
    if (start == Start::CopyMain) {
        const TrackView main = track_view(session, 0);
        if (!main.on || main.words.size() == 0) {
            return tl::make_unexpected(
                commands::CommandError{"The main captions have no words to copy \u2014 switch them on first, or "
                                       "start the language another way."});
        }
        // The new language is set before the words go in, so the copied track is marked with its
        // own language and not the main captions' one.
        captions["heard"] = json::Object{{"lang", code}};
        const json::Value with = json::Value(std::move(captions));
        auto words = tw::with_words(&with, {}, main.words, true);
        if (!words) {
            return tl::make_unexpected(commands::CommandError{std::string(TOO_MANY_WORDS)});
        }
        captions = std::move(words->get_object());
    }
    json::Array list;
    for (const auto& l : now.list) {
        list.push_back(entry_of(l));
    }
    list.push_back(json::Object{{"lang", code}, {"captions", std::move(captions)}});
    // The new entry is last and the main captions hold track 0, so the list's length is its track
    // number: a third added language is track 3.
    const std::size_t track = list.size();
    if (!write_list(session, fmt::format("Added {} captions", language_name(code)), std::move(list))) {
        return tl::make_unexpected(commands::CommandError{});
    }
    return track;
}

// Track 0 can't be renamed, as it has no entry in the list. False also comes back when the name
// would not change, so no empty step is made.
bool rename_language(SessionCore& session, std::size_t track, std::string_view text) {
    auto now = stored_languages(session);
    if (track == 0 || track > now.list.size()) {
        return false;
    }
    auto& l = now.list[track - 1];
    const std::string clean = printable(text);
    const std::string_view trimmed = kavro_core::text::trim(clean);
    std::optional<std::string> name;
    // Blank text, or the language's own name, leaves the optional empty, which removes a custom
    // name and brings the default back.
    if (!trimmed.empty() && trimmed != language_name(l.lang)) {
        // Trimmed again because the cut at MAX_NAME can fall just after a space.
        name = std::string(kavro_core::text::trim(kavro_core::utf8::first(trimmed, MAX_NAME)));
    }
    if (name == l.name) {
        return false;
    }
    l.name = std::move(name);
    json::Array list;
    for (const auto& each : now.list) {
        list.push_back(entry_of(each));
    }
    return write_list(session, "Renamed a caption language", std::move(list));
}

// Later tracks move down by one: with three languages, removing track 2 makes the old track 3 the
// new track 2, so numbers held from before must be looked up again.
bool remove_language(SessionCore& session, std::size_t track) {
    const auto now = stored_languages(session);
    if (track == 0 || track > now.list.size()) {
        return false;
    }
    const auto& going = now.list[track - 1];
    json::Array list;
    for (std::size_t k = 0; k < now.list.size(); ++k) {
        if (k + 1 != track) {
            list.push_back(entry_of(now.list[k]));
        }
    }
    return write_list(session, fmt::format("Removed {} captions", going.name.value_or(language_name(going.lang))),
                      std::move(list));
}

// The main captions are not included, so the code at index i belongs to track i + 1.
std::vector<std::string> languages_of(const SessionCore& session) {
    std::vector<std::string> out;
    for (const auto& l : stored_languages(session).list) {
        out.push_back(l.lang);
    }
    return out;
}

}  // namespace kavro_editor::editor::captions::languages
