// The pick card over the chat pages, and its thumbnails.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/pick_pictures.h"
#include "kavro_editor/chat/run_keep.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/import.h"
#include "kavro_media/picture.h"
#include "kavro_media/thumbs.h"
#include "kavro_os/dialogs.h"

namespace kavro_editor::chat::pick_card {

using ui::Rect;
using widgets::LEFT_CENTER;
using widgets::LEFT_TOP;

// ---- Thumbnails ----

PickPictures::PickPictures(std::shared_ptr<kavro_net::http::Http> http, std::function<void()> wake,
                           std::vector<std::string> stand_in_hosts) {
    // The loader owns copies of what it needs and captures no pointer to this object. It returns
    // nothing on a refused address or a failed fetch, so callers can't tell those cases apart.
    auto loader = [deps = run_keep::KeepDeps{std::move(http), std::move(stand_in_hosts)}](
                      const std::string& url) -> std::optional<kavro_media::picture::Picture> {
        // A data URL carries its own bytes, so it is decoded directly and skips both the host
        // check and the network.
        if (url.starts_with("data:"))
            return kavro_media::picture::load_thumb(kavro_media::picture::DataUrl{url}, THUMB_HEIGHT);
        // The address is checked before any request is made, so a refused one causes no traffic.
        if (!run_keep::allowed(url, deps.stand_in_hosts)) return std::nullopt;
        const auto bytes = run_keep::get(deps, url);
        if (!bytes) return std::nullopt;
        return kavro_media::picture::load_picture(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), THUMB_HEIGHT);
    };
    store_ = std::make_unique<kavro_media::thumbs::ThumbStore>(
        std::move(loader),
        [wake = std::move(wake)] {
            // The callback may be empty, and calling an empty std::function throws.
            if (wake) wake();
        },
        kavro_media::thumbs::ThumbOptions{.capacity = 700, .workers = 6, .retry_ms = 30'000});
}

// Textures belong to the window and are not freed with the map, so they are released by hand here.
// The window must therefore still exist. window_ stays null until the first picture gets as far as
// an upload.
PickPictures::~PickPictures() {
    if (window_ != nullptr)
        for (const auto& [url, tex] : textures_) window_->free_texture(tex.id);
}

// Returns an uploaded texture at once, else tries to turn a loaded picture into one. An empty
// result covers both "not ready yet" and "failed", so callers draw a plain box and ask again on
// the next frame.
std::optional<ui::Texture> PickPictures::texture(ui::Gui& gui, const std::string& url) {
    if (const auto it = textures_.find(url); it != textures_.end()) return it->second;
    // The interface never waits on a worker: a busy store is asked again next frame.
    const auto picture = store_->get(url, kavro_media::thumbs::Lookup::Try);
    // The upload trusts the stated size, so the pixel buffer must match it at four bytes a pixel:
    // 2 by 3 needs 24. The product is made in size_t so that large sides don't overflow.
    if (!picture || picture->width == 0 || picture->height == 0 ||
        picture->rgba.size() != std::size_t{picture->width} * picture->height * 4)
        return std::nullopt;
    auto& window = gui.window();
    window_ = &window;
    const kavro_os::window::Image image{static_cast<int>(picture->width), static_cast<int>(picture->height),
                                        picture->rgba};
    const auto id = window.load_texture(fmt::format("pick:{}", url), image);
    // A failed upload is not remembered, so the next call for this URL tries again.
    if (!id) return std::nullopt;
    const ui::Texture tex{*id, image.width, image.height};
    textures_.emplace(url, tex);
    return tex;
}

// ---- The card ----

namespace {

constexpr float CARD_PAD = 22;

// What one frame's clicks asked for beyond the card itself. Tile, search and leave choices are
// written straight into the card, while these requests wait until draw has finished the layer.
struct Outcome {
    std::optional<std::size_t> own;  ///< the part whose own file was asked for
    std::optional<Answers> answer;
    bool stop = false;
};

// Returns the height the text took, which callers add to their running y. The width is held to at
// least 1 for very narrow windows.
float wrapped(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color color, float x, float y,
              float width) {
    return widgets::paragraph(ui, text, font, color, x, y, std::max(1.0f, width));
}

// A square with sides of 2r and a corner radius of r comes out as a circle.
void ring(const ui::Ui& ui, float cx, float cy, float r, ui::Color color, float width) {
    ui::stroke_rect(ui, Rect{cx - r, cy - r, cx + r, cy + r}, color, r, width);
}
void dot(const ui::Ui& ui, float cx, float cy, float r, ui::Color color) {
    ui::fill_rect(ui, Rect{cx - r, cy - r, cx + r, cy + r}, color, r);
}

// Only reports the click and leaves the choice to the caller. The id mixes part and name, so the
// same option in two parts doesn't share hover or click state.
bool option(const ui::Ui& ui, const theme::Palette& p, const Rect& r, std::size_t part, std::string_view name,
            std::string_view label, bool selected) {
    const auto got = widgets::hit(ui, r, ui.id_of("pick-option", part, name), label, widgets::Sense::Click);
    if (got.hovered) ui::pointing_hand();
    const float cx = r.min_x + 10, cy = r.center_y();
    if (selected) {
        ring(ui, cx, cy, 8, p.accent, 1.5f);
        dot(ui, cx, cy, 4.5f, p.accent);
    } else {
        ring(ui, cx, cy, 8, p.faint, 1.5f);
    }
    widgets::text(ui, LEFT_CENTER, label, fonts::jk(600, 13), got.hovered ? p.accent : p.text, r.min_x + 26, cy, 0);
    return got.clicked;
}

// The picture over the whole rectangle, centre-cropped.
void cover(const ui::Ui& ui, const ui::Texture& tex, const Rect& r, float radius) {
    const float tw = std::max(1, tex.width), th = std::max(1, tex.height);
    // The larger of the two scales fills the rectangle and lets the other axis overflow. A 200x100
    // texture in a 100x100 box gives s = 1, u = 0.5 and v = 1, so the middle half is shown, from
    // 0.25 to 0.75 across.
    const float s = std::max(r.width() / tw, r.height() / th);
    const float u = r.width() / (tw * s), v = r.height() / (th * s);
    ui::image(ui, tex, r, (1 - u) / 2, (1 - v) / 2, (1 + u) / 2, (1 + v) / 2, ui::WHITE, radius);
}

ui::Color halfway(ui::Color a, ui::Color b) {
    const auto mean = [](std::uint8_t x, std::uint8_t y) {
        // The added 1 rounds halves up: 10 and 13 give 12. The sum is wider than a byte, so 255
        // and 255 still give 255.
        return static_cast<std::uint8_t>((static_cast<unsigned>(x) + y + 1) / 2);
    };
    return {mean(a.r, b.r), mean(a.g, b.g), mean(a.b, b.b), 255};
}

void tile(const ui::Ui& ui, const theme::Palette& p, PickPictures& pictures, PickCard& card, std::size_t part,
          std::size_t k, const Rect& r) {
    const auto got = widgets::hit(ui, r, ui.id_of("pick-tile", part, k),
                                  fmt::format("Part {} \u00b7 picture {}", part + 1, k + 1), widgets::Sense::Click);
    if (got.hovered) ui::pointing_hand();
    // k is the position in this ask's choices, the same index answers() later looks up. It is
    // stored before the selection is read below, so a clicked tile is drawn as chosen in the same
    // frame.
    if (got.clicked) card.choices[part].what = Choice::Tile{k};
    // This fill is what the user sees while the picture is still loading or can't be loaded.
    ui::fill_rect(ui, r, p.control, 10);
    const auto& candidate = card.asks[part].choices[k];
    if (const auto url = tile_url(candidate)) {
        if (const auto tex = pictures.texture(ui.gui(), *url)) cover(ui, *tex, r, 10);
    }
    if (candidate.kind == "video") {
        const Rect badge{r.max_x - 44, r.max_y - 24, r.max_x - 6, r.max_y - 6};
        ui::fill_rect(ui, badge, ui::Color{0, 0, 0, 160}, 5);
        widgets::text(ui, widgets::CENTER, "Clip", fonts::jk(700, 10.5f), ui::WHITE, badge.center_x(), badge.center_y(),
                      0);
    }
    // Any other kind of choice yields null here, so picking search, own or leave clears the mark
    // from all tiles of the part.
    const auto* chosen = std::get_if<Choice::Tile>(&card.choices[part].what);
    const bool selected = chosen != nullptr && chosen->index == k;
    if (selected) {
        ui::stroke_rect(ui, r, p.accent, 10, 2.5f);
    } else if (got.hovered) {
        ui::stroke_rect(ui, r, halfway(p.line, p.text), 10, 1.5f);
    } else {
        ui::stroke_rect(ui, r, p.line, 10, 1);
    }
    const float cx = r.min_x + 16, cy = r.min_y + 16;
    if (selected) {
        dot(ui, cx, cy, 9, p.accent);
        ring(ui, cx, cy, 9, ui::WHITE, 1.5f);
        dot(ui, cx, cy, 3.5f, ui::WHITE);
    } else {
        dot(ui, cx, cy, 9, ui::Color{0, 0, 0, 110});
        ring(ui, cx, cy, 9, ui::WHITE, 1.5f);
    }
}

// One part's block from `y`; the y after it.
float part_block(const ui::Ui& ui, const theme::Palette& p, PickPictures& pictures, PickCard& card, std::size_t i,
                 float x0, float y, float w, Outcome& out) {
    const auto& ask = card.asks[i];
    // A reference, so assigning to choice.what below changes the card itself.
    auto& choice = card.choices[i];
    widgets::text(ui, LEFT_CENTER, part_label(i, card.asks.size(), ask.phrase), fonts::jk(700, 11.5f), p.faint, x0,
                  y + 8, 0);
    // at is the running y: each piece is drawn at it and then adds its own height, so the steps
    // must stay in visual order.
    float at = y + 22;
    at += wrapped(ui, fmt::format("\u201c{}\u201d", ask.text), fonts::jk(600, 15), p.text, x0, at, w);
    at += 4;
    at += wrapped(ui, reason_of(ask), fonts::jk(600, 12.5f), p.accent, x0, at, w);
    if (!kavro_core::text::trim(ask.show).empty()) {
        at += 4;
        at += wrapped(ui, fmt::format("Should show: {}", ask.show), fonts::jk(500, 12.5f), p.muted, x0, at, w);
    }
    if (ask.words) {
        at += 4;
        at += wrapped(ui, fmt::format("Found with your words: \u201c{}\u201d", *ask.words), fonts::jk(600, 12.5f),
                      p.accent, x0, at, w);
    }
    at += 6;
    if (!ask.choices.empty()) {
        // Four tiles a row leave three gaps of 8, hence the 24. At the full card width w is 736,
        // so a tile is 178 wide and about 100 high.
        const float tw = (w - 24) / 4, th = tw * 9 / 16;
        // Rounds up: 5 pictures give (5 + 3) / 4 = 2 rows.
        const std::size_t rows = (ask.choices.size() + 3) / 4;
        for (std::size_t k = 0; k < ask.choices.size(); ++k) {
            // Column is k % 4 and row is k / 4, so k = 5 lands in the second column of the second
            // row.
            const Rect r = Rect::xywh(x0 + static_cast<float>(k % 4) * (tw + 8),
                                      at + static_cast<float>(k / 4) * (th + 8), tw, th);
            tile(ui, p, pictures, card, i, k, r);
        }
        // rows is at least 1 in this branch, so the unsigned rows - 1 can't wrap around.
        at += static_cast<float>(rows) * th + static_cast<float>(rows - 1) * 8 + 4;
    } else {
        at += wrapped(ui, "No pictures were found for it.", fonts::jk(500, 12.5f), p.muted, x0, at, w) + 8;
    }
    if (ask.can_search) {
        // Read before the click is handled, so the words field first appears on the frame after
        // it. That is why the click leaves a focus request on the card.
        const bool on = std::holds_alternative<Choice::Search>(choice.what);
        if (option(ui, p, Rect::xywh(x0, at, 200, 28), i, "search", "Search with my words", on) && !on) {
            // The typed text lives in card.words, not in the choice, so switching to another
            // option and back keeps it.
            choice.what = Choice::Search{};
            card.focus = i;
        }
        at += 30;
        if (on) {
            const Rect box = Rect::xywh(x0 + 26, at, std::min(w - 26, 460.0f), 36);
            ui::fill_rect(ui, box, p.field, 10);
            ui::stroke_rect(ui, box, p.line, 10, 1);
            // The focus request is used once. If it were not cleared, the field would take the
            // keyboard back on every frame.
            const bool take = card.focus == i;
            if (take) card.focus.reset();
            (void)widgets::text_edit(ui, Rect{box.min_x + 12, box.min_y + 9, box.max_x - 12, box.max_y - 9},
                                     ui.id_of("ai-pick-words", i), card.words[i], fonts::jk(500, 13), p.text,
                                     "Your words", take, false,
                                     widgets::FieldHint{"e.g. the lunar module on the Moon", p.faint});
            at += 42;
        }
    }
    // This points into choice.what, so nothing may assign a new choice until its last use below.
    // The "Leave it" option, which does assign one, therefore comes after it.
    const auto* own = std::get_if<Choice::Own>(&choice.what);
    // A click here only asks for a file. The choice itself changes in own_file once a usable file
    // is in hand, so the earlier choice stands until then.
    if (option(ui, p, Rect::xywh(x0, at, 240, 28), i, "own", "Use my own picture or clip", own != nullptr)) out.own = i;
    at += 30;
    if (own != nullptr) {
        const Rect box = Rect::xywh(x0 + 26, at, 96, 54);
        ui::fill_rect(ui, box, p.control, 8);
        if (const auto url = tile_url(own->visual)) {
            if (const auto tex = pictures.texture(ui.gui(), *url)) cover(ui, *tex, box, 8);
        }
        ui::stroke_rect(ui, box, p.accent, 8, 2);
        const float mid = box.center_y();
        widgets::text(ui, LEFT_CENTER, fmt::format("Your file: {}", own->name), fonts::jk(600, 13), p.text, x0 + 134,
                      mid - 9, std::max(1.0f, w - 160));
        const Rect change{x0 + 134, mid + 4, x0 + 254, mid + 24};
        const auto link =
            widgets::hit(ui, change, ui.id_of("pick-own-change", i), "Choose another file", widgets::Sense::Click);
        if (link.hovered) ui::pointing_hand();
        widgets::text(ui, LEFT_CENTER, "Choose another file", fonts::jk(600, 12), p.accent, change.min_x,
                      change.center_y(), 0);
        // Goes through the same request as the option above, and the current file stays chosen
        // unless a new one replaces it.
        if (link.clicked) out.own = i;
        // The preview box is 54 high, with 8 of space below it.
        at += 62;
    }
    if (option(ui, p, Rect::xywh(x0, at, 200, 28), i, "leave", "Leave it",
               std::holds_alternative<Choice::Leave>(choice.what)))
        choice.what = Choice::Leave{};
    at += 34;
    return at;
}

// Draws the whole card and returns the frame's requests. Its height depends on content that is
// measured only while drawing, so each frame sizes the card from the height the previous one
// stored.
Outcome card_view(const ui::Ui& ui, const theme::Palette& p, PickPictures& pictures, PickCard& card,
                  const Rect& screen) {
    Outcome out;
    (void)widgets::hit_below(ui, screen, ui.id_of("pick-backdrop"), "");
    backdrop::scrim(ui, screen, p.scrim);
    // Keeps 48 of the window's height free and stops at 820, beyond which the parts scroll.
    const float limit = std::min(screen.height() - 48, 820.0f);
    float height = limit;
    // A window too low for the shortest card gets a card as tall as it allows.
    if (card.height > 0) height = std::max(std::min(card.height + 130, limit), std::min(240.0f, limit));
    // A card that grows or shrinks (a words field opened, a part's pictures arrived) eases to its new height; the
    // first height its content gives is taken at once (a new key starts where it is asked to).
    height = inspector::animate_value(ui, ui.id_of("pick-card-height", card.height > 0), height, 0.16f);
    const float width = std::min(screen.width() - 32, 780.0f);
    const Rect c = Rect::xywh(screen.center_x() - width / 2, screen.center_y() - height / 2, width, height);
    ui::shadow(ui, c, p.shadow, 16, 0, 12, 32);
    ui::fill_rect(ui, c, p.card, 16);
    ui::stroke_rect(ui, Rect{c.min_x - 1, c.min_y - 1, c.max_x + 1, c.max_y + 1}, p.line, 17, 1);
    (void)widgets::hit_below(ui, c, ui.id_of("pick-card"), "Choose pictures");

    const float x0 = c.min_x + CARD_PAD, w = c.width() - 2 * CARD_PAD;
    (void)wrapped(ui, "Choose pictures", fonts::jk(680, 16), p.text, x0, c.min_y + 20, w);
    widgets::text(ui, LEFT_CENTER, subtitle(card.asks.size()), fonts::jk(500, 12.5f), p.muted, x0, c.min_y + 50, w);
    ui::line(ui, c.min_x, c.min_y + 70, c.max_x, c.min_y + 70, p.line, 1);
    ui::line(ui, c.min_x, c.max_y - 60, c.max_x, c.max_y - 60, p.line, 1);

    // The scroll area lies between the two rules, so the title and the buttons stay put while the
    // parts move.
    const Rect body{c.min_x, c.min_y + 71, c.max_x, c.max_y - 60};
    const auto scroll = ui::begin_scroll(ui, "ai-pick-scroll", body);
    const float top = scroll.top;
    const float sx0 = scroll.left + CARD_PAD;
    float y = top + 16;
    for (std::size_t i = 0; i < card.asks.size(); ++i) {
        // Each block returns where the next one starts. All parts share one Outcome, so a later
        // part's file request would replace an earlier one's.
        y = part_block(scroll.ui, p, pictures, card, i, sx0, y, w, out);
        if (i + 1 < card.asks.size()) {
            ui::line(scroll.ui, sx0, y, sx0 + w, y, p.line, 1);
            y += 16;
        }
    }
    // Stored on the card for the next frame's sizing and given to the scroll area as its content
    // height.
    card.height = y - top + 8;
    ui::end_scroll(card.height);

    const float by = c.max_y - 46;
    const float use_w = widgets::small_button_width(ui, "Use my picks");
    const float leave_w = widgets::small_button_width(ui, "Leave them all");
    const float stop_w = widgets::small_button_width(ui, "Stop the video");
    const Rect use = Rect::xywh(c.max_x - CARD_PAD - use_w, by, use_w, 32);
    // Placed from the left edge of the button beside it, so widths that change with the label
    // can't make the two overlap.
    const Rect leave = Rect::xywh(use.min_x - 8 - leave_w, by, leave_w, 32);
    const Rect stop = Rect::xywh(x0, by, stop_w, 32);
    if (widgets::button(ui, p, use, "Use my picks", std::nullopt, widgets::ButtonKind::Primary, true, true).clicked)
        out.answer = card.answers();
    // Ignores whatever was chosen on the card and builds one default answer per part, so the list
    // still matches the asks in length.
    if (widgets::button(ui, p, leave, "Leave them all", std::nullopt, widgets::ButtonKind::Outline, true, true).clicked)
        out.answer = PickAnswer::from_elem(card.asks.size(), PickAnswer{});
    if (widgets::button(ui, p, stop, "Stop the video", std::nullopt, widgets::ButtonKind::Plain, true, true).clicked)
        out.stop = true;
    return out;
}

// The owner's own file for part `i`: canned answers first, else the file dialog. A cancel changes nothing.
void own_file(AppSide& app, PickCard& card, std::size_t i) {
    auto& dialogs = app.dialogs();
    const kavro_os::dialogs::Request request{
        kavro_os::dialogs::Kind::Open,
        "Your picture or clip",
        {{"Pictures and clips", {"jpg", "jpeg", "png", "webp", "mp4", "mov", "m4v", "webm"}}},
        {}};
    const auto chosen = dialogs.ask(request);
    // A dialog problem is reported before the empty check, because a failed dialog may also return
    // no file.
    if (const auto problem = dialogs.take_problem()) app.toast(*problem, true);
    if (chosen.empty()) return;
    const auto& file = chosen.front();
    // The file is brought in through the card's project folder. On failure the user is told and
    // the part keeps the choice it had.
    auto visual = kavro_media::import::own_visual_into(card.project_folder, file);
    if (!visual) {
        app.toast(fmt::format("That file can\u2019t be used: {}", visual.error().text), true);
        return;
    }
    // The name is kept just for display, so bytes that aren't valid UTF-8 are replaced rather than
    // refused.
    card.choices[i].what = Choice::Own{std::move(*visual), kavro_core::utf8::lossy(file.filename().string())};
}

}  // namespace

// Runs one frame of the card: takes it out of the run state, draws it, then either sends a reply
// or puts it back. Without a card it does nothing.
void draw(AppSide& app, screens::ChatUi& state) {
    auto& run = state.video;
    if (!run.card) return;
    PickCard card = std::move(*run.card);
    // Moving out of an optional leaves it engaged, so it must be reset by hand. Otherwise an
    // emptied card would be drawn on the next frame after an answer.
    run.card.reset();
    const Rect screen = ui::content_rect();
    const theme::Palette p = app.palette();
    // Made on the first draw and kept in the run state, so loaded thumbnails survive from frame to
    // frame. With no stock service the host list is simply empty.
    if (!run.pictures) {
        const auto& net = app.network();
        std::vector<std::string> hosts;
        if (net.stock) hosts = net.stock->endpoints().stand_in_hosts;
        run.pictures = std::make_shared<PickPictures>(net.http, app.gui().window().waker(), std::move(hosts));
    }
    const ui::Ui ui = ui::begin_floating(app.gui(), "ai-pick-pictures", screen);
    const Outcome out = card_view(ui, p, *run.pictures, card, screen);
    ui::end_floating();
    // The file dialog opens only after the floating layer has ended, so it does not interrupt a
    // half-drawn frame.
    if (out.own) own_file(app, card, *out.own);
    // A stop wins over an answer given in the same frame.
    if (out.stop) {
        // The cancel flag is raised before the empty reply goes out, so a receiver woken by that
        // reply can already find the work cancelled.
        if (run.working) run.working->cancel->store(true, std::memory_order_release);
        std::move(card).send(std::nullopt);
    } else if (out.answer) {
        // Sending uses the card up and run.card stays empty, which is what takes the card off the
        // screen.
        std::move(card).send(*out.answer);
    } else {
        // No decision yet, so the card goes back with its choices, typed words and measured height
        // for the next frame.
        run.card = std::move(card);
    }
}

}  // namespace kavro_editor::chat::pick_card
