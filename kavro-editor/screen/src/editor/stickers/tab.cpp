#include "kavro_editor/editor/stickers/tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <variant>

#include "kavro_core/sticker_graphic.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/charts/edits.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/library_files.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/library/live.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/stickers.h"
#include "kavro_qm/library.h"
#include "kavro_text/canvas.h"
#include "kavro_text/emoji.h"
#include "kavro_text/shapes.h"

namespace kavro_editor::editor::stickers {
namespace {

namespace fs = std::filesystem;

constexpr float GAP = 8;
// Emoji and shapes are drawn at this fixed pixel size and scaled to the tile, so a change of the
// panel's width needs no new drawing.
constexpr std::uint32_t DRAWN_PX = 128;
// The limit handed to file_picture as `max_w` for pictures read from files.
constexpr std::uint32_t FILE_PX = 160;

// Hexadecimal code points joined by "_", in the order the Emoji view shows them. Saved favourites
// and recents are looked up in this list as well, so taking a key out leaves an empty cell where
// it was saved.
constexpr std::string_view EMOJI_KEYS[] = {
    "1f525",     "2b50",      "2764_fe0f", "1f44d",     "1f44f", "1f602",     "1f62e",     "1f60d",
    "1f92f",     "1f973",     "1f389",     "2728",      "2705",  "274c",      "26a0_fe0f", "2753",
    "2757",      "1f4a1",     "1f4cc",     "1f4cd",     "1f449", "1f448",     "1f446",     "1f447",
    "27a1_fe0f", "2b05_fe0f", "2b06_fe0f", "2b07_fe0f", "1f4af", "1f4b0",     "1f680",     "1f3af",
    "23f0",      "1f4c8",     "1f4c9",     "1f9e0",     "1f30d", "2600_fe0f", "1f319",     "1f327_fe0f",
    "2744_fe0f", "1f30a",     "1f33f",     "1f34e",     "1f41d", "1f981",     "1f3b5",     "1f4e3"};

// The first of each pair is both the view's id and the value compared with a sticker's `group`;
// the second is the label shown.
constexpr std::pair<std::string_view, std::string_view> GROUP_VIEWS[] = {
    {"smileys", "Smileys"}, {"people", "People"},         {"animals", "Animals"},
    {"food", "Food"},       {"activities", "Activities"}, {"travel", "Travel"},
    {"objects", "Objects"}, {"symbols", "Symbols"},       {"flags", "Flags"}};

// The position is the meaning: shown_entries takes 0 as everything, 1 as favourites and any other
// index as recents, so the order cannot change alone.
constexpr std::string_view CHIPS[] = {"All", "Favourites", "Recent"};

// What every sticker tile does, said while the pointer is on it.
constexpr std::string_view TILE_HINT =
    "Click or + adds it at the playhead \u00b7 drag it onto the timeline to place it";

// The emoji text of an emoji key ("2764_fe0f").
std::string emoji_of_key(std::string_view key) {
    std::string out;
    std::size_t start = 0;
    // "2764_fe0f" takes two rounds: characters 0 to 4, then from 5 to the end at 9, after which
    // `start` is 10 and the loop ends. Each part has to be hexadecimal and not empty, because
    // std::stoul throws otherwise.
    while (start <= key.size()) {
        // The last part has no "_" after it; find then gives npos, which std::min turns into the
        // end of the key.
        const std::size_t end = std::min(key.find('_', start), key.size());
        kavro_core::utf8::append(
            out, static_cast<char32_t>(std::stoul(std::string(key.substr(start, end - start)), nullptr, 16)));
        start = end + 1;
    }
    return out;
}

// The name and the extra words are joined, so a search is put to both at once.
bool matches(const LibrarySticker& s, std::string_view search) {
    return library_files::words_match(fmt::format("{} {}", s.name, s.words), search);
}

using tile_shelf::file_picture;

std::optional<TilePicture> emoji_picture(std::string_view emoji) {
    auto drawn = kavro_text::emoji::draw_emoji(emoji, DRAWN_PX);
    if (!drawn) return std::nullopt;
    return TilePicture{drawn->width, drawn->height, std::move(drawn->rgba)};
}

// What a tile adds.
struct AddEmoji {
    std::string emoji;
};
struct AddShape {
    std::string kind;
    std::string colour;  ///< the colour and fill chosen when the tile was used
    bool outline = false;
};
// Holds a copy of the sticker, not a pointer: the library list can be read again between the start
// of a drag and its drop.
struct AddLibrary {
    LibrarySticker sticker;
};
// The whole visual is kept, since the list it was taken from lasts only while the tab is drawn.
struct AddAgain {
    kavro_core::model::Visual visual;
};
using Place = std::variant<AddEmoji, AddShape, AddLibrary, AddAgain>;
// A tile dragged towards the timeline, named `name` while it is carried.
struct Carry {
    Place what;
    std::string name;
};

// What the tab was asked to do in this frame; a later choice replaces an earlier one.
struct ToggleFavourite {
    std::string key;
};
// Works as a switch: it starts drawing with the chosen colour and fill, or ends it when it is
// already on.
struct Draw {};
struct AddChart {
    std::string type;
};
using Todo = std::variant<std::monostate, Place, Carry, ToggleFavourite, Draw, AddChart>;

// Adds what a tile stands for at `at` (none: the playhead) as one step and notes it among the recents (the line
// arrow is not kept there); true when it was added.
bool place(Session& s, StickersUi& sui, const Place& what, const Spot& at) {
    // Stays empty for a sticker made from the person's own files and for the line arrow, which
    // leaves the recents as they are.
    std::optional<std::string> recent;
    bool added = false;
    if (const auto* e = std::get_if<AddEmoji>(&what)) {
        added = add_emoji(s, e->emoji, at).has_value();
        recent = "emoji:" + emoji_key(e->emoji);
    } else if (const auto* shape = std::get_if<AddShape>(&what)) {
        added =
            add_live_shape(s, shape->kind, shape->colour, shape->outline ? Outline::Yes : Outline::No, at).has_value();
        if (shape->kind != "lineArrow") recent = shape_key(shape->kind);
    } else if (const auto* l = std::get_if<AddLibrary>(&what)) {
        added = add_library_sticker(s, l->sticker, at).has_value();
        recent = l->sticker.key();
    } else {
        added = add_own_again(s, std::get<AddAgain>(what).visual, at).has_value();
    }
    // Noted only after a successful add, so a refused one does not reorder the recents.
    if (added && recent) {
        // The lists are taken from `sui` and not from a TabFrame, because a drop calls this after
        // the frame that began the drag is gone.
        auto prefs = sticker_prefs_of(sui.prefs.lists);
        prefs.note_recent(*recent);
        sui.prefs = {prefs.to_value(), true};
    }
    return added;
}

// Laid out two to a row under the shapes; the height that shapes() returns counts on two rows.
constexpr std::string_view CHART_TYPES[] = {"bar", "race", "pie", "donut"};

// The grid's geometry for a usable width.
struct Grid {
    // The top left corner of the view's content and the side of a square tile. `cols` divides in
    // both methods below, so it must not be zero.
    float x0 = 0, y0 = 0, side = 0;
    std::size_t cols = 2;
    // Cells run left to right, then down. `y` is passed in because most views put controls above
    // their tiles. With 4 columns and a side of 76, cell 5 is in column 1 of row 1, 84 to the
    // right of `x0` and 84 below `y`.
    [[nodiscard]] ui::Rect cell(float y, std::size_t n) const {
        const float x = x0 + static_cast<float>(n % cols) * (side + GAP);
        const float top = y + static_cast<float>(n / cols) * (side + GAP);
        return {x, top, x + side, top + side};
    }
    // Rounds up to whole rows and counts a gap below the last one: 5 tiles in 4 columns make 2
    // rows, 168 high at a side of 76. No tiles give 0.
    [[nodiscard]] float rows_height(std::size_t n) const {
        return static_cast<float>((n + cols - 1) / cols) * (side + GAP);
    }
};

// A tile given no Star cannot be made a favourite; the line arrow and the person's own stickers
// are shown that way.
struct Star {
    bool favourite = false;
    std::string name;
};

// What a tile shows: its picture, the label it is read by, the key that salts its ids, its star, and the label of its
// "+".
struct TileLook {
    // May be empty, while the picture is not there or could not be made; the tile is then only its
    // background and still works.
    std::optional<ui::Texture> picture;
    std::string label;
    // A view, so the string behind it has to live until sticker_tile returns.
    std::string_view key;
    std::optional<Star> star;
    std::string plus;
};

struct TileHit {
    // True over the star and the "+" too, unlike the hover of the tile's own hit.
    bool hovered = false;
    bool clicked = false;  ///< the tile or its "+"
    bool star = false;
    bool drag = false;  ///< a drag started on the tile
};

// Registers the hits first and paints afterwards, since the two need opposite orders: the corner
// parts must come before the tile to get the pointer, but after it to be seen on top.
TileHit sticker_tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, const TileLook& look) {
    const auto at = ui::pointer();
    // Worked out from the rectangle alone, because the star has to be known to show before any hit
    // of this tile is registered, and because the corner parts take the hover away from the tile.
    const bool over = at && r.contains(at->first, at->second);
    // The star and the "+" are registered before the tile so that they take the pointer over their corners.
    TileHit out;
    const ui::Rect s{r.max_x - 20, r.min_y + 2, r.max_x - 2, r.min_y + 20};
    const auto& star = look.star;
    // A favourite keeps its star in sight; any other tile shows one only while the pointer is over
    // it.
    const bool starred = star && (star->favourite || over);
    std::optional<ui::Response> star_hit;
    if (starred) {
        const std::string star_label = fmt::format("{} {}", star->favourite ? "Unfavourite" : "Favourite", star->name);
        star_hit = widgets::hit(ui, s, ui.id_of("ed-stk-star", look.key), star_label, widgets::Sense::Click);
        out.star = star_hit->clicked;
    }
    const auto plus = view::plus_hit(ui, r, ui.id_of("ed-stk-add", look.key), look.plus);
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-stk-tile", look.key), look.label, widgets::Sense::Click);
    const auto& picture = look.picture;
    ui::fill_rect(ui, r, over || hit.hovered ? ed.control_hover : ed.control, 6);
    if (picture) {
        // Leaves 12% of the width free on each side, about 9 on a tile 76 wide.
        const float m = r.width() * 0.12f;
        ui::image(ui, *picture, {r.min_x + m, r.min_y + m, r.max_x - m, r.max_y - m}, 0, 0, 1, 1, ui::WHITE);
    }
    if (starred) {
        icons::paint(ui, {s.min_x + 3, s.min_y + 3, s.max_x - 3, s.max_y - 3}, "star",
                     star->favourite ? ed.accent : ed.text_muted, 12);
    }
    if (plus) view::paint_plus(ui, ed, r, *plus);
    // The tile's hint is held back over the star and the "+", which do something narrower than the
    // hint says.
    const bool on_part = (plus && plus->hovered) || (star_hit && star_hit->hovered);
    if (hit.hovered && !on_part) ui::tooltip(ui, TILE_HINT);
    // A click on the star must not add the sticker as well, so it cancels the tile's click; the
    // "+" counts as a click on the tile.
    out.clicked = (hit.clicked && !out.star) || (plus && plus->clicked);
    out.hovered = over || hit.hovered;
    out.drag = hit.drag_started;
    return out;
}

// Lives for one frame. The view methods draw from the grid's top and return the height they used,
// which stickers_tab needs for the scroll area; carry_out comes last, when the request is settled.
class TabFrame {
  public:
    // Everything but the preferences is held by reference, so the object must not outlive the call
    // that builds it.
    TabFrame(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const TabParts& parts, StickerPrefs prefs)
        : ui_(ui), ed_(ed), state_(state), sui_(parts.tab), drag_(parts.drag), prefs_(std::move(prefs)) {}

