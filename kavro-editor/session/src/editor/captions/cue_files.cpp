// Caption files in and out of a track: cues read from a file's bytes and put on the track, the track written out
// in a caption format, and typed lines made into captions.
#include "kavro_editor/editor/captions/actions.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_text/captions/settings.h"

namespace kavro_editor::editor::captions {
namespace {

namespace json = kavro_core::json;
namespace tw = kavro_text::captions::track_words;

// The cues of a file that an import left out, by why.
struct Dropped {
    LeftOut read;            // by the file's reader, for their times
    std::size_t inside = 0;  // wholly inside the one before, so with no time of their own
    std::size_t late = 0;    // starting after a fixed-length project's end
    std::size_t past = 0;    // starting after the latest end a clip may have (a project of the user's own footage)
    std::size_t moved = 0;   // read, but begun inside the one before and so started at its end
    std::size_t folded = 0;  // read, but built on the one before, so only their new words came in
    std::size_t mended = 0;  // of those, cues that took back or replaced characters shown
};

// What an import says: how many captions it read and, when it left some out, how many and why. One reason reads
// "…; 1 lay inside the one before it and was left out."; several are listed after their sum. A file of which every
// cue was left out is told the same way, after "No captions were read", so the reasons are worded in one place.
std::string read_sentence(std::size_t read, const Dropped& d) {
    const std::string said = read == 0   ? std::string("No captions were read")
                             : read == 1 ? std::string("Read 1 caption")
                                         : fmt::format("Read {} captions", read);
    std::vector<std::string> why;
    if (const std::size_t n = d.read.bad_time; n > 0) {
        const std::string_view first = d.read.first_bad_time;
        const std::string quoted =
            first.empty() ? std::string() : fmt::format("\u201c{}\u201d", kavro_core::utf8::quotable(first));
        why.push_back(n == 1 ? fmt::format("1 had a time that can\u2019t be read{}",
                                           quoted.empty() ? quoted : " (" + quoted + ")")
                             : fmt::format("{} had times that can\u2019t be read{}", n,
                                           quoted.empty() ? quoted : " (the first " + quoted + ")"));
    }
    if (const std::size_t n = d.read.reversed; n > 0) {
        why.push_back(n == 1 ? std::string("1 ended before it began") : fmt::format("{} ended before they began", n));
    }
    if (const std::size_t n = d.read.zero_length; n > 0) {
        why.push_back(fmt::format("{} had zero length", n));
    }
    if (const std::size_t n = d.read.no_words; n > 0) {
        why.push_back(fmt::format("{} held no words", n));
    }
    if (const std::size_t n = d.read.unshown_only; n > 0) {
        why.push_back(fmt::format("{} held only a drawing or metadata", n));
    }
    if (const std::size_t n = d.inside; n > 0) {
        why.push_back(n == 1 ? std::string("1 lay inside the one before it")
                             : fmt::format("{} lay inside the ones before them", n));
    }
    if (const std::size_t n = d.late; n > 0) {
        why.push_back(fmt::format("{} began after the video\u2019s end", n));
    }
    if (const std::size_t n = d.past; n > 0) {
        why.push_back(fmt::format("{} began past 10 hours (the longest a video may be)", n));
    }
    const std::size_t total = d.read.total() + d.inside + d.late + d.past;
    // Captions read without the words sent at times that can't be read are read, not left out: said after.
    const std::size_t partial = d.read.partial;
    const std::string in_part =
        partial == 0   ? std::string()
        : partial == 1 ? std::string(" 1 is missing words sent at a time that can\u2019t be read.")
                       : fmt::format(" {} are missing words sent at times that can\u2019t be read.", partial);
    // Captions moved to start where the one before ends are read too, at another time than the file gives.
    const std::string moved =
        d.moved == 0   ? std::string()
        : d.moved == 1 ? std::string(" 1 began inside the one before it and now starts at its end.")
                       : fmt::format(" {} began inside the ones before them and now start at their ends.", d.moved);
    // Cues the file wrote on over the one before are read into it, each word once; those that took back or replaced
    // characters (a backspace, an accented letter over its stand-in) are said among them.
    const std::string mended = d.mended == 0          ? std::string()
                               : d.folded == 1        ? std::string(", taking back or replacing characters it showed")
                               : d.mended == d.folded ? std::string(", each taking back or replacing characters shown")
                                                      : fmt::format(
                                                            ", {} of them taking back or replacing characters "
                                                            "shown",
                                                            d.mended);
    const std::string folded =
        d.folded == 0 ? std::string()
        : d.folded == 1
            ? fmt::format(" 1 cue built on the one before it (rolled up or painted on){}; its words came in once.",
                          mended)
            : fmt::format(
                  " {} cues built on the ones before them (rolled up or painted on){}; their words came in once.",
                  d.folded, mended);
    // Cues whose text is all tags that format nothing came in with their brackets, as the file wrote them.
    const std::size_t written = d.read.as_written;
    const std::string quoted_written =
        written == 0 ? std::string()
                     : fmt::format("\u201c{}\u201d", kavro_core::utf8::quotable(d.read.first_as_written));
    const std::string as_written =
        written == 0   ? std::string()
        : written == 1 ? fmt::format(" 1 cue held only markup ({}); it came in as written.", quoted_written)
                       : fmt::format(" {} cues held only markup (the first {}); they came in as written.", written,
                                     quoted_written);
    // What the format marks as never shown as words (an ASS drawing, TTML metadata) is left out of the captions.
    const std::size_t unshown = d.read.unshown;
    const std::string beside =
        unshown == 0   ? std::string()
        : unshown == 1 ? std::string(" 1 cue held a drawing or metadata beside its words; it was left out of them.")
                       : fmt::format(
                             " {} cues held drawings or metadata beside their words; those were left out of "
                             "them.",
                             unshown);
    const std::string after = in_part + moved + folded + as_written + beside;
    if (why.empty()) {
        return read == 0 ? std::string(NO_CAPTIONS_READ) : said + "." + after;
    }
    if (why.size() == 1) {
        return fmt::format("{}; {} and {} left out.{}", said, why.front(), total == 1 ? "was" : "were", after);
    }
    std::string list = why.front();
    for (std::size_t k = 1; k < why.size(); ++k) {
        list += (k + 1 == why.size() ? " and " : ", ") + why[k];
    }
    return fmt::format("{}; {} were left out: {}.{}", said, total, list, after);
}

// What an export says of the characters its format can't hold: how many captions lost what kinds of them, and what
// became of them.
std::string unheld_sentence(const kavro_text::captions::files::Unheld& unheld, std::string_view ext) {
    const auto written_as = kavro_text::captions::files::fc_format(ext);
    if (!written_as) {
        return {};
    }
    const std::string_view format = vellumrig_captions::format_name(*written_as);
    // Line 21 sends two characters a frame: words whose codes can't be sent in their caption's time are left out.
    const std::size_t cut = unheld.unheld_cues;
    const std::string in_time =
        cut == 0 ? std::string()
                 : fmt::format(
                       "{} had more words than {} can send in {} time; {} {} left out.",
                       cut == 1 ? std::string("1 caption") : fmt::format("{} captions", cut), format,
                       cut == 1 ? "its" : "their",
                       unheld.unheld_words == 1 ? std::string("1 word") : fmt::format("{} words", unheld.unheld_words),
                       unheld.unheld_words == 1 ? "was" : "were");
    if (unheld.cues == 0) {
        return in_time;
    }
    const bool stl = *written_as == vellumrig_captions::Format::EbuStl;
    std::string named;
    for (std::size_t k = 0; k < unheld.kinds.size(); ++k) {
        named += (k == 0 ? "" : k + 1 == unheld.kinds.size() ? " and " : ", ") + unheld.kinds[k];
    }
    const bool one = unheld.chars == 1;
    return fmt::format("{} {} {} can\u2019t hold ({}); {} {}.{}",
                       unheld.cues == 1 ? std::string("1 caption had") : fmt::format("{} captions had", unheld.cues),
                       one ? "a character" : "characters", format, named, one ? "it was" : "they were",
                       stl ? "written as \u201c?\u201d" : "left out", in_time.empty() ? "" : " " + in_time);
}

// What a SubRip export says of the captions whose braces it wrote after a backslash: players that draw with libass
// take "{...}" for formatting and show nothing of it, and show "\{" as "{"; readers of plain text show the backslash.
std::string braces_sentence(std::size_t n) {
    if (n == 0) {
        return {};
    }
    return fmt::format(
        "{} braces; they were written as \u201c\\{{\u201d so that players show them (a few "
        "plain-text readers show the backslash too).",
        n == 1 ? std::string("1 caption holds") : fmt::format("{} captions hold", n));
}

}  // namespace

tl::expected<CaptionRead, commands::CommandError> read_cues(std::string_view bytes,
                                                            std::optional<std::string_view> name) {
    auto read = kavro_text::captions::files::read_caption_bytes(bytes, name);
    if (!read) {
        return tl::make_unexpected(commands::CommandError{std::string(NO_CAPTIONS_READ)});
    }
    if (read->cues.empty()) {
        // Every cue the reader found was left out: the file is captions, and the answer says why none came in.
        return tl::make_unexpected(commands::CommandError{read_sentence(0, Dropped{read->left_out, 0, 0})});
    }
    return std::move(*read);
}

std::vector<Cue> cues_that_fit(std::span<const Cue> cues, double duration) {
    std::vector<Cue> out;
    for (const Cue& c : cues) {
        if (c.start < duration - 0.05) {
            out.push_back(Cue{c.start, std::min(c.end, duration), c.text, c.builds, c.mends});
        }
    }
    return out;
}

commands::Result import_cues(SessionCore& session, std::size_t track, std::span<const Cue> cues,
                             const LeftOut& left_out) {
    // Cues that could give a caption: the counts of those left out are taken among these.
    const auto usable = [](std::span<const Cue> list) {
        return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const Cue& c) {
            return c.start < c.end && !kavro_core::text::trim(c.text).empty();
        }));
    };
    // A project of the user's own footage takes the cues as they are (10,000 of them are not copied), up to the
    // latest end a clip may have.
    std::vector<Cue> cut;
    std::span<const Cue> fitted = cues;
    Dropped dropped{left_out, 0, 0, 0, 0};
    const bool own = kavro_core::model::is_own(session.doc.project);
    const double fits_in = own ? kavro_core::model::LATEST_END : session.doc.project.duration;
    if (!own || std::any_of(cues.begin(), cues.end(), [&](const Cue& c) { return c.end > fits_in; })) {
        cut = cues_that_fit(cues, fits_in);
        fitted = cut;
        (own ? dropped.past : dropped.late) = usable(cues) - usable(cut);
    }
    // Live captions painted on or rolled up give a cue at every change, each holding all that is shown: of the cues
    // the file marks so, each word is made once, from the cue that shows it first. Every other cue is its own.
    tw::SpreadCues spread = tw::spread_cues(fitted, std::numeric_limits<double>::infinity(), tw::Repeats::OnceEach);
    CaptionWords& words = spread.words;
    if (words.size() == 0) {
        // Only the reader's reasons are told here: cues that all begin after a fixed-length project's end get the
        // sentence of a file with nothing to read.
        if (dropped.read.total() == 0) {
            return session.refuse(std::string(NO_CAPTIONS_READ));
        }
        return session.refuse(read_sentence(0, dropped));
    }
    if (words.size() > tw::MAX_TRACK_WORDS) {
        return session.refuse(std::string(TOO_MANY_WORDS));
    }
    const auto read = static_cast<std::size_t>(std::count(words.breaks.begin(), words.breaks.end(), true));
    const edit::Stepped stepped =
        set_words(session, track, std::move(words), "Captions from a file", std::nullopt, true);
    // A file of the very captions the track shows is read all the same and said so, though no step is made.
    if (!stepped && stepped.outcome != edit::Outcome::Same) {
        return session.refuse();
    }
    // A cue that lies wholly inside the one before it has no time of its own and is left out; one that begins
    // inside it is moved to its end. The user is told of both.
    dropped.inside = spread.inside;
    dropped.moved = spread.moved;
    dropped.folded = spread.folded;
    dropped.mended = spread.mended;
    session.say(read_sentence(read, dropped) + (stepped ? "" : " " + std::string(ALREADY_SHOWN)));
    return commands::Done{};
}

