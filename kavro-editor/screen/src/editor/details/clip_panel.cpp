// The clip panel: which tabs a clip has, the remembered tab shared by every clip, and the page of each tab.
#include "kavro_editor/editor/details/clip_panel.h"
#include "kavro_editor/editor/tool_job.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/all_media.h"
#include "kavro_editor/editor/animation_tab_ui.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/cutout.h"
#include "kavro_editor/editor/details/canvas_card.h"
#include "kavro_editor/editor/details/cards.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/details/motion_page.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/details/quality.h"
#include "kavro_editor/editor/details/screen_page.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/details/speed_page.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/tabs.h"

namespace kavro_editor::editor::details {
namespace {

namespace model = kavro_core::model;

// What the pages of later builds say in their place.
std::string_view later_words(std::string_view /*tab*/) { return "This page comes with a later build."; }

// The page's head: a multi-camera clip's angles, then a missing file, said first with the way to find it. Its height.
float picture_page_head(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts,
                        const Target& target, float x, float y, float width) {
    // Kept so that the end can return the height used: y moves down past each part drawn, and y -
    // top is what the caller adds to its own y.
    const float top = y;
    if (const auto* layer = std::get_if<Layer>(&target)) {
        // A height of 0 means there were no angles to show, so neither the line nor its gaps are
        // added. A section 60 high moves y by 60 + 4 to the line and 10 more below it, 74 in all.
        if (const float h = clip_tools::multicam_section(ui, ed, session, layer->id, x, y, width); h > 0) {
            y += h + 4;
            ui::line(ui, x, y, x + width, y, ed.line, 1);
            y += 10;
        }
    }
    // Stays empty for a cut whose index is past the end, a cut without a visual or a layer no
    // longer among the overlays; the relink section is then left out and adds no height.
    std::optional<model::Visual> visual;
    if (const auto* cut = std::get_if<Cut>(&target); cut && cut->index < session.doc.project.items.size()) {
        visual = session.doc.project.items[cut->index].shot().visual;
    } else if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) visual = o.visual;
        }
    }
    if (visual) y += all_media::relink_section(ui, ed, session, parts.relink_target, *visual, x, y, width);
    return y - top;
}

}  // namespace

// Stacks the cards from top to bottom. Each wrap call hands its callback an inner position and
// width, the callback returns the height it drew, and the sum in y places the next card. A section
// that returned too little would let the following card draw over it, so new sections must report
// their full height.
float picture_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                   std::uint64_t number, const kavro_core::json::Object& values, float x, float y, float width) {
    const inspector::Colours c = kit_colours(ed);
    const std::string key = describe(target);
    const float top = y;
    y += picture_page_head(ui, ed, session, parts, target, x, y, width);
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return transform_section(in, ed, session, parts.shift_step, target, values, number, cx, cy, cw);
    });
    // Only a cut gets the canvas card, because the section is addressed by the cut's index; for a
    // layer the quality card follows the transform card directly.
    if (const auto* cut = std::get_if<Cut>(&target)) {
        y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
            return canvas_section(in, ed, session, parts.text, parts.ui.canvas_picture, cut->index, cx, cy, cw);
        });
    }
    // Called without wrap, unlike its neighbours: it gets the page's own x and width and returns
    // the height to add.
    y += quality_card(ui, ed, session, parts.quality, target, values, x, y, width);
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return blend_section(in, ed, session, parts.shift_step, target, values, number, cx, cy, cw);
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return inspector::cards::smooth(in, "frame", key, cx, cy, cw,
                                        [&](const ui::Ui& s, float sx, float sy, float sw) {
                                            return frame_section(s, ed, session, parts.shift_step, parts.playback,
                                                                 parts.pin, parts.text, target, values, sx, sy, sw);
                                        });
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return inspector::cards::smooth(
            in, "mblur", key, cx, cy, cw, [&](const ui::Ui& s, float sx, float sy, float sw) {
                return animation_tab::motion_blur_section(s, ed, session, parts.shift_step, target, values, sx, sy, sw);
            });
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return crop_section(in, ed, session, parts.shift_step, target, values, cx, cy, cw);
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return colour::chroma_section(in, ed, session, parts.colour, target, values, cx, cy, cw);
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        return colour::luma_section(in, ed, session, parts.colour, target, values, cx, cy, cw);
    });
    y += inspector::cards::wrap(ui, c, x, y, width, [&](const ui::Ui& in, float cx, float cy, float cw) {
        // The title takes the first 30 points, so the section starts at cy + 30 and the same 30 is
        // added to the returned height. The two numbers must change together, or the card ends
        // short of its content.
        inspector::cards::card_title(in, c, "eraser", "Remove background", cx, cy);
        // An empty folder path is passed on as no folder at all, so the cutout section has one
        // case to test instead of two.
        const auto data = parts.data_folder.empty() ? std::nullopt : std::optional(parts.data_folder);
        return 30 + cutout::section(in, ed, session, parts.cutout, data, target, values, cutout::CLIP_LABEL, cx,
                                    cy + 30, cw);
    });
    return y - top;
}