    float shapes(const Grid& g) {
        for (std::size_t i = 0; i < std::size(SHAPE_COLOURS); ++i) {
            const std::string_view c = SHAPE_COLOURS[i];
            const float x = g.x0 + 32 * static_cast<float>(i);
            // Swatches are 26 wide at steps of 32, which leaves 6 between them.
            const ui::Rect sw{x, g.y0, x + 26, g.y0 + 26};
            const auto hit = widgets::hit(ui_, sw, ui_.id_of("ed-stk-colour", c), fmt::format("Colour {}", c),
                                          widgets::Sense::Click);
            ui::fill_rect(ui_, {x + 2, g.y0 + 2, x + 24, g.y0 + 24}, colour_of(c), 11);
            if (c == sui_.colour) ui::stroke_rect(ui_, sw, ed_.text_strong, 13, 2);
            // Takes effect at once: the tiles further down in this frame are already drawn in the
            // new colour.
            if (hit.clicked) sui_.colour = std::string(c);
        }
        const float seg_w = std::min(g.side * static_cast<float>(g.cols), 220.0f);
        for (int k = 0; k < 2; ++k) {
            // Segment 0 is Fill and 1 is Outline, so exactly one of the two is lit whichever way
            // the flag stands.
            const bool on = (k == 1) == sui_.outline;
            const ui::Rect r{g.x0 + seg_w / 2 * static_cast<float>(k), g.y0 + 36,
                             g.x0 + seg_w / 2 * static_cast<float>(k + 1), g.y0 + 64};
            const std::string_view word = k == 0 ? "Fill" : "Outline";
            const auto hit = widgets::hit(ui_, r, ui_.id_of("ed-stk-fill", word), word, widgets::Sense::Click);
            ui::fill_rect(ui_, r, on ? ed_.accent_soft : ed_.field, 6);
            view::text(ui_, widgets::CENTER, word, 510, on ? ed_.accent_text : ed_.text, r.center_x(), r.center_y(),
                       12);
            if (hit.clicked) sui_.outline = k == 1;
        }
        const float y = g.y0 + 76;
        // Runs on through the shapes, the line arrow and the draw tile, so they share one grid and
        // rows_height(n) below covers them all.
        std::size_t n = 0;
        for (const std::string_view kind : SHAPES) shape_tile(g.cell(y, n++), kind);
        const std::string colour = sui_.colour;
        // The colour is part of the picture's key, so another colour asks for another picture. The
        // fill is left out because shape_icon draws the line arrow the same way for both.
        const auto arrow = picture(fmt::format("lineArrow:{}", colour), ShapeTile{"lineArrow", colour, false});
        use(sticker_tile(ui_, ed_, g.cell(y, n++),
                         {arrow, "Add Line arrow at the playhead", "lineArrow", std::nullopt, "Add Line arrow"}),
            AddShape{"lineArrow", colour, false}, "Line arrow");
        const ui::Rect draw = g.cell(y, n++);
        const auto hit = widgets::hit(ui_, draw, ui_.id_of("ed-stk-draw"), "Draw", widgets::Sense::Click);
        ui::fill_rect(ui_, draw, sui_.draw ? ed_.accent_soft : hit.hovered ? ed_.control_hover : ed_.control, 6);
        icons::paint(ui_, {draw.center_x() - 12, draw.center_y() - 12, draw.center_x() + 12, draw.center_y() + 12},
                     "pen-tool", colour_of(sui_.colour), 24);
        if (hit.clicked) todo_ = Draw{};
        // Charts of sample data, whose table is then edited in the chart's panel.
        float y2 = y + g.rows_height(n) + 6;
        view::text(ui_, widgets::LEFT_CENTER, "Charts", 590, ed_.text_strong, g.x0, y2 + 10, 12);
        y2 += 26;
        // Half of the grid's width after one gap is taken off: 4 columns of 76 are 328 wide, so
        // each button gets (328 - 8) / 2 = 160.
        const float bw = (g.side * static_cast<float>(g.cols) + GAP * static_cast<float>(g.cols - 1) - GAP) / 2;
        for (std::size_t i = 0; i < std::size(CHART_TYPES); ++i) {
            const float bx = g.x0 + static_cast<float>(i % 2) * (bw + GAP);
            const float by = y2 + static_cast<float>(i / 2) * 36;
            const std::string name = charts::type_name(CHART_TYPES[i]);
            if (view::btn(ui_, ed_, {bx, by, bx + bw, by + 28}, name, std::nullopt,
                          fmt::format("ed-stk-chart-{}", CHART_TYPES[i]))
                    .clicked) {
                todo_ = AddChart{std::string(CHART_TYPES[i])};
            }
        }
        // 72 is two rows of 36, enough for the four chart types; a fifth type would need a third
        // row here.
        return y2 + 72 - g.y0;
    }