tl::expected<CaptionFile, commands::CommandError> export_text(const SessionCore& session, std::size_t track,
                                                              std::string_view ext) {
    const auto& project = session.doc.project;
    const std::vector<Cue> cues = kavro_text::captions::caption_cues_of(project, track);
    if (cues.empty()) {
        return tl::make_unexpected(commands::CommandError{"There are no captions to export."});
    }
    std::string stem = project.name;
    for (char& c : stem) {
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            c = ' ';
        }
    }
    stem = std::string(kavro_core::text::trim(stem));
    if (stem.empty()) {
        stem = "captions";
    }
    std::string suffix;
    if (track >= 1) {
        const std::string code = kavro_text::captions::language_code(project, track);
        if (!code.empty()) {
            suffix = "." + code;
        }
    }
    auto bytes = kavro_text::captions::files::write_caption_file(cues, ext, project.options.frame_rate.value_or(30));
    if (!bytes) {
        return tl::make_unexpected(commands::CommandError{fmt::format("Captions can't be written as {}.", ext)});
    }
    std::string said = unheld_sentence(kavro_text::captions::files::unheld(cues, ext), ext);
    if (const std::string braces = braces_sentence(kavro_text::captions::files::braces_escaped(cues, ext));
        !braces.empty()) {
        said += (said.empty() ? "" : " ") + braces;
    }
    return CaptionFile{fmt::format("{}{}.{}", stem, suffix, ext), std::move(*bytes), std::move(said)};
}

commands::Result add_manual_captions(SessionCore& session, std::size_t track, std::string_view typed, double at) {
    std::vector<Cue> cues = tw::manual_cues(typed, at);
    if (cues.empty()) {
        return session.refuse("Type a caption first \u2014 one a line.");
    }
    if (!kavro_core::model::is_own(session.doc.project)) {
        cues = cues_that_fit(cues, session.doc.project.duration);
        if (cues.empty()) {
            return session.refuse("There\u2019s no room for captions after the playhead.");
        }
    }
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (!set_words(session, track, tw::with_cues(view.words, cues), "Typed captions", std::nullopt, true)) {
        return session.refuse();
    }
    return commands::Done{};
}

}  // namespace kavro_editor::editor::captions