// Picks the page by the tab's exact wording, so the strings here must match those clip_tabs
// returns. Each name that function can give has a branch; a new one without a branch lands on the
// later-build page at the end. The height returned feeds the scroll area.
float page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
           std::uint64_t number, const kavro_core::json::Object& values, std::string_view tab, float x, float y,
           float width) {
    if (tab == "Picture") {
        return picture_page(ui, ed, session, parts, target, number, values, x, y, width);
    }
    if (tab == "Sound") {
        return clip_sound_page(ui, ed, session, parts.sound, target, values, x, y, width);
    }
    if (tab == "Speed") {
        return speed_page(ui, ed, session, parts.speed, target, x, y, width);
    }
    if (tab == "Motion") {
        return motion_page(ui, ed, session, parts.motion, target, x, y, width);
    }
    if (tab == "Colour") {
        return colour::colour_tab(ui, ed, session, parts.colour, target, values, x, y, width);
    }
    if (tab == "Screen") {
        return screen_page(ui, ed, session, parts, target, x, y, width);
    }
    if (tab == "Camera") {
        return camera_page(ui, ed, session, parts, target, x, y, width);
    }
    if (tab == "Mask") {
        return mask_card(ui, ed, session, parts.mask, target, values, MaskScope::Clip, x, y, width);
    }
    return later_page(ui, ed, later_words(tab), x, y, width);
}

void clip_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                const Target& target, std::uint64_t number) {
    // No values means the target can't be shown, and the panel then draws nothing, not even the
    // tab strip.
    const auto values = session.target_extra(target);
    if (!values) {
        return;
    }
    const model::Visual* visual = session.visual_of(target);
    // A target without a visual counts as not video, which leaves out the Speed and Sound tabs.
    const bool video = visual != nullptr && visual->kind == "video";
    const std::vector<std::string_view> tabs = clip_tabs(target, *values, video);
    // The remembered index is shared by clips with different tab counts. With Sound picked on a
    // plain video (index 5 of 6), a still with 4 tabs gets min(5, 3) = 3, which is Colour. The
    // clamped index isn't stored, so going back to the video shows Sound again. size() - 1 can't
    // wrap round, because Picture and Mask are in each list.
    const std::size_t shown = std::min(parts.ui.clip_tab, tabs.size() - 1);
    const inspector::Colours c = kit_colours(ed);
    // A click is stored for the next frame; the rest of this one still draws the tab in `shown`,
    // so the strip and the page agree.
    if (const auto picked = inspector::tabs(ui, c, rect, tabs, shown)) {
        parts.ui.clip_tab = *picked;
    }
    const ui::Rect area{rect.min_x, rect.min_y + 40, rect.max_x, rect.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-details-page-{}", shown), area);
    const float w = rect.width();
    const std::string_view tab = tabs[shown];
    float h = 0;
    // These pages get the full card width, and picture_page wraps its own cards. The others are
    // put inside one shared card, with 14 points more inset on each side: in a panel 320 wide the
    // card is 284 and its content 256.
    if (tab == "Screen" || tab == "Camera" || tab == "Picture") {
        h = page(scroll.ui, ed, session, parts, target, number, *values, tab, scroll.left + 14, scroll.top + 8, w - 36);
    } else {
        const float top = scroll.top + 8;
        const float first = inspector::cards::begin(scroll.ui, scroll.left + 14, top, w - 36);
        const float ph =
            page(scroll.ui, ed, session, parts, target, number, *values, tab, scroll.left + 28, first, w - 64);
        // The card's height is known only once the page is drawn, so begin comes first and end
        // closes it at first + ph. end gives the bottom edge, and taking off top turns it into a
        // height.
        h = inspector::cards::end(scroll.ui, c, first + ph) - top;
    }
    // The extra 24 covers the 8 points above the content and leaves 16 free below it.
    ui::end_scroll(h + 24);
}

}  // namespace kavro_editor::editor::details