    // Also used for favourites and recents. Their saved key names only the kind, so such a shape
    // is shown and added in the colour and fill chosen now, not those it was last used with.
    void shape_tile(const ui::Rect& r, std::string_view kind) {
        const std::string key = shape_key(kind);
        const std::string colour = sui_.colour;
        const bool outline = sui_.outline;
        // Everything that changes the drawing goes into the key; leaving out the colour or the
        // fill would mix up pictures that look different.
        const auto tex = picture(fmt::format("{}:{}:{}", key, colour, outline ? "true" : "false"),
                                 ShapeTile{std::string(kind), colour, outline});
        const std::string name = shape_name(kind);
        const auto got = sticker_tile(ui_, ed_, r,
                                      {tex, fmt::format("Add {} at the playhead", name), key,
                                       Star{prefs_.is_favourite(key), name}, fmt::format("Add {}", name)});
        // A star click leaves `got.clicked` false unless the "+" was clicked too, so the call to
        // use() below does not replace this request.
        if (got.star) todo_ = ToggleFavourite{key};
        use(got, AddShape{std::string(kind), colour, outline}, name);
    }

    void emoji_tile(const ui::Rect& r, const std::string& emoji) {
        // One string serves as the picture's key, the favourite and, in place(), the recent entry,
        // so they have to be built alike.
        const std::string key = "emoji:" + emoji_key(emoji);
        const auto tex = picture(key, EmojiTile{emoji});
        const auto got = sticker_tile(ui_, ed_, r,
                                      {tex, fmt::format("Add {} at the playhead", emoji), key,
                                       Star{prefs_.is_favourite(key), emoji}, fmt::format("Add {}", emoji)});
        if (got.star) todo_ = ToggleFavourite{key};
        use(got, AddEmoji{emoji}, emoji);
    }

