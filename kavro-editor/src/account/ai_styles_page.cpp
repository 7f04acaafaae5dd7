// The assistant's Styles page: the built-in video styles with their pictures, and whether every new video starts
// with one of them or the AI picks one per script.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::ai_pages {
namespace {

using ui::Rect;

// What the page says of each style, in the styles' order: the line under its name and its four tags.
struct StyleWords {
    // Both members are views, so they must refer to text that outlives the table; the string
    // literals used below do.
    std::string_view description;
    std::array<std::string_view, 4> tags;
};
// Entry i has to describe the style that chat::look_card::style(i) returns, because style_card
// takes the name from there and the words from here. Moving a row in one place alone puts the
// wrong words under a name. Too many rows fail to compile, but too few compile and leave the last
// cards with empty text.
constexpr std::array<StyleWords, STYLE_COUNT> WORDS{{
    {"Slow, moody real footage for faith and reflection, with quote cards on parchment.",
     {"2.5\u20136 s cuts", "Cinematic look", "No music", "Quote, number and framed cards"}},
    {"Clean, bright stock that shows each fact, with number cards for the figures.",
     {"1.5\u20133 s cuts", "Vivid look", "Upbeat music, low", "Number and quote cards"}},
    {"Places from above, archive and news footage, and maps of where it happened.",
     {"2\u20135 s cuts", "Teal & orange look", "Cinematic music, low", "Map, number and framed cards"}},
    {"Old photographs, documents and archive film in frames, for history and lives.",
     {"2.5\u20136 s cuts", "Faded look", "Piano music, low", "Framed, quote and number cards"}},
    {"Dark, quiet places, night streets and case files \u2014 the story without the gore.",
     {"2.5\u20136 s cuts", "Cinematic look", "Ambient music, low", "Framed, quote, map and number cards"}},
    {"Eerie, grainy, empty places that linger, for ghost stories and mysteries.",
     {"2\u20136 s cuts", "Matte look", "Ambient music, low", "Framed, map and quote cards"}},
    {"Cities, companies and the people behind the money, with figures on cards.",
     {"2.4\u20136 s cuts", "Natural colour", "Cinematic music", "Number, framed and quote cards"}},
    {"Chips, labs, servers and screens, shown calmly, one subject at a time.",
     {"2.5\u20136 s cuts", "Matte look", "Electronic music, low", "Framed, quote and number cards"}},
    {"Real wildlife in its habitat and wide landscapes, in long calm shots.",
     {"2.5\u20136 s cuts", "Warm look", "Cinematic music, low", "Number cards"}},
    {"Black and white, dark and dramatic: effort, struggle and the climb.",
     {"1.4\u20134 s cuts", "Mono look", "Cinematic music", "Quote cards"}},
    {"Bright, friendly, clear pictures for fun facts, nothing scary.",
     {"2.5\u20136 s cuts", "Natural colour", "Happy music", "Number and framed cards"}},
    {"Fast cuts of striking footage, with your own Settings.",
     {"Your cut length", "Natural colour", "Your music", "Number, quote and framed cards"}},
}};

// The measuring pass in video_styles and the drawing in style_card both use this string, so the
// measured height belongs to the text that is drawn.
std::string tags_text(const StyleWords& w) {
    return fmt::format("{} \u00b7 {} \u00b7 {} \u00b7 {}", w.tags[0], w.tags[1], w.tags[2], w.tags[3]);
}

// The caller measures first: r already has the height of the whole grid row, and description_h
// says where the tags start below the description. The clicked flag is overwritten on each call,
// and acting on it is left to video_styles.
void style_card(const ui::Ui& ui, const theme::Palette& p, std::size_t i, const Rect& r, float picture_h,
                float description_h, bool selected, const StylePicture& picture, bool& clicked) {
    const auto& s = chat::look_card::style(i);
    const auto hit = widgets::hit(ui, r, ui.id_of("ai-style", s.id), s.name, widgets::Sense::Click);
    clicked = hit.clicked;
    ui::fill_rect(ui, r, p.bg_soft, 12);
    const Rect pic{r.min_x, r.min_y, r.max_x, r.min_y + picture_h};
    // An empty picture callback and one that returns nothing for this style both lead to the plain
    // block with the name's first letter.
    if (const auto shot = picture ? picture(i) : std::nullopt) {
        // The picture is inset by 1 to leave room for the border, and its radius is 11 instead of
        // 12 so that its corners follow the card's.
        textures::paint_cover(ui, *shot, Rect{pic.min_x + 1, pic.min_y + 1, pic.max_x - 1, pic.max_y - 1}, 11, 1.0f);
    } else {
        // Rounded at the top only: the lower corners are cut off by the clip.
        ui::push_clip(ui, pic);
        ui::fill_rect(ui, Rect{pic.min_x, pic.min_y, pic.max_x, pic.max_y + 12}, p.control, 12);
        ui::pop_clip(ui);
        widgets::text(ui, widgets::CENTER, s.name.substr(0, 1), fonts::jk(700, 22), p.faint, pic.center_x(),
                      pic.center_y(), 0);
    }
    // A 24 by 24 square with radius 12 comes out as a disc, 6 in from the card's top and right
    // edges.
    if (selected) {
        const float cx = r.max_x - 18, cy = r.min_y + 18;
        ui::fill_rect(ui, Rect{cx - 12, cy - 12, cx + 12, cy + 12}, p.accent, 12);
        icons::paint(ui, icons::square(Rect{cx - 7, cy - 7, cx + 7, cy + 7}, 14), "check", ui::WHITE, 14);
    }
    widgets::text(ui, widgets::LEFT_CENTER, s.name, fonts::sf(590, 13), p.text, r.min_x + 12, pic.max_y + 18, 0);
    // This has to equal the wrap width in video_styles (card width less 12 on each side). With
    // another width the text could break into a different number of lines than was measured, and
    // the tags would be misplaced.
    const float wrap = r.width() - 24;
    (void)widgets::paragraph(ui, WORDS[i].description, fonts::sf(400, 11.5f), p.muted, r.min_x + 12, pic.max_y + 30,
                             wrap);
    (void)widgets::paragraph(ui, tags_text(WORDS[i]), fonts::sf(510, 11), p.faint, r.min_x + 12,
                             pic.max_y + 38 + description_h, wrap);
    // Selection wins over hover. The edge is stroked last so that the fill and the picture don't
    // cover it.
    const ui::Color edge = selected ? p.accent : hit.hovered ? p.faint : p.line;
    ui::stroke_rect(ui, r, edge, 12, selected ? 2.0f : 1.0f);
}

// An empty chosen means the AI picks; otherwise it is the index of the style to start with. The
// return value is the height used, measured from y.
float video_styles(const ui::Ui& ui, const theme::Palette& p, std::optional<std::size_t>& chosen,
                   const StylePicture& picture, std::optional<AiAct>& act, bool& changed, float x, float y,
                   float width) {
    static constexpr std::array<std::string_view, 2> CHOICES = {"AI chooses", "One style"};
    const auto [row_h, picked] = prefs_pages::choice_row_tip(
        ui, p, "Default style",
        "Let the AI pick a style from each script, or always start with one. You can still change it on each video.",
        "", x, y, width, CHOICES, chosen ? 1 : 0, "ai-default-style");
    // Both branches also test the present state, so picking the option that is already active
    // changes nothing and leaves changed alone.
    if (picked == 0 && chosen) {
        chosen.reset();
        changed = true;
    } else if (picked == 1 && !chosen) {
        // The earlier index is gone once chosen is reset, so going from style 5 to "AI chooses"
        // and back lands on style 0.
        chosen = 0;
        changed = true;
    }
    float top = y + std::max(row_h, prefs_pages::CHOICE_ROW) + 18;
    const std::size_t columns = style_columns(width);
    const float gap = 12;
    // The gaps lie only between cards. A width of 624 gives 3 columns and cards of (624 - 24) / 3
    // = 200, with pictures 112.5 high.
    const float card_w = (width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float picture_h = card_w * 9 / 16;
    const float wrap = card_w - 24;
    for (std::size_t first = 0; first < STYLE_COUNT; first += columns) {
        // A grid row is as high as its tallest card.
        std::array<float, 3> description_h{};
        float row = 0;
        for (std::size_t k = 0; k < columns && first + k < STYLE_COUNT; ++k) {
            const auto& w = WORDS[first + k];
            description_h[k] = widgets::wrapped_size(fonts::sf(400, 11.5f), w.description, wrap).second;
            const float tags_h = widgets::wrapped_size(fonts::sf(510, 11), tags_text(w), wrap).second;
            // These offsets go with those in style_card, where the description starts 30 below the
            // picture and the tags 38 plus the description's height. The tags therefore end 24
            // above the bottom of the tallest card. Change both places together.
            row = std::max(row, picture_h + 40 + description_h[k] + 8 + tags_h + 14);
        }
        // Drawing needs a second pass because the row's height is known only after all its cards
        // are measured.
        for (std::size_t k = 0; k < columns && first + k < STYLE_COUNT; ++k) {
            const std::size_t i = first + k;
            const float left = x + (card_w + gap) * static_cast<float>(k);
            bool clicked = false;
            style_card(ui, p, i, Rect{left, top, left + card_w, top + row}, picture_h, description_h[k], chosen == i,
                       picture, clicked);
            // A card click also works while the AI chooses: it sets chosen, which moves the row
            // above to "One style" on the next pass. The comparison must come before the
            // assignment, or changed would never be set.
            if (clicked) {
                if (chosen != i) changed = true;
                chosen = i;
                act = AiAct::say("Saved");
            }
        }
        top += row + gap;
    }
    // The last row added a gap with nothing below it, so that gap is taken off again.
    return top - gap - y;
}

}  // namespace

// A width of exactly 600 still gives 2 columns. video_styles keeps its description heights in an
// array of three, so a larger result here needs a larger array there.
std::size_t style_columns(float inner_width) { return inner_width > 600 ? 3 : 2; }

// The default style is edited in place, and out.changed tells the caller that it differs from
// before. As y moves down past each part, top keeps the start for the final height.
PageResult styles_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state,
                       std::optional<std::size_t>& default_style, const StylePicture& picture, float x, float y,
                       float width) {
    PageResult out;
    const float top = y;
    y += prefs_pages::lead(ui, p, "Styles",
                           "A style is a whole look: what is shown, how long each shot stays, the colour, "
                           "transitions, captions, music and cards. The AI follows it at every step.",
                           x, y, width);
    static constexpr std::array<std::string_view, 2> TABS = {"Video styles", "Your styles"};
    const auto tabs = widgets::pills(ui, p, TABS, state.styles_tab, "ai-styles-tabs", x, y);
    // Storing the tab before the branch below lets a click show its content in the same pass.
    if (tabs.clicked) state.styles_tab = static_cast<std::uint8_t>(*tabs.clicked);
    y += 46;
    bool changed = false;
    if (state.styles_tab == 0) {
        y += prefs_pages::group(
            ui, p, "palette", "Video styles",
            [&](const ui::Ui& u, float cx, float cy, float cw) {
                // The column count follows from cw, the width inside the group, and not from the
                // page's width.
                return video_styles(u, p, default_style, picture, out.act, changed, cx, cy, cw);
            },
            x, y, width);
    } else {
        // Nothing makes styles of the owner's own yet: the card says so instead of listing rows it cannot keep.
        y += prefs_pages::group(
            ui, p, "bookmark", "Your styles",
            [&](const ui::Ui& u, float cx, float cy, float cw) {
                return widgets::paragraph(u, NO_OWN_STYLES, fonts::sf(400, 12.5f), p.muted, cx, cy, cw);
            },
            x, y, width);
    }
    out.changed = changed;
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
