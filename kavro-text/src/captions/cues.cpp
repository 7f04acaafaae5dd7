// The caption cues of a track: the track's source words (the project's word timings, else the heard words, with
// the user's word edits applied), paged by the track's template.
#include "kavro_text/captions/cues.h"

#include <algorithm>
#include <cmath>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"

#include "kavro_text/captions/languages.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_text/live.h"

namespace kavro_text::captions {
namespace {

namespace json = kavro_core::json;

// Copies the text into a string of its own, so the word does not depend on the JSON entry for it;
// an entry that does not read gives nothing and the caller skips it.
std::optional<TimedWord> timed_word_of(const json::Value& v) {
    const auto w = kavro_core::caption_words::timed_entry_of(v);
    if (!w) return std::nullopt;
    return TimedWord{std::string(w->text), w->start, w->end, w->cut};
}

}  // namespace

namespace {

languages::Languages languages_of(const kavro_core::model::Project& project) {
    return languages::sanitize_caption_languages(kavro_core::caption_tracks::languages(project.options));
}

}  // namespace

// Track 0 is the main track and track n is entry n - 1 of the sanitized language list, so numbers
// follow that list and not the raw options. A number past its end gives null.
const json::Value* track_settings(const kavro_core::model::Project& project, std::size_t n) {
    if (n == 0) return kavro_core::caption_tracks::main_settings(project.options);
    const auto l = languages_of(project);
    return n <= l.list.size() ? l.list[n - 1].stored : nullptr;
}

// Only the main track has a shell apart from its settings; for a language track both are the same
// value.
const json::Value* track_shell(const kavro_core::model::Project& project, std::size_t n) {
    return n == 0 ? kavro_core::caption_tracks::main_shell(project.options) : track_settings(project, n);
}

std::size_t language_count(const kavro_core::model::Project& project) { return languages_of(project).list.size(); }

std::string language_code(const kavro_core::model::Project& project, std::size_t n) {
    const auto l = languages_of(project);
    // The n >= 1 test keeps n - 1 from wrapping around for the main track, which gets an empty
    // code.
    return n >= 1 && n <= l.list.size() ? l.list[n - 1].lang : std::string();
}

std::optional<TrackSource> track_source(const kavro_core::model::Project& project, std::size_t n) {
    const json::Value* settings = track_settings(project, n);
    // This has to come before the settings are dereferenced for the heard words below.
    if (!captions_on(settings)) return std::nullopt;
    std::vector<TimedWord> base;
    if (n == 0)
        for (const json::Value& v : project.words)
            if (auto w = timed_word_of(v)) base.push_back(std::move(*w));
    // Reached by language tracks, and by the main track when none of the project's words could be
    // read.
    if (base.empty()) base = heard_words_of(settings->get_object());

    // The edited words with their page breaks and caption looks, or the base words when the edits do not apply.
    track_words::CaptionWords shown = track_words::shown_words(settings, base, track_words::base_exact(project, n));
    TrackSource out;
    // The looks are read from the whole of `shown`, so this must stay ahead of the moves that
    // empty its parts.
    out.looks = track_words::caption_looks(shown);
    std::vector<bool> pages(shown.breaks.begin(), shown.breaks.end());
    // Breaks are handed on only when at least one is set. A list of all false is left out, so
    // paging sees no breaks at all instead of a list that never breaks.
    if (std::find(pages.begin(), pages.end(), true) != pages.end()) out.breaks = std::move(pages);
    out.exact = std::move(shown.exact);
    out.words = std::move(shown.words);
    return out;
}

// Asks only whether any caption word remains, so it skips the paging and passes no exact flags.
bool has_captions(const kavro_core::model::Project& project, std::size_t n) {
    const auto source = track_source(project, n);
    return source && !paging::caption_words(source->words, {}, source->breaks).empty();
}

// Works in two index spaces: groups count caption words, while the pages returned hold half-open
// ranges of source words. Each caption word's `source` pair leads from the first to the second.
std::vector<CaptionPage> caption_pages(std::span<const TimedWord> source, const std::vector<bool>& exact,
                                       const std::optional<std::vector<bool>>& breaks, std::optional<double> end,
                                       const TrackPaging& rules) {
    const paging::PageLayout& layout = rules.layout;
    const std::vector<paging::CaptionWord> words = paging::caption_words(source, exact, breaks);
    if (words.empty()) return {};
    // Breaks are given per source word; paging takes them per caption word (the first source word of each).
    std::optional<std::vector<bool>> word_breaks;
    if (breaks) {
        word_breaks.emplace();
        // With caption words over source words [0, 2) and [2, 3), breaks {true, false, true}
        // become {true, true}. A break on a later source word inside a caption word is dropped,
        // and a word past the end of the list counts as no break.
        for (const auto& w : words)
            word_breaks->push_back(w.source.first < breaks->size() && (*breaks)[w.source.first]);
    }
    const auto groups = paging::page_groups(words, layout, word_breaks, rules.max_words);
    // Without a given end the last caption word's end is used; back() is defined because an empty
    // list has already returned.
    const auto times = paging::page_times(groups, words, layout, end.value_or(words.back().end), word_breaks);

    std::vector<CaptionPage> pages;
    pages.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A group's end is exclusive, so its last caption word is end - 1, and that word's source
        // end closes the page. The clamp keeps the text loop below within `source`.
        CaptionPage page{words[groups[g].start].source.first,
                         std::min(words[groups[g].end - 1].source.second, source.size()),
                         times[g].start,
                         times[g].end,
                         {}};
        for (std::size_t k = page.first; k < page.last; ++k) {
            if (!page.text.empty()) page.text += ' ';
            page.text += source[k].text;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// Settings that do not read are paged as default settings. The motion's word mode serves twice, in
// choosing the layout and as the word limit per page; it is 0 when the look has no motion.
TrackPaging track_paging(const json::Value* stored, const templates::CaptionLibrary& library) {
    const auto read = settings::read_settings(stored).value_or(settings::CaptionSettings{});
    const auto look = settings::resolve_template(read, library);
    const auto motion = motion::caption_motion(look, read.anim, library.animations());
    const std::uint64_t group = motion ? motion->word_mode : 0;
    return {paging::shown_layout(look.layout, group, motion && motion->rolling_flag), static_cast<std::size_t>(group)};
}

// Returns a shared pointer, so the caller's copy keeps the library alive while it is used; null
// when there is no live world.
std::shared_ptr<const templates::CaptionLibrary> installed_templates() {
    const auto world = live::world();
    return world ? world->captions : nullptr;
}

std::vector<files::Cue> caption_cues_of(const kavro_core::model::Project& project, std::size_t n) {
    const auto found = track_source(project, n);
    if (!found) return {};
    // The cues are the pages the picture shows: paged by the track's template.
    const auto library = installed_templates();
    // Stands in when no library is installed, so the cues are still paged, by an empty library's
    // rules.
    const templates::CaptionLibrary plain;
    // A project without a positive duration passes no end, and the last page is then timed by the
    // last caption word.
    const auto pages = caption_pages(found->words, found->exact, found->breaks,
                                     project.duration > 0 ? std::optional(project.duration) : std::nullopt,
                                     track_paging(track_settings(project, n), library ? *library : plain));
    std::vector<files::Cue> cues;
    cues.reserve(pages.size());
    for (const CaptionPage& p : pages) cues.push_back(files::Cue{p.start, p.end, p.text});
    return cues;
}

}  // namespace kavro_text::captions