    float emoji(const Grid& g) {
        const auto& list = emoji_list();
        for (std::size_t n = 0; n < list.size(); ++n) emoji_tile(g.cell(g.y0, n), list[n]);
        return g.rows_height(list.size());
    }

    float yours(const Grid& g) {
        if (view::btn(ui_, ed_, {g.x0, g.y0, g.x0 + 130, g.y0 + 30}, "Add a file\u2026", "upload", "ed-stk-add-file")
                .clicked) {
            // Only a request: serve_add_file clears it and opens the dialog outside the drawing of
            // the tab.
            sui_.add_file = true;
        }
        float y = g.y0 + 42;
        // While a job runs its button and choices are gone, which fits start_sequence's refusal of
        // a second job.
        const bool busy = sui_.making != nullptr;
        const ui::Rect sequence{g.x0 + 138, g.y0, g.x0 + 288, g.y0 + 30};
        if (!busy && view::btn(ui_, ed_, sequence, "Picture sequence\u2026", "film", "ed-stk-sequence").clicked) {
            sui_.sequence_open = !sui_.sequence_open;
        }
        if (!busy && sui_.sequence_open) ui::stroke_rect(ui_, sequence, ed_.accent, 6, 1.5f);
        if (busy) {
            y += making_progress(g, y);
        } else if (sui_.sequence_open) {
            y += sequence_choices(g, y);
        }
        // Asked for anew on each frame, so a sticker that was just added or removed shows without
        // any notice being passed here.
        const auto own = own_stickers(state_);
        if (own.empty()) {
            const fonts::FontId small = fonts::sf(400, 12);
            const std::string_view words = "Stickers made from your own files show here.";
            const float wrap = g.side * static_cast<float>(g.cols) + GAP * static_cast<float>(g.cols - 1);
            widgets::readable(ui_, {g.x0, y, g.x0 + wrap, y + 20}, words);
            widgets::paint_wrapped(ui_, small, g.x0, y, ed_.text_muted, words, wrap);
            return y - g.y0 + widgets::wrapped_size(small, words, wrap).second + 16;
        }
        for (std::size_t n = 0; n < own.size(); ++n) {
            const auto& v = own[n];
            const auto name = kavro_core::sticker_graphic::graphic_name(v);
            const std::string title = name ? std::string(*name) : "Sticker";
            const auto local = kavro_core::model::local_path(v);
            // A visual without a local path gives std::monostate, for which tile_picture returns
            // an empty picture; the tile is still there and can add the sticker again.
            const auto tex = picture("own:" + v.id, [&]() -> PictureOf {
                if (!local) return std::monostate{};
                // The visual's path is joined to the project's folder.
                return FileTile{state_.doc.folder / std::string(*local), FILE_PX};
            });
            use(sticker_tile(ui_, ed_, g.cell(y, n),
                             {tex, fmt::format("Add {} again", title), v.id, std::nullopt,
                              fmt::format("Add {} at the playhead", title)}),
                AddAgain{v}, title);
        }
        return y - g.y0 + g.rows_height(own.size());
    }

    // The sequence being made: how far it is, and a button that cancels it. Returns the height it takes.
    float making_progress(const Grid& g, float y) {
        // Needs `making` to be set, which yours() checks. The job raises `done` on its own while
        // this reads it; the total was fixed by start_sequence.
        const std::string words =
            fmt::format("Making the sticker\u2026 {} of {}", sui_.making->done->load(), sui_.making->pictures);
        widgets::readable(ui_, {g.x0, y, g.x0 + 200, y + 20}, words);
        view::text(ui_, widgets::LEFT_CENTER, words, 400, ed_.text, g.x0, y + 10, 12);
        if (view::btn(ui_, ed_, {g.x0 + 210, y - 4, g.x0 + 290, y + 24}, "Cancel", std::nullopt, "ed-stk-seq-cancel")
                .clicked) {
            // Only asks the job to stop. `making` stays until collect_sequence gets the job's
            // answer, so the progress line can remain for a moment after the press.
            sui_.making->job.request_stop();
        }
        // The count moves without any input from the person, so the next frame is asked for here;
        // otherwise the number would stand still until something else caused a repaint.
        ui_.gui().window().repaint_after(std::chrono::milliseconds(50));
        return 32;
    }

