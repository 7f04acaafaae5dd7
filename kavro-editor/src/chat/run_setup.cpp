/*
 * Converts between three forms of a video run's choices: the owner's preferences, six picks held
 * as row numbers, and the labelled answers a RunSetup is built from. preset_picks and
 * opening_picks give the numbers, answers_of turns numbers into labels, and setup_of reads labels
 * back. The labels are compared as exact text, so answers_of and setup_of have to change together.
 * apply_check writes the checking preferences onto a setup separately.
 */
#include "kavro_editor/chat/run_setup.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <utility>

#include "kavro_editor/chat/look_card.h"
#include "video_run_events.h"

namespace kavro_editor::chat::video_run {

namespace bj = boost::json;
namespace rn = kavro_run::run;
using events::str_at;

// The prefix keeps equal values from different services apart. For Ai33 only voiceId and speed
// count, so a change to another setting leaves the key the same, and a missing value reads as
// null.
std::string voice_key_text(const VoiceChoice& choice) {
    using kavro_core::json::to_text;
    if (const auto* e = std::get_if<VoiceChoice::Eleven>(&choice.voice)) return "elevenlabs|" + to_text(e->settings);
    if (const auto* a = std::get_if<VoiceChoice::Ai33>(&choice.voice)) {
        const auto* o = a->settings.if_object();
        const auto at = [&](std::string_view k) {
            const auto* v = o ? o->if_contains(k) : nullptr;
            return v ? to_text(*v) : std::string("null");
        };
        return "ai33pro|" + at("voiceId") + "|" + at("speed");
    }
    return "upload|" + std::get<VoiceChoice::Upload>(choice.voice).digest;
}

// The format and transition asked for are replaced by the owner's preferences; the other places
// keep what was asked, apart from the style when the owner has set one.
std::array<std::size_t, 6> opening_picks(std::array<std::size_t, 6> asked, const prefs::Prefs& prefs) {
    const auto preset = preset_picks(prefs::ai_video(prefs));
    asked[look_card::FORMAT] = preset[look_card::FORMAT];
    asked[look_card::TRANSITION] = preset[look_card::TRANSITION];
    // One style for every video wins over the one the AI picked.
    if (const auto place = own_style(prefs)) asked[look_card::STYLE] = *place;
    return asked;
}

std::optional<std::size_t> own_style(const prefs::Prefs& prefs) {
    const auto own = prefs::ai_style(prefs);
    return own ? look_card::style_place(*own) : std::nullopt;
}

// Frame 1 with quality 0 gives 1 * 2 + 1 = 3, the row 9:16 720p; another quality gives row 2. For
// between, 0 gives row 4 (None), 2 gives row 1 (Fade through black) and other values give row 0
// (Dissolve). setup_of uses the format row as an index into four labels, so frame has to be 0 or
// 1.
std::array<std::size_t, 6> preset_picks(const prefs::AiVideo& video) {
    const prefs::AiVideo v = video.clean();
    // Formats: 16:9 1080p, 16:9 720p, 9:16 1080p, 9:16 720p; transitions: Dissolve, Fade through black, Push left,
    // Wipe, None.
    const std::size_t format = v.frame * 2 + (v.quality == 0 ? 1 : 0);
    const std::size_t transition = v.between == 0 ? 4 : v.between == 2 ? 1 : 0;
    return {format, 0, transition, 0, 0, 1};
}

// Unrecognised answers raise no error: visuals falls back to a mix with clips, and the transition
// stays as RunSetup starts it, which is also how None is handled.
rn::RunSetup setup_of(std::string_view script, const kavro_core::json::Value& answers, const SetupKeys& keys,
                      std::uint32_t seed, const prefs::AiVideo& video) {
    const prefs::AiVideo defaults = video.clean();
    const auto* o = answers.if_object();
    const auto answer = [&](std::string_view k) { return o ? str_at(*o, k) : std::string_view(); };
    static constexpr std::string_view FORMATS[] = {"16:9 \u00b7 1080p", "16:9 \u00b7 720p", "9:16 \u00b7 1080p",
                                                   "9:16 \u00b7 720p"};
    const auto preset = preset_picks(defaults);
    const auto given = [&](std::string_view k) { return o && o->contains(k) && o->at(k).is_string(); };
    // Without an answer the owner's default format holds.
    std::string_view format = answer("format");
    // A format sent as an empty string does not take the default; having no separator, it ends as
    // landscape 1080p.
    if (format.empty() && !given("format")) format = FORMATS[preset[0]];
    bool portrait = false;
    bool hd720 = false;
    // "9:16 · 720p" splits into 9:16 and 720p, which sets both flags. Text without the separator
    // leaves both false.
    if (const auto dot = format.find(" \u00b7 "); dot != std::string_view::npos) {
        portrait = format.substr(0, dot) == "9:16";
        hd720 = format.substr(dot + std::string_view(" \u00b7 ").size()) == "720p";
    }
    const std::string_view visuals = answer("visuals");
    const std::string_view transition = answer("transition");
    rn::RunSetup s;
    s.script = std::string(script);
    s.orientation = portrait ? "portrait" : "landscape";
    s.quality = hd720 ? "720p" : "1080p";
    s.mix = visuals == "Clips only" ? "videos" : visuals == "Pictures only" ? "images" : "mix";
    const bool clips = visuals != "Pictures only";
    const std::pair<std::string_view, std::string_view> transitions[] = {{"Dissolve", "dissolve"},
                                                                         {"Fade through black", "fadeBlack"},
                                                                         {"Push left", "pushLeft"},
                                                                         {"Wipe", "wipeRight"}};
    for (const auto& [label, id] : transitions)
        if (transition == label)
            s.transition = kavro_run::timeline::build::Transition{std::string(id), defaults.transition};
    s.extras.slow = std::chrono::seconds(4);
    s.extras.slow_reading = std::chrono::seconds(8);
    s.extras.unsplash = keys.unsplash ? 100 : 0;
    s.extras.openverse = keys.openverse ? 60 : 0;
    s.extras.library = 0;
    s.extras.nasa = 40;
    s.extras.archive = clips ? 30 : 0;
    s.extras.dvids = clips && keys.dvids ? 20 : 0;
    // A portrait video has shorter cuts of its own unless the owner set the lengths.
    s.cut_lengths = defaults.cuts_set ? std::pair{defaults.shortest, defaults.longest}
                    : portrait        ? std::pair{0.8, 1.6}
                                      : std::pair{1.5, 3.0};
    s.seed = seed;
    s.pexels = keys.pexels;
    s.pixabay = keys.pixabay;
    s.web_clips = clips;
    return s;
}

// These three fields are not set by setup_of, so this has to run on the setup it returned for the
// preferences to count.
void apply_check(rn::RunSetup& setup, const prefs::AiCheck& check) {
    const prefs::AiCheck c = check.clean();
    setup.check = c.on;
    setup.strong_only = c.strong_only;
    setup.plan_lines = c.parts_per_request;
}

// A place past the end takes the last row, so 9 for the transition gives None. Rows are found by
// position: one added in the middle changes what the later numbers mean.
bj::object answers_of(const std::array<std::size_t, 6>& i) {
    const auto pick = [](std::size_t at, std::initializer_list<std::string_view> rows) {
        return std::string(*(rows.begin() + std::min(at, rows.size() - 1)));
    };
    bj::object o;
    o["format"] = pick(i[0], {"16:9 \u00b7 1080p", "16:9 \u00b7 720p", "9:16 \u00b7 1080p", "9:16 \u00b7 720p"});
    o["visuals"] = pick(i[1], {"Pictures + clips", "Pictures only", "Clips only"});
    o["transition"] = pick(i[2], {"Dissolve", "Fade through black", "Push left", "Wipe", "None"});
    // The chat record keeps the hook answer in lower case.
    o["hook"] = i[3] == 1 ? "on" : "off";
    o["style"] = pick(i[4], {"cinematic", "explainer", "map", "archival", "truecrime", "horror", "money", "tech",
                             "nature", "motivation", "kids", "reel"});
    o["speed"] = i[5] == 0 ? "fast" : "best";
    return o;
}

}  // namespace kavro_editor::chat::video_run
