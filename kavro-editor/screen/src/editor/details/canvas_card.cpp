// The Canvas card: the kind chips, the blur strength, and "Apply to all".
#include "kavro_editor/editor/details/canvas_card.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "kavro_editor/editor/cut_canvas.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/picture_import.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"

namespace kavro_editor::editor::details {
namespace {

namespace looks = kavro_core::looks;

// The order of these values is the order of KIND_LABELS: canvas_kind_chips casts a Kind to a label
// index to find the chip that is on, and a label index back to a Kind on a click. A new kind has
// to take the same place in both.
enum class Kind : std::uint8_t { Project, Black, Solid, Blur, Image };
// The words serve as chip text and also as the tail of each chip's key, as in
// "ed-cut-canvas-Blur", so changing a word changes the key too.
constexpr std::array<std::string_view, 5> KIND_LABELS = {"Project", "Black", "Solid", "Blur", "Image"};

// No canvas at all means the cut follows the project. The last return has no test of its own, so a
// further alternative added to looks::Canvas would show as Image until it gets a line here.
Kind kind_of(const std::optional<looks::Canvas>& canvas) {
    if (!canvas) return Kind::Project;
    if (std::holds_alternative<looks::CanvasBlack>(*canvas)) return Kind::Black;
    if (std::holds_alternative<looks::CanvasColour>(*canvas)) return Kind::Solid;
    if (std::holds_alternative<looks::CanvasBlur>(*canvas)) return Kind::Blur;
    return Kind::Image;
}

// The kind chips; a click on one sets the cut's canvas to that kind, Image only once a picture is chosen.
void canvas_kind_chips(const ui::Ui& ui, const tokens::Ed& ed, Session& session, Kind kind,
                       std::optional<std::size_t>& picture_request, std::size_t index, float x, float y, float width) {
    const float gap = 4;
    // Five chips share the width left by four gaps: a width of 296 gives (296 - 16) / 5 = 56, so
    // the chips start 60 apart and the fifth ends at x + 296. The 4 and 5 are tied to the number
    // of labels.
    const float pw = (width - gap * 4) / 5;
    for (std::size_t i = 0; i < KIND_LABELS.size(); ++i) {
        const float px = x + static_cast<float>(i) * (pw + gap);
        const ui::Rect r{px, y, px + pw, y + 26};
        const std::string key = fmt::format("ed-cut-canvas-{}", KIND_LABELS[i]);
        const bool on = static_cast<std::size_t>(kind) == i;
        const auto pressed = on ? view::btn_primary_named(ui, ed, r, KIND_LABELS[i], KIND_LABELS[i], std::nullopt, key)
                                : view::btn(ui, ed, r, KIND_LABELS[i], std::nullopt, key);
        if (!pressed.clicked) continue;
        switch (static_cast<Kind>(i)) {
            case Kind::Project:
                (void)cut_canvas::set_cut_canvas(session, index, std::nullopt, "cut-canvas-kind");
                break;
            case Kind::Black:
                (void)cut_canvas::set_cut_canvas(session, index, looks::CanvasBlack{}, "cut-canvas-kind");
                break;
            case Kind::Solid:
                (void)cut_canvas::set_cut_canvas(session, index, looks::CanvasColour{}, "cut-canvas-kind");
                break;
            case Kind::Blur:
                (void)cut_canvas::set_cut_canvas(session, index, looks::CanvasBlur{}, "cut-canvas-kind");
                break;
            case Kind::Image:
                // Nothing changes until a picture is chosen.
                picture_request = index;
                break;
        }
    }
}

// A solid canvas's colour box; its height.
float canvas_colour_row(const ui::Ui& ui, const tokens::Ed& ed, Session& session, TextUi& text,
                        const looks::CanvasColour& colour, std::size_t index, float x, float y, float width) {
    widgets::text(ui, widgets::LEFT_CENTER, "Colour", fonts::sf(400, 12), kit_colours(ed).muted, x, y + 13, 0);
    // Two hex digits per channel, padded with zero, so 255, 128, 0 becomes "#ff8000" and a channel
    // of 5 still fills two places.
    const std::string hex = fmt::format("#{:02x}{:02x}{:02x}", colour.r, colour.g, colour.b);
    const auto pick = text::colour::colour_box(ui, ed, {x + width - 110, y, x + width, y + 26}, "cut-canvas",
                                               "Canvas colour", hex, text, true);
    // Text is parsed only when the box reports a pick, and a pick that does not parse also gives
    // an empty optional. Either way the cut keeps its colour.
    if (const auto rgb =
            pick.kind == text::colour::ColourPick::Kind::None ? std::nullopt : text::colour::parse_hex(pick.hex)) {
        (void)cut_canvas::set_cut_canvas(session, index, looks::CanvasColour{(*rgb)[0], (*rgb)[1], (*rgb)[2]},
                                         "cut-canvas-colour");
    }
    return 34;
}

// A picture canvas's button for another picture, with its creator's name; its height.
float canvas_image_row(const ui::Ui& ui, const tokens::Ed& ed, const looks::CanvasImage& image,
                       std::optional<std::size_t>& picture_request, std::size_t index, float x, float y) {
    const auto creator = looks::creator_of(image);
    // A creator that is missing and one that is an empty string count alike: the button then says
    // "Choose a picture…" and no name is drawn beside it.
    const bool named = creator && !creator->empty();
    if (view::btn(ui, ed, {x, y, x + 150, y + 28}, named ? "Another picture\u2026" : "Choose a picture\u2026", "image",
                  "ed-cut-canvas-pick")
            .clicked) {
        // Shares the request slot with the Image chip, so both ways of asking for a picture end in
        // serve_canvas_picture.
        picture_request = index;
    }
    if (named) {
        view::text(ui, widgets::LEFT_CENTER, view::short_text(std::string(*creator), 24), 400, ed.text_muted, x + 160,
                   y + 14, 11.5f);
    }
    return 36;
}

// A blurred canvas's strength, 1 to 4; its height.
float canvas_blur_row(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const looks::CanvasBlur& blur,
                      std::size_t index, float x, float y, float width) {
    widgets::text(ui, widgets::LEFT_CENTER, "Blur strength", fonts::sf(400, 12), kit_colours(ed).muted, x, y + 13, 0);
    for (std::uint8_t n = 1; n <= 4; ++n) {
        // Four cells of 40 end at the card's right edge: strength 1 starts at x + width - 154,
        // strength 4 at x + width - 34, and its 34 wide button closes flush.
        const float bx = x + width - 160 + static_cast<float>(n - 1) * 40 + 6;
        const ui::Rect r{bx, y, bx + 34, y + 26};
        const std::string label = fmt::format("{}", n);
        const std::string key = fmt::format("ed-cut-canvas-blur-{}", n);
        const auto pressed = n == blur.level ? view::btn_primary_named(ui, ed, r, label, label, std::nullopt, key)
                                             : view::btn(ui, ed, r, label, std::nullopt, key);
        // A click on the strength already set is dropped here, so it makes no edit.
        if (pressed.clicked && n != blur.level) {
            (void)cut_canvas::set_cut_canvas(session, index, looks::CanvasBlur{n}, "cut-canvas-blur");
        }
    }
    return 34;
}

}  // namespace

// Draws the card from the top down and returns the height used, which depends on the kind: 58 for
// Project (title 26, chips 32), 94 for Black with its "Apply to all" row, 128 for Solid or Blur,
// 130 for Image.
float canvas_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, TextUi& text,
                     std::optional<std::size_t>& picture_request, std::size_t index, float x, float y, float width) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    inspector::cards::card_title(ui, c, "wallpaper", "Canvas", x, y);
    y += 26;
    // Read once, before the chips. A chip clicked in this frame changes the session but not this
    // value, so the rows below still belong to the old kind until the next frame.
    const auto canvas = cut_canvas::canvas_of_cut(session, index);
    canvas_kind_chips(ui, ed, session, kind_of(canvas), picture_request, index, x, y, width);
    y += 32;
    // The variant holds one alternative at a time, so at most one of the three rows below is
    // drawn; Project and Black have none.
    if (const auto* colour = canvas ? std::get_if<looks::CanvasColour>(&*canvas) : nullptr) {
        y += canvas_colour_row(ui, ed, session, text, *colour, index, x, y, width);
    }
    if (const auto* image = canvas ? std::get_if<looks::CanvasImage>(&*canvas) : nullptr) {
        y += canvas_image_row(ui, ed, *image, picture_request, index, x, y);
    }
    if (const auto* blur = canvas ? std::get_if<looks::CanvasBlur>(&*canvas) : nullptr) {
        y += canvas_blur_row(ui, ed, session, *blur, index, x, y, width);
    }
    // A cut that follows the project has nothing of its own to hand on, so the button is left out
    // and apply_canvas_to_all gets a filled canvas from here.
    if (canvas) {
        if (view::btn(ui, ed, {x, y, x + 110, y + 28}, "Apply to all", "copy", "ed-cut-canvas-all").clicked) {
            (void)cut_canvas::apply_canvas_to_all(session, canvas);
        }
        y += 36;
    }
    return y - top;
}

void serve_canvas_picture(const Services& host, Session& state, std::optional<std::size_t>& picture_request) {
    // Emptied before the picker is called, so that one click leads to one picker, also when the
    // user cancels or the import fails.
    const auto asked = std::exchange(picture_request, std::nullopt);
    if (!asked) return;
    const auto picture = picture_import::pick_picture(host, state);
    // No picture, or a value that is not an object, leaves the cut's canvas as it was; get_object
    // below needs an object.
    if (!picture || !picture->is_object()) return;
    (void)cut_canvas::set_cut_canvas(state, *asked, looks::CanvasImage{picture->get_object()}, "cut-canvas-image");
}

}  // namespace kavro_editor::editor::details