    // A picture sequence's frame rate and the buttons that choose its pictures. Returns the height it takes.
    float sequence_choices(const Grid& g, float y) {
        view::text(ui_, widgets::LEFT_CENTER, "Frame rate", 400, ed_.text_muted, g.x0, y + 13, 12);
        const ui::Rect box{g.x0 + 76, y, g.x0 + 132, y + 26};
        ui::fill_rect(ui_, box, ed_.field, 5);
        const auto e =
            widgets::text_edit(ui_, {box.min_x + 5, box.min_y, box.max_x - 5, box.max_y}, ui_.id_of("ed-stk-rate"),
                               sui_.rate, fonts::sf(400, 12), ed_.text, "Frame rate", false);
        // Tidied only when the field loses focus, so a rate that is half typed is left alone.
        // Leaving it with "abc" puts 24 there, and "90" becomes 50.
        if (e.lost_focus) sui_.rate = std::to_string(rate_value(sui_.rate));
        const float usable = g.side * static_cast<float>(g.cols) + GAP * static_cast<float>(g.cols - 1);
        const float fx = g.x0 + 140;
        if (view::btn(ui_, ed_, {fx, y - 1, fx + 124, y + 27}, "Choose a folder\u2026", "folder-open",
                      "ed-stk-seq-folder")
                .clicked) {
            sui_.sequence_pick = SequencePick::Folder;
        }
        // Both buttons on one row reach 140 + 124 + 6 + 124 = 394 from the left edge; in a
        // narrower grid the second goes below the first.
        const bool wraps = fx + 124 + 6 + 124 > g.x0 + usable;
        const float px = wraps ? fx : fx + 130;
        const float py = wraps ? y + 33 : y - 1;
        if (view::btn(ui_, ed_, {px, py, px + 124, py + 28}, "Choose pictures\u2026", "images", "ed-stk-seq-pictures")
                .clicked) {
            // Kept until serve_add_file takes it and opens the dialog.
            sui_.sequence_pick = SequencePick::Pictures;
        }
        // Either height leaves 13 below the lowest button: it ends at y + 61 when wrapped and at y
        // + 27 otherwise.
        return wraps ? 74 : 40;
    }

    float library(const Grid& g, const std::vector<LibrarySticker>& all, std::size_t& chip) {
        search_field(g);
        chip_row(g, chip);
        // Comes after the field and the chips, so a chip clicked in this frame already filters it.
        // The entries point into `all`, which must not be read again before the tiles are drawn.
        const std::vector<Entry> shown = shown_entries(all, chip);
        // The field takes 28, the chips lie from 36 to 60, and 10 are left free before the tiles.
        float y = g.y0 + 70;
        float extra = 0;
        if (shown.empty()) {
            // Wrapped at the grid's width: the panel may be narrower than the sentence.
            const float wrap = g.side * static_cast<float>(g.cols) + GAP * static_cast<float>(g.cols - 1);
            const float h = widgets::paragraph(
                ui_,
                all.empty() ? "The library's stickers show here once it is on this computer." : "No sticker matches",
                fonts::sf(400, 12), ed_.text_muted, g.x0, y, wrap);
            // The message moves the tiles' start down and is added to the returned height as well;
            // the two have to stay equal or the scroll area ends in the wrong place.
            extra = std::max(24.0f, h + 8);
            y += extra;
        }
        const ui::Rect seen = ui::visible_rect();
        for (std::size_t n = 0; n < shown.size(); ++n) {
            const ui::Rect r = g.cell(y, n);
            // A string entry is an emoji or a shape; a pointer entry is a sticker of the library.
            if (const auto* key = std::get_if<std::string>(&shown[n])) {
                keyed_tile(r, *key);
            } else {
                library_tile(r, *std::get<const LibrarySticker*>(shown[n]), seen);
            }
        }
        return 70 + extra + g.rows_height(shown.size());
    }

    void search_field(const Grid& g) {
        const ui::Rect box{
            g.x0, g.y0, g.x0 + g.side * static_cast<float>(g.cols) + GAP * static_cast<float>(g.cols - 1), g.y0 + 28};
        ui::fill_rect(ui_, box, ed_.field, 6);
        icons::paint(ui_, {box.min_x + 7, box.center_y() - 6.5f, box.min_x + 20, box.center_y() + 6.5f}, "search",
                     ed_.text_muted, 13);
        const fonts::FontId font{12, "sf400"};
        const ui::Rect field{box.min_x + 26, box.min_y, box.max_x - 6, box.max_y};
        const auto edit = widgets::text_edit(ui_, field, ui_.id_of("ed-stk-search"), sui_.search, font, ed_.text,
                                             "Search stickers", false);
        // The hint is painted over the empty field by hand and goes as soon as the field has the
        // focus, before anything is typed.
        if (sui_.search.empty() && !edit.focused) {
            widgets::paint_wrapped(ui_, font, field.min_x, field.center_y() - 7, ed_.text_muted, "Search stickers", 0);
        }
    }

    void chip_row(const Grid& g, std::size_t& chip) {
        float x = g.x0;
        for (std::size_t i = 0; i < std::size(CHIPS); ++i) {
            // An estimate from the number of letters instead of a measurement: "All" gets 35,
            // "Recent" 56 and "Favourites" 84.
            const float w = 14 + 7 * static_cast<float>(CHIPS[i].size());
            const ui::Rect r{x, g.y0 + 36, x + w, g.y0 + 60};
            const auto hit = widgets::hit(ui_, r, ui_.id_of("ed-stk-chip", CHIPS[i]), CHIPS[i], widgets::Sense::Click);
            ui::fill_rect(ui_, r, chip == i ? ed_.accent_soft : ed_.field, 12);
            view::text(ui_, widgets::CENTER, CHIPS[i], 510, chip == i ? ed_.accent_text : ed_.text, r.center_x(),
                       r.center_y(), 11.5f);
            if (hit.clicked) chip = i;
            x += w + 6;
        }
    }

