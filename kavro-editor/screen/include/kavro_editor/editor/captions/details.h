#pragma once
// The caption details panel: what the right-hand panel shows while a caption is picked. It edits the shown caption
// track (the main captions or a language): its look (Text: the templates), its animations (Motion: one for each
// of in, out, loop and the words) and its captions one by one (All captions: split, merge, delete, retype,
// search). It keeps no copy of the captions: each frame reads the track afresh, and each change is one undo step
// through the session's caption track edits. Its own state is `CaptionDetailsUi`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct TextUi;
struct LibraryPrefs;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::captions {
struct CaptionsUi;
}

namespace kavro_text::captions::settings {
struct CaptionSettings;
}
namespace kavro_text::captions::types {
struct CaptionTemplate;
}
namespace kavro_text::captions {
struct CaptionPage;
}

namespace kavro_editor::editor::captions::details {

/// Whether `text` holds every white-space separated term of `search`, ASCII letter case ignored; true for an empty
/// search. The All captions search and the animation search both find this way.
[[nodiscard]] bool holds_every_term(std::string_view text, std::string_view search);

/// Draws the panel in `rect` for one frame, `picked` being the picked caption of the shown track; its font picker
/// keeps its list and own fonts in `tui`.
void caption_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, CaptionsUi& cui,
                   TextUi& tui, LibraryPrefs& anim_prefs, std::uint32_t shift_step, std::size_t picked);

/// The panel's foot in the last 48 points of `rect`: "Save as preset", which keeps the shown track's look among
/// the user's caption presets, and with `show_reset` "Reset", which gives the track its template's own look again
/// (its switch, template, font and words kept) as one step.
void foot(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, CaptionsUi& cui,
          bool show_reset);

/// The Text page's Basic part from (x, y), `width` wide: the words of caption `picked`, the shown track's font,
/// size, colours, how its words are cut into captions, its style rows and style blocks, each change one undo step
/// (a drag one step); its height.
float basic_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                 std::uint32_t shift_step, std::size_t picked, float x, float y, float width);

/// A caption's words box in `rect`, keyed `id` ("row-{n}", "basic") and announced as `label`: the words of caption
/// `page` (row `row` of the shown track) retyped, written as one step "Edited caption {n}" when the box is left or
/// Enter is pressed (Shift+Enter starts a new line; Escape gives the stored words back). Typing is dropped when the
/// caption's words change meanwhile.
void words_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, CaptionsUi& cui,
               std::size_t row, const kavro_text::captions::CaptionPage& page, std::string_view id,
               std::string_view label);

/// A time field in `rect`: `label` at the left, then `seconds` with two decimals to retype, keyed `id` ("start-{n}",
/// "end-{n}"). The seconds typed when the field is left; none while typing, for an unchanged text, and for text
/// that is no finite, non-negative decimal number (the stored time shows again).
[[nodiscard]] std::optional<double> time_field(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect,
                                               CaptionsUi& cui, std::string_view id, std::string_view label,
                                               double seconds);

/// The seconds of a typed time: a decimal number ("5", "5.", ".5", "12.25", "1e2", an optional sign) with white
/// space around it, finite and not negative; none for anything else.
[[nodiscard]] std::optional<double> typed_seconds(std::string_view text);

/// The colour the words of caption track `track` are drawn in: its own text colour, else its template's (for a
/// karaoke template without a look of its own, the colour of the words not yet spoken).
[[nodiscard]] std::string track_text_colour(const Session& state, std::size_t track);

/// Whether a colour row offers the "Style's" button, which gives the colour back to the template.
enum class StyleButton : bool { No, Yes };

/// What a colour row shows at its left and how its colour box is announced.
struct RowLabel {
    std::string_view shown;
    std::string_view announced;
    RowLabel(const char* both) : shown(both), announced(both) {}  // NOLINT(google-explicit-constructor)
    RowLabel(std::string_view s, std::string_view a) : shown(s), announced(a) {}
};

/// A colour row: its label at the left and, 96 points in, the editor's colour box keyed by `id` showing `shown`.
/// The colour picked this frame, upper case ("#RRGGBB"), while dragging in the popup as well as at the final pick;
/// an empty text for the "Style's" button.
[[nodiscard]] std::optional<std::string> colour_row(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, RowLabel label,
                                                    std::string_view id, std::string_view shown, float x, float y,
                                                    float width, StyleButton style_button);

/// The Basic part's rows of the shown track's style from (x, y), `width` wide: the words' pattern, letter case,
/// colours, spacing and alignment, the quick preset styles, the turn and the opacity, each change one undo step (a
/// drag or typing one step). `settings` are the shown track's and `look` its resolved template. Its height.
float style_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                 std::uint32_t shift_step, const kavro_text::captions::settings::CaptionSettings& settings,
                 const kavro_text::captions::types::CaptionTemplate& look, float x, float y, float width);

/// The style blocks under the Basic part from (x, y), `width` wide: Stroke, Background, Glow, Shadow and Curve,
/// each showing the track's override of the template's look (or the template's own while it has none), with a
/// switch, its values and a reset; each change one undo step (a drag one step). `settings` are the shown track's.
/// Its height.
float sections(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
               std::uint32_t shift_step, const kavro_text::captions::settings::CaptionSettings& settings, float x,
               float y, float width);

/// The Motion page from (x, y), `width` wide: the slot's animations as tiles with "None" first, a search box, the
/// library chips, stars for favourites (kept in `anim_prefs` with the recents, as "caption:{id}") and
/// the chosen animation's length or speed; its height.
float motion_page(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, LibraryPrefs& anim_prefs,
                  std::uint32_t shift_step, float x, float y, float width);

/// Sets the animation of slot `key` ("in", "out", "loop" or "word", labelled `label`) of the shown track to `id`
/// ("none": no animation there) as one step "Caption {label} animation: {name}"; a choice left with nothing goes.
bool set_caption_anim(Session& state, CaptionsUi& cui, std::string_view key, std::string_view label,
                      std::string_view id, std::string_view name);

}  // namespace kavro_editor::editor::captions::details
