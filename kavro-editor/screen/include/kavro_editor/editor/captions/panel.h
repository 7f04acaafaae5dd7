#pragma once
// The state the captions panel keeps while a project is open: the open page, the shown caption track, the typed
// captions, the rows list (kept until the project changes) with the row being edited, the find and replace bar,
// and the caption file being read on a job.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/timeline/scene.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/library_prefs.h"

namespace kavro_editor::editor {
struct LibraryHub;
}

namespace kavro_editor::editor::captions {

class CaptionTiles;

/// A caption file read and parsed off the UI thread: its cues, or the sentence saying why there are none.
struct FileRead {
    std::size_t track = 0;
    std::shared_ptr<kavro_core::work::Channel<tl::expected<CaptionRead, commands::CommandError>>> done;
    kavro_core::work::Job job;  // last: joined before the channel goes
};

/// The rows list as last made, and what it was made from.
struct RowsCache {
    std::uint64_t edit_count = std::numeric_limits<std::uint64_t>::max();
    std::size_t track = 0;
    std::shared_ptr<const TrackView> view;  ///< null until made
    /// The rows as the timeline's caption row takes them; null while the track's captions are off.
    std::shared_ptr<const std::vector<kavro_core::timeline::scene::CaptionSpan>> spans;
};

/// The caption details panel's own state: its page, the All captions search, the words being typed into the
/// picked caption's box, and the Motion page's slot and search.
struct CaptionDetailsUi {
    std::uint8_t page = 0;       ///< 0 Text, 1 Motion, 2 All captions; above 2 shows All captions
    std::uint8_t text_page = 0;  ///< the Text page's 0 Basic, 1 Templates
    std::string search;
    /// A typed field's text and the stored value it was typed over (words boxes and time fields).
    struct Field {
        std::string typed;
        std::string base;  ///< the stored value, as text, when the typing began
    };
    /// The typed fields by id ("row-{n}", "basic", "start-{n}", "end-{n}").
    std::map<std::string, Field, std::less<>> fields;
    bool fonts_open = false;  ///< the Basic page's font list is open
    std::uint8_t slot = 0;    ///< 0 In, 1 Out, 2 Loop, 3 Captions (word); above 3 shows 3
    std::string anim_search;
    std::uint8_t anim_chip = 0;  ///< the Motion page's library chip (0 All … 5 Recent)
};

/// The caption language row's forms and menus, open only while the project is.
struct LanguageRowUi {
    /// The add form: the chosen language's place in the language table, and how its captions start.
    struct Adding {
        std::size_t language = 0;
        languages::Start start = languages::Start::CopyMain;
        bool list_open = false;  ///< the languages to pick from are listed
    };
    std::optional<Adding> adding;
    /// The rename form: the track and the name typed so far.
    std::optional<std::pair<std::size_t, std::string>> renaming;
    /// The chip menu: its track and where it opened.
    struct Menu {
        std::size_t track = 0;
        std::pair<float, float> at;
    };
    std::optional<Menu> menu;
    std::optional<std::size_t> remove_ask;  ///< the language whose removal waits for an answer
    bool import_asked = false;              ///< a new language starts from a caption file: the tab asks for one
};

/// Whether the row holds a menu, a list, a form being typed into or a question open: the editor's keys wait then.
[[nodiscard]] inline bool language_row_open(const LanguageRowUi& row) {
    return row.menu || row.renaming || row.remove_ask || (row.adding && row.adding->list_open);
}

struct CaptionsUi {
    LibraryPrefs presets;         ///< the user's caption presets
    std::uint8_t page = 3;        ///< 0 Auto captions, 1 Enter manually, 2 Templates, 3 Local captions, 4 Transcript
    std::size_t track = 0;        ///< the shown caption track: 0 the main captions, n the n-th language
    std::string shelf;            ///< the open template shelf; repaired to a listed one each frame
    std::string typed;            ///< the "Enter captions" box
    bool delete_current = false;  ///< "Delete current captions" is ticked: Generate switches the captions off
    LanguageRowUi languages;
    RowsCache rows;
    /// The row whose words are being typed, with the text so far.
    std::optional<std::pair<std::size_t, std::string>> editing;
    bool find_open = false;
    std::string find;
    std::string replace;
    std::optional<FileRead> reading;
    heard::HeardUi heard;  ///< automatic captions from the speech
    /// The picked run of transcript words, first ≤ last, and the word a Shift-click extends it from.
    std::optional<std::pair<std::size_t, std::size_t>> transcript_pick;
    std::optional<std::size_t> transcript_anchor;
    CaptionDetailsUi details;
    /// The pictures of the template and animation tiles, drawn on a job; made on first use.
    std::shared_ptr<CaptionTiles> tiles;
    /// The library's preview pictures of its captions and caption animations that are not on this computer.
    std::shared_ptr<effects::PictureShelf> waiting_pictures = std::make_shared<effects::PictureShelf>();
    /// The editor's library hub, which fetches the templates and animations not on this computer; none: they
    /// cannot be fetched.
    LibraryHub* library = nullptr;
};

}  // namespace kavro_editor::editor::captions

namespace kavro_editor::editor {
using captions::CaptionsUi;
}  // namespace kavro_editor::editor