    // The shown entries: library stickers, and under Favourites and Recent also emoji and shapes.
    using Entry = std::variant<const LibrarySticker*, std::string>;
    std::vector<Entry> shown_entries(const std::vector<LibrarySticker>& all, std::size_t chip) const {
        // An empty group means no filter. The group counts only under the first chip; favourites
        // and recents are shown whichever library view is open.
        const std::string group = sui_.view == "all" ? std::string() : sui_.view;
        // Spaces and tabs alone do not count as a search.
        const bool words = sui_.search.find_first_not_of(" \t") != std::string::npos;
        std::vector<Entry> shown;
        if (chip == 0) {
            for (const auto& s : all) {
                // Keeps the address of the element in `all`, not of a copy, so `all` has to
                // outlive the returned list.
                if ((group.empty() || s.group == group) && matches(s, sui_.search)) shown.emplace_back(&s);
            }
            return shown;
        }
        // Goes through the saved keys and not the library, which keeps the saved order.
        for (const std::string& key : chip == 1 ? prefs_.favourites : prefs_.recent) {
            const auto it = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.key() == key; });
            if (it != all.end()) {
                if (matches(*it, sui_.search)) shown.emplace_back(&*it);
            } else if (!words && (key.starts_with("shape:") || key.starts_with("emoji:"))) {
                // Emoji and shapes have no words to match here, so any search hides them. A saved
                // key that is neither of these and is not in the library is passed over.
                shown.emplace_back(key);
            }
        }
        return shown;
    }

    // A library sticker's tile; its picture is read only while it is in sight.
    void library_tile(const ui::Rect& r, const LibrarySticker& s, const ui::Rect& seen) {
        // Touching the edge of the visible part is enough, so a row that is partly scrolled in
        // gets its pictures.
        const bool in_sight = r.max_y >= seen.min_y && r.min_y <= seen.max_y;
        std::optional<ui::Texture> tex;
        if (in_sight) {
            tex = picture("lib:" + s.id, [&]() -> PictureOf {
                // The preview comes first, which also gives a sticker that has no file yet
                // something to show.
                if (s.preview) return FileTile{*s.preview, FILE_PX};
                if (s.file) return FileTile{*s.file, FILE_PX};
                return std::monostate{};
            });
        }
        const std::string key = s.key();
        const auto got = sticker_tile(ui_, ed_, r,
                                      {tex, fmt::format("Add {}", s.name), key, Star{prefs_.is_favourite(key), s.name},
                                       fmt::format("Add {} at the playhead", s.name)});
        // Not on this computer yet: the library service's mark of it; a click downloads it, then adds it.
        if (!s.file && in_sight) {
            // The badge needs the library hub; without one the tile gets a plain mark.
            if (sui_.library_hub != nullptr) {
                kavro_editor::library::tiles::badge(ui_, ed_, *sui_.library_hub, r, "sticker", s.key(), got.hovered);
            } else {
                kavro_editor::library::tiles::not_here(ui_, ed_, r, got.hovered);
            }
        }
        if (got.star) todo_ = ToggleFavourite{key};
        // A sticker without a file is passed on like any other; carry_out tells them apart and
        // starts the download.
        use(got, AddLibrary{s}, s.name);
    }

    // An emoji or shape entry of the favourites or recents; a key naming neither leaves the cell empty.
    void keyed_tile(const ui::Rect& r, const std::string& key) {
        if (key.starts_with("shape:")) {
            // Skips the 6 characters of "shape:".
            const std::string_view kind = std::string_view(key).substr(6);
            // The kind comes from saved preferences, so it is checked against SHAPES before it is
            // drawn.
            if (std::find(std::begin(SHAPES), std::end(SHAPES), kind) != std::end(SHAPES)) shape_tile(r, kind);
            return;
        }
        // The key is compared with one built from each listed emoji, and the tile gets the text
        // from the list, so the saved key never has to be turned back into an emoji.
        for (const auto& e : emoji_list()) {
            if (key == "emoji:" + emoji_key(e)) {
                emoji_tile(r, e);
                return;
            }
        }
    }

    void carry_out() {
        bool noted = false;
        if (const auto* what = std::get_if<Place>(&todo_)) {
            if (const auto* l = std::get_if<AddLibrary>(what); l != nullptr && !l->sticker.file) {
                wait_for(l->sticker);
            } else {
                (void)place(state_, sui_, *what, std::nullopt);
            }
        } else if (auto* carry = std::get_if<Carry>(&todo_)) {
            // A sticker not on this computer is fetched as a click fetches it: it lands at the playhead once here.
            if (const auto* l = std::get_if<AddLibrary>(&carry->what); l != nullptr && !l->sticker.file) {
                wait_for(l->sticker);
            } else {
                // The drop comes in a later frame, when this object is gone, so the function owns
                // the name and what to add and takes the session as an argument. It keeps only a
                // pointer to `sui`, which has to live until the drag ends.
                drag_ = tile_drag(std::move(carry->name), [what = std::move(carry->what), sui = &sui_](
                                                              Session& s, const media_actions::DropTarget& target) {
                    return place(s, *sui, what, s.layer_spot(target));
                });
            }
        } else if (const auto* f = std::get_if<ToggleFavourite>(&todo_)) {
            prefs_.toggle_favourite(f->key);
            noted = true;
        } else if (const auto* c = std::get_if<AddChart>(&todo_)) {
            (void)charts::add_chart(state_, c->type);
        } else if (std::holds_alternative<Draw>(todo_)) {
            if (sui_.draw) {
                sui_.draw.reset();
            } else {
                // Starts with no points, in the colour and fill that are set at this moment.
                sui_.draw = DrawShape{{}, sui_.colour, sui_.outline};
            }
        }
        // Written only after a favourite was toggled. `prefs_` is a copy from the start of the
        // frame, so writing it back after place() would lose the recent entry that place() has
        // just noted.
        if (noted) sui_.prefs = {prefs_.to_value(), true};
    }

  private:
    // A tile's click or "+" adds `what` at the playhead; a drag from it carries `what` towards the timeline.
    void use(const TileHit& hit, Place what, std::string_view name) {
        // A click wins over a drag reported in the same frame.
        if (hit.clicked) {
            todo_ = std::move(what);
        } else if (hit.drag) {
            todo_ = Carry{std::move(what), std::string(name)};
        }
    }

    // Downloads a sticker that is not on this computer and adds it once the library keeps it with its file.
    void wait_for(const LibrarySticker& sticker) {
        // Without a hub nothing can be downloaded, so the person is told and the request ends
        // here.
        if (sui_.library_hub == nullptr) {
            state_.say(editor::effects::not_downloaded({}, sticker.name));
            return;
        }
        // The callback keeps the key and not the sticker: the list is read again once the file is
        // there, and only the new entry has it. `sui` must still exist when the download ends.
        kavro_editor::library::tiles::download_then(
            *sui_.library_hub, state_, "sticker", sticker.key(), sticker.name,
            [sui = &sui_, key = sticker.key()](Session& s) { add_arrived(s, *sui, key); });
    }

    // Takes either a ready tile description or a function that returns one; both are handed to the
    // shelf as they come.
    template <class Of>
    std::optional<ui::Texture> picture(std::string_view key, Of&& of) {
        return sui_.pictures->tile(key, std::forward<Of>(of));
    }
    // Anything but "#" and six more characters gives white. Those six have to be hexadecimal,
    // since std::stoul throws on text it cannot read: "#ff8000" becomes 0xff8000.
    static ui::Color colour_of(std::string_view hex) {
        if (hex.size() != 7 || hex[0] != '#') return ui::WHITE;
        return ui::Color::hex(static_cast<std::uint32_t>(std::stoul(std::string(hex.substr(1)), nullptr, 16)));
    }

    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    Session& state_;
    StickersUi& sui_;
    std::optional<MediaDrag>& drag_;
    // A copy for this frame: the stars are drawn from it and a toggle changes it before carry_out
    // stores it.
    StickerPrefs prefs_;
    // Holds one request at most; assigning a new one drops the one before.
    Todo todo_;
};

}  // namespace

// Built on the first call and kept for the rest of the run, so references to the list and its
// strings stay good.
const std::vector<std::string>& emoji_list() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const std::string_view key : EMOJI_KEYS) out.push_back(emoji_of_key(key));
        return out;
    }();
    return list;
}

// A missing source, an unknown shape and a failed drawing all end as an empty TilePicture, so the
// caller has no separate failure to handle.
TilePicture tile_picture(const PictureOf& of) {
    std::optional<TilePicture> drawn;
    if (const auto* f = std::get_if<FileTile>(&of)) {
        drawn = file_picture(f->path, f->max_w);
    } else if (const auto* e = std::get_if<EmojiTile>(&of)) {
        drawn = emoji_picture(e->emoji);
    } else if (const auto* s = std::get_if<ShapeTile>(&of)) {
        drawn = shape_icon(s->kind, s->colour, s->outline, DRAWN_PX);
    }
    return drawn ? std::move(*drawn) : TilePicture{};
}

// The shelf gets a function that makes drawing functions. These ignore the key and draw from the
// PictureOf alone, so two different drawings need two different keys.
Pictures::Pictures()
    : Shelf([] { return Draw([](std::string_view, const PictureOf& of) { return tile_picture(of); }); }, "stk-") {}

// The order here is the order in the side list. The ids matter elsewhere: stickers_tab chooses the
// drawing method by them, and shown_entries compares them with a sticker's group.
std::vector<std::pair<std::string, std::string>> views(const std::vector<LibrarySticker>& library) {
    std::vector<std::pair<std::string, std::string>> out{{"yours", "Yours"}, {"all", "All"}};
    for (const auto& [id, label] : GROUP_VIEWS) out.emplace_back(std::string(id), std::string(label));
    // "More" is offered only while some sticker has that group. When the last one goes while the
    // view is open, stickers_tab falls back to "all".
    if (std::any_of(library.begin(), library.end(), [](const auto& s) { return s.group == "more"; })) {
        out.emplace_back("more", "More");
    }
    out.emplace_back("emoji", "Emoji");
    out.emplace_back("shapes", "Shapes");
    return out;
}

std::optional<TilePicture> shape_icon(std::string_view kind, std::string_view colour, bool outline,
                                      std::uint32_t size) {
    auto canvas = kavro_text::canvas::Canvas::create(size, size, nullptr);
    if (!canvas) return std::nullopt;
    auto& c = *canvas;
    // The drawing below uses a square of 100 by 100 whatever the size asked for. At 128 pixels the
    // factor is 1.28, so the line width of 8 becomes 10.24 pixels; dividing by 100.0 keeps the
    // fraction.
    c.scale(size / 100.0, size / 100.0);
    c.set_fill_color(colour);
    c.set_stroke_color(colour);
    c.set_line_width(8);
    c.state.line_cap = kavro_text::canvas::LineCap::Round;
    c.state.line_join = kavro_text::canvas::LineJoin::Round;
    c.begin_path();
    bool stroke = outline;
    if (kind == "line") {
        c.move_to(8, 50);
        c.line_to(92, 50);
        // A line has no area to fill, so it is stroked even when a fill is chosen.
        stroke = true;
    } else if (kind == "lineArrow") {
        c.move_to(10, 50);
        c.line_to(74, 50);
        // The shaft is stroked at once and a new path begun, because the head is filled by the
        // shared ending below. The shaft runs to 74 and the head starts at 70, so its round end is
        // hidden under the head.
        c.stroke();
        c.begin_path();
        c.move_to(92, 50);
        c.line_to(70, 36);
        c.line_to(70, 64);
        c.close_path();
        stroke = false;
    } else if (kind == "square") {
        // From 10 to 90; an outline of 8 adds 4 on each side and still stays inside the 100 units.
        c.rect(10, 10, 80, 80);
    } else if (kind == "circle") {
        c.ellipse(50, 50, 40, 40, 0, 0, 2 * M_PI, false);
    } else if (kind == "rounded") {
        c.round_rect4(10, 10, 80, 80, {20, 20, 20, 20});
    } else if (const auto cmds = kavro_text::shapes::unit(kind)) {
        // Other kinds come as a list of path commands, replayed in order with their coordinates
        // unchanged.
        for (const auto& cmd : *cmds) {
            std::visit(
                [&](const auto& k) {
                    using K = std::decay_t<decltype(k)>;
                    if constexpr (std::is_same_v<K, kavro_text::shapes::Move>) {
                        c.move_to(k.x, k.y);
                    } else if constexpr (std::is_same_v<K, kavro_text::shapes::Line>) {
                        c.line_to(k.x, k.y);
                    } else if constexpr (std::is_same_v<K, kavro_text::shapes::Cubic>) {
                        c.bezier_to(k.x1, k.y1, k.x2, k.y2, k.x, k.y);
                    } else {
                        // Whatever is not a move, a line or a curve closes the path, so a new type
                        // of command would end up here without a compile error.
                        c.close_path();
                    }
                },
                cmd);
        }
    } else {
        // An unknown kind gives no picture rather than a blank one.
        return std::nullopt;
    }
    if (stroke) {
        c.stroke();
    } else {
        c.fill();
    }
    return TilePicture{size, size, c.rgba()};
}

// Order matters here: the library is refreshed before the views are listed, the view is settled
// before the scroll area is opened, and the request is run only after drawing, since it can change
// the lists the tiles were drawn from.
void stickers_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                  const TabParts& parts) {
    StickersUi& sui = parts.tab;
    sui.library_live = host.net.library.live();
    sui.library_folder = host.project.data_folder() / "library";
    const std::vector<LibrarySticker>& all = current_library(sui);
    const auto shown_views = views(all);
    // The kept view may no longer be offered, as when "more" has lost its last sticker; without
    // this nothing in the side list would be selected.
    if (std::none_of(shown_views.begin(), shown_views.end(), [&](const auto& v) { return v.first == sui.view; })) {
        sui.view = "all";
    }
    const auto nav = side_nav::simple(ui, ed, rect, shown_views, sui.view, "ed-stk-view");
    // Changed before the content is drawn, so the clicked view appears in this same frame.
    if (nav.clicked) sui.view = *nav.clicked;

    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    // The view is part of the id, which gives each view a scroll area of its own.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-stickers-{}", sui.view), area);
    // The available width leaves the scroll bar clear.
    const float inner = area.width() - 8 - 20;
    Grid g;
    // Each column takes its side and a gap, so 84 stands for a tile of at least 76 and a gap of 8.
    // An inner width of 400 gives 408 / 84, rounded down to 4 columns, each (400 - 24) / 4 = 94
    // wide. The minimum of 2 columns lets tiles get smaller than 76 in a very narrow panel.
    g.cols = std::max<std::size_t>(static_cast<std::size_t>(std::floor((inner + GAP) / 84)), 2);
    g.side = (inner - GAP * static_cast<float>(g.cols - 1)) / static_cast<float>(g.cols);
    g.x0 = scroll.left + 10;
    g.y0 = scroll.top + 10;
    TabFrame frame(scroll.ui, ed, state, parts, sticker_prefs_of(sui.prefs.lists));
    float h = 0;
    if (sui.view == "shapes") {
        h = frame.shapes(g);
    } else if (sui.view == "emoji") {
        h = frame.emoji(g);
    } else if (sui.view == "yours") {
        h = frame.yours(g);
    } else {
        // Every other id is "all" or a group, and shown_entries does the filtering.
        h = frame.library(g, all, sui.chip);
    }
    ui::end_scroll(h + 16);
    // After the tiles asked for their pictures, so that a new screen of them starts drawing in this frame.
    sui.pictures->pump(ui.gui());
    // One action a frame, after the tab is drawn.
    frame.carry_out();
}

// Reads the folder on the first call and again when the live library's generation changes. The
// returned reference, and pointers into it, hold only until the next reading.
const std::vector<LibrarySticker>& current_library(StickersUi& sui) {
    const std::uint64_t generation = sui.library_live ? sui.library_live->generation() : 0;
    if (!sui.library || generation != sui.library_generation) {
        // The number was taken before the folder is read, so a change that comes in during the
        // reading leads to another one next time instead of being missed.
        sui.library_generation = generation;
        sui.library = library_stickers(kavro_qm::library::read_item_folder(sui.library_folder), sui.library_folder);
        // A picture that failed before may have its file now, so failures are forgotten whenever
        // the list is new.
        sui.pictures->retry_failed();
    }
    return *sui.library;
}

// The end of a download begun by wait_for. The list is brought up to date first, because the entry
// known at the click had no file.
void add_arrived(Session& state, StickersUi& sui, std::string_view key) {
    const auto& all = current_library(sui);
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const LibrarySticker& s) { return s.key() == key && s.file; });
    // If the sticker is not there with its file, or could not be added, the recents stay
    // unchanged.
    if (it == all.end() || !add_library_sticker(state, *it)) return;
    auto prefs = sticker_prefs_of(sui.prefs.lists);
    prefs.note_recent(key);
    sui.prefs = {prefs.to_value(), true};
}

}  // namespace kavro_editor::editor::stickers
