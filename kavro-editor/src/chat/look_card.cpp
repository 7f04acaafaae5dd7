// The look card: six questions about a video run in one card, each a row of tiles with a springing highlight.
#include "kavro_editor/chat/look_card.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/thread.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/folders.h"

namespace kavro_editor::chat::look_card {

using ui::Color;
using ui::Rect;
using widgets::CENTER;
using widgets::LEFT_CENTER;
using widgets::RIGHT_CENTER;

namespace {

// A style is known elsewhere by its place in this table, so the order ties together the picks, the
// tiles and the pictures; each id is also the name of its jpg. Adding or removing a row means
// changing the 12 in LIMITS and in the styles loop, and the clamps to 11.
constexpr Style STYLES[] = {
    {"cinematic", "Cinematic reflective"},
    {"explainer", "Stock + data explainer"},
    {"map", "Map documentary"},
    {"archival", "Archival collage"},
    {"truecrime", "True crime"},
    {"horror", "Horror & mystery"},
    {"money", "Money & business"},
    {"tech", "Tech & AI"},
    {"nature", "Nature & wildlife"},
    {"motivation", "Motivation"},
    {"kids", "Kids & fun facts"},
    {"reel", "Fast reel"},
};
// The styles' pictures, in the styles' order; none without a styles folder.
real_chat::Pics style_pictures() {
    real_chat::Pics pics;
    const auto folder = kavro_os::folders::env("KAVRO_DESIGN_STYLES");
    if (!folder || folder->empty()) return pics;
    pics.folder = std::filesystem::path(*folder);
    for (const auto& s : STYLES) {
        pics.sources.push_back(
            {real_chat::Pics::Source::Kind::File, (*pics.folder / fmt::format("{}.jpg", s.id)).string()});
    }
    return pics;
}
// Read in step with QUALITIES: format 2 is 9:16 at 1080p, format 3 is 9:16 at 720p. ratio_glyph
// also counts on the wide formats being places 0 and 1.
constexpr std::string_view RATIOS[] = {"16:9", "16:9", "9:16", "9:16"};
constexpr std::string_view QUALITIES[] = {"1080p", "720p", "1080p", "720p"};
constexpr std::string_view MEDIA[][2] = {{"Pictures + clips", "Photos and video clips"},
                                         {"Pictures only", "Still photos"},
                                         {"Clips only", "Moving footage"}};
constexpr std::string_view TRANSITIONS[] = {"Dissolve", "Fade through black", "Push left", "Wipe", "None"};
constexpr std::string_view SPEEDS[][2] = {{"Fast", "One check, ready sooner"}, {"Best", "Every picture checked twice"}};
// How many answers each question has, indexed by the same fields as a Choice. card() clamps every
// pick to its limit minus one before anything is drawn.
constexpr std::size_t LIMITS[6] = {4, 3, 5, 2, 12, 2};

constexpr Color A0 = Color::hex(0xD9A35B), A1 = Color::hex(0x8A4B2A);
constexpr Color B0 = Color::hex(0x4C7AA8), B1 = Color::hex(0x1D3557);

constexpr auto GLIDING = std::chrono::milliseconds(16);
constexpr auto PLAYING = std::chrono::milliseconds(33);

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Glides work in coordinates relative to the card. When the card itself moves, as in scrolling,
// the target stays the same and the highlight moves with the card instead of springing after it.
Rect relative(const Rect& r, float x, float y) { return {r.min_x - x, r.min_y - y, r.max_x - x, r.max_y - y}; }

// The question of a section on the left and its current answer on the right.
void section_label(const ui::Ui& ui, const theme::Palette& p, std::string_view question, std::string_view value,
                   float left, float right, float top) {
    widgets::text(ui, LEFT_CENTER, question, fonts::sf(590, 12), p.muted, left, top + 13, 0);
    widgets::text(ui, RIGHT_CENTER, value, fonts::sf(590, 12), p.accent, right, top + 13, 0);
}

// Gradient B at `amount` over `band`, within `strip`.
void overlay(const ui::Ui& ui, const Rect& strip, const Rect& band, float amount) {
    if (amount <= 0) return;
    // Only the overlap of strip and band is painted, but the gradient is laid over the whole band.
    // A band sliding in therefore brings its colours along instead of having them squeezed into
    // the visible part.
    const Rect r{std::max(strip.min_x, band.min_x), std::max(strip.min_y, band.min_y),
                 std::min(strip.max_x, band.max_x), std::min(strip.max_y, band.max_y)};
    if (r.width() <= 0 || r.height() <= 0) return;
    ui::push_clip(ui, r);
    gradient(ui, band, B0.times(amount), B1.times(amount));
    ui::pop_clip(ui);
}

// A transition's preview in its strip at time `time`; `playing` while its tile is picked or hovered.
void preview(const ui::Ui& ui, const Rect& strip, std::size_t kind, bool playing, double time) {
    ui::push_clip(ui, strip);
    gradient(ui, strip, A0, A1);
    ui::pop_clip(ui);
    if (!playing) return;
    // The phase p runs from 0 to 1 every 2.6 seconds, and each letter below is a ramp over part of
    // it: a covers 0.25 to 0.6, b 0.9 to 1. At time 1.3, p is 0.5, so a is about 0.71, f about
    // 0.83, and b and c are still 0.
    const auto p = static_cast<float>(std::fmod(time, 2.6) / 2.6);
    const float a = clamp01((p - 0.25f) / 0.35f), b = clamp01((p - 0.9f) / 0.1f), c = clamp01((p - 0.5f) / 0.2f);
    const float d = clamp01((p - 0.25f) / 0.17f), e = clamp01((p - 0.52f) / 0.18f), f = clamp01((p - 0.25f) / 0.3f);
    const float W = strip.width();
    const auto cube = [](float v) { return v * v * v; };
    switch (kind) {
        case 0:
            // f brings the second gradient in and b takes it out again over the last tenth, so the
            // loop restarts from the first gradient without a jump.
            overlay(ui, strip, strip, f * (1 - b));
            break;
        case 1: {
            overlay(ui, strip, strip, c * (1 - b));
            // Black rises with d until p is 0.42, stays full until 0.52 and clears by 0.7. It is
            // painted after the second gradient, whose own rise starts at 0.5, so that start is
            // hidden under the black.
            const float alpha = d * (1 - e) * 255;
            if (alpha > 0) ui::fill_rect(ui, strip, Color{0, 0, 0, static_cast<std::uint8_t>(std::lround(alpha))});
            break;
        }
        case 2: {
            // The band starts one full width to the right, eases to the strip's left edge as a
            // grows, then leaves to the left as b grows. With W = 100 and a = 0.5 it is 100 *
            // 0.125 = 12.5 to the right of its resting place.
            const float from = strip.min_x + W * cube(1 - a) - W * (1 - cube(1 - b));
            overlay(ui, strip, Rect{from, strip.min_y, from + W, strip.max_y}, 1);
            break;
        }
        case 3:
            // Here the band's right edge advances with a while the left edge waits, then b moves
            // the left edge across to close it. Unlike the push, the band changes width, and its
            // gradient with it.
            overlay(ui, strip,
                    Rect{strip.min_x + W * (1 - cube(1 - b)), strip.min_y, strip.min_x + W * (1 - cube(1 - a)),
                         strip.max_y},
                    1);
            break;
        default:
            // A hard cut: the second gradient shows for the second half of the loop, from 1.3 to
            // 2.6 seconds.
            if (p >= 0.5f) overlay(ui, strip, strip, 1);
            break;
    }
    // Reached only while playing, since a resting tile returns early. Tiles at rest therefore ask
    // for no further frames.
    ui.gui().window().repaint_after(PLAYING);
}

// The small picture of a size row: the frame's shape with a line across its lower part.
void ratio_glyph(const ui::Ui& ui, std::size_t format, float x, float y, Color ink) {
    const bool wide = format < 2;
    const float w = wide ? 40 : 16, h = wide ? 22 : 28;
    // Both shapes are centred in a space 28 high, so a wide frame of height 22 is moved down by
    // (28 - 22) / 2 = 3.
    const Rect r = Rect::xywh(x, y + (28 - h) / 2, w, h);
    ui::stroke_rect(ui, r, ink, 4, 2);
    const float ly = r.max_y - 0.24f * h;
    ui::line(ui, r.min_x + 0.2f * w, ly, r.min_x + 0.8f * w, ly, ink, 2);
}

void play_triangle(const ui::Ui& ui, const Rect& frame, Color ink) {
    const float cx = frame.center_x(), cy = frame.center_y();
    const std::pair<float, float> tri[] = {{cx - 2.5f, cy - 3.5f}, {cx + 3.5f, cy}, {cx - 2.5f, cy + 3.5f}};
    ui::fill_convex(ui, tri, ink);
}

// The media icon of a tile, its frames spread apart by `t`.
void media_icon(const ui::Ui& ui, const theme::Palette& p, std::size_t kind, float x, float y, float t, Color ink) {
    const auto frame = [&](float dx, float dy) { return Rect::xywh(x + dx, y + dy, 20, 15); };
    // Clips only is one frame with a small square beside it. It returns before t is used, so this
    // icon does not spread.
    if (kind == 2) {
        const Rect clip = frame(0, 2);
        ui::stroke_rect(ui, clip, ink, 3, 2);
        play_triangle(ui, clip, ink);
        ui::fill_rect(ui, Rect::xywh(x + 26, y + 6, 8, 8), ink, 2);
        return;
    }
    // The back frame moves left and down while the front one moves right and up. At t = 0 their
    // offsets are (0, 3) and (6, 0); at t = 1 they are (-2, 5) and (9, -1).
    ui::stroke_rect(ui, frame(-2 * t, 2 * t + 3), ink, 3, 2);
    const Rect clip = frame(3 * t + 6, -t);
    // The front frame is filled with the tile's own colour first, so the outline of the frame
    // behind does not show through it.
    ui::fill_rect(ui, clip, tile_fill(p), 3);
    ui::stroke_rect(ui, clip, ink, 3, 2);
    if (kind == 0) play_triangle(ui, clip, ink);
}

}  // namespace

// Moves the highlight towards target as a damped spring on x, y, width and height, and returns
// whether it is still under way. The first call jumps straight to the target, so a new card opens
// with its highlights in place rather than flying in from the corner.
bool Glide::step(const Rect& target, float dt) {
    const std::array<float, 4> goal{target.min_x, target.min_y, target.width(), target.height()};
    if (!started) {
        position = goal;
        velocity = {};
        started = true;
        return false;
    }
    // The frame's time is cut into steps of at most about 8 ms to keep the spring stable after a
    // slow frame: a dt of 0.05 gives ceil(6.25) = 7 steps of about 7 ms each.
    const int n = std::max(static_cast<int>(std::ceil(dt / 0.008f)), 1);
    const float h = dt / static_cast<float>(n);
    for (int s = 0; s < n; ++s) {
        for (std::size_t k = 0; k < 4; ++k) {
            // Stiffness 245, damping 36 and mass 1.2. Critical damping would be 2 * sqrt(245 *
            // 1.2), about 34.3, so the spring is just past it and settles from rest without
            // swinging over. Changing one number alone can bring an overshoot.
            const float acc = (-245 * (position[k] - goal[k]) - 36 * velocity[k]) / 1.2f;
            velocity[k] += acc * h;
            position[k] += velocity[k] * h;
        }
    }
    bool moving = false;
    for (std::size_t k = 0; k < 4; ++k) {
        // Each component snaps to its goal once both distance and speed are small. Testing
        // distance alone would stop a spring that is only passing through. Without the snap it
        // would creep towards the goal and keep asking for frames.
        if (std::abs(position[k] - goal[k]) < 0.15f && std::abs(velocity[k]) < 0.15f) {
            position[k] = goal[k];
            velocity[k] = 0;
        } else {
            moving = true;
        }
    }
    return moving;
}

Rect Glide::at(float x, float y) const {
    return Rect::xywh(x + position[0], y + position[1], position[2], position[3]);
}

std::optional<ui::Texture> style_picture(screens::ChatUi& state, ui::Gui& gui, std::size_t place) {
    // The picture list is built on the first call and kept in the state, so the environment
    // variable is read once per state and a later change to it is not noticed.
    if (!state.style_pics) state.style_pics = std::make_shared<const real_chat::Pics>(style_pictures());
    state.style_previews.show(gui, state.style_pics);
    if (place >= std::size(STYLES)) return std::nullopt;
    return state.style_previews.texture(gui, real_chat::Pic{place});
}

std::optional<std::size_t> style_place(std::string_view id) {
    for (std::size_t i = 0; i < std::size(STYLES); ++i) {
        if (STYLES[i].id == id) return i;
    }
    return std::nullopt;
}

// This and the lookups below clamp a place that is too large to the last entry instead of failing:
// ratio(9) gives the same as ratio(3), "9:16".
const Style& style(std::size_t place) { return STYLES[std::min<std::size_t>(place, 11)]; }
std::string_view ratio(std::size_t format) { return RATIOS[std::min<std::size_t>(format, 3)]; }
std::string_view quality(std::size_t format) { return QUALITIES[std::min<std::size_t>(format, 3)]; }
std::string_view media(std::size_t visuals) { return MEDIA[std::min<std::size_t>(visuals, 2)][0]; }
std::string_view transition(std::size_t t) { return TRANSITIONS[std::min<std::size_t>(t, 4)]; }
std::string_view speed(std::size_t s) { return SPEEDS[std::min<std::size_t>(s, 1)][0]; }

float height(float width) {
    // Must agree with the layout in card(), which works out the same height. For a width of 600,
    // inner is 568, a tile (568 - 24) / 4 = 136 with three gaps of 8, a row 76.5 + 26 = 102.5, and
    // the card 307.5 + 656 = 963.5. A section that changes size needs the 656 changed in both
    // places.
    const float inner = width - 32, tile = (inner - 24) / 4, row = tile * 9 / 16 + 26;
    return 3 * row + 656;
}

Color tile_fill(const theme::Palette& p) { return p.night ? p.bg : p.card; }
Color accent_tint(const theme::Palette& p) { return p.accent_fill.times(p.night ? 0.13f : 0.08f); }

float frame_step(double& last_clock) {
    const double now = ui::clock();
    // A negative last_clock means no frame has been drawn yet, and 16 ms is assumed. The clamp
    // below limits what the springs see: a card drawn again after 3 seconds advances by 0.05, not
    // by 3.
    const double dt = last_clock < 0 ? 0.016 : now - last_clock;
    last_clock = now;
    return std::clamp(static_cast<float>(dt), 0.001f, 0.05f);
}

void tile_frame(const ui::Ui& ui, const theme::Palette& p, const Rect& rect, bool hovered, bool dim) {
    ui::fill_rect(ui, rect, tile_fill(p), 14);
    // dim wins over hovered, so an unpicked tile on a locked card does not light up under the
    // pointer.
    const Color edge = dim ? p.line.times(0.6f) : hovered ? p.faint : p.line;
    ui::stroke_rect(ui, rect, edge, 14, 1);
}

void gradient(const ui::Ui& ui, const Rect& rect, Color a, Color b) {
    const auto avg = [](std::uint8_t x, std::uint8_t y) {
        // Adding as int avoids overflow in a byte, and halves round up: 217 and 138 give 177.5,
        // stored as 178.
        return static_cast<std::uint8_t>(std::lround((static_cast<int>(x) + static_cast<int>(y)) / 2.0));
    };
    const Color mid{avg(a.r, b.r), avg(a.g, b.g), avg(a.b, b.b), 255};
    ui::gradient_rect(ui, rect, a, mid, b, mid);
}

void tick(const ui::Ui& ui, const theme::Palette& p, const Rect& tile, float t) {
    if (t <= 0.01f) return;
    const float cx = tile.max_x - 13, cy = tile.min_y + 13, r = 9 * t;
    // The corner radius is half the square's side, which makes it a circle. It grows from its
    // centre as t goes to 1.
    ui::fill_rect(ui, Rect{cx - r, cy - r, cx + r, cy + r}, p.accent_fill, r);
    const float s = 11 * t;
    icons::paint(ui, Rect{cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2}, "check", ui::WHITE, s);
}

void highlight(const ui::Ui& ui, const theme::Palette& p, const Rect& rect) {
    ui::fill_rect(ui, rect, accent_tint(p), 14);
    ui::stroke_rect(ui, rect, p.accent_fill, 14, 1.5f);
}

bool arrived(const Glide& g, const Rect& tile, float card_x, float card_y) {
    // A glide that has not started will jump to its tile, so it counts as arrived. The picked tile
    // then has its accent and check mark from the first frame.
    if (!g.started) return true;
    const Rect at = g.at(card_x, card_y);
    // Near is enough: within 24 of the tile's centre the tile starts to react, before the spring
    // has settled.
    return std::hypot(at.center_x() - tile.center_x(), at.center_y() - tile.center_y()) < 24;
}

namespace {

// One frame of a look card: what its sections draw with, and what the owner did in them.
struct CardFrame {
    // These references last for one call of card(). st points into state.looks, so nothing may
    // erase this card's entry while the frame is drawn.
    screens::ChatUi& state;
    const ui::Ui& ui;
    const theme::Palette& p;
    const std::string& id;
    LookState& st;
    Choice cur;
    bool locked;
    widgets::Sense sense;
    float left, top, dt;
    double time;
    float inner, cl, cr, tile, picture, row;
    // The field and the new place of a click. The sections never write cur themselves, so they all
    // draw the same picks, and card() applies the change at the end of the frame.
    std::optional<std::pair<std::size_t, std::size_t>> change{};
    // The sections for size, media, transition and style fill these in that order, and
    // highlights() then indexes them by the current pick, so it must run after all four.
    std::array<std::vector<Rect>, 4> tiles{};  // each section's tiles, for the highlights and check marks
    bool moving = false;

    [[nodiscard]] auto ink_of(bool dim) const { return dim ? p.faint : p.text; }

    // The head.
    void head() const {
        const Rect box = Rect::xywh(left + 16, top + 16, 34, 34);
        ui::fill_rect(ui, box, accent_tint(p), 10);
        icons::paint(ui, box, "eye", p.accent, 17);
        widgets::text(ui, LEFT_CENTER, "How should it look?", fonts::jk(700, 15), p.text, left + 60, top + 25, 0);
        widgets::text(ui, LEFT_CENTER, locked ? "Your picks" : "Your defaults are picked \u00b7 change any",
                      fonts::sf(400, 12), p.muted, left + 60, top + 42, 0);
    }

    // 1. Size and quality.
    void sizes(const float st_top) {
        section_label(ui, p, "Video size and quality?",
                      fmt::format("{} \u00b7 {}", ratio(cur[FORMAT]), quality(cur[FORMAT])), cl, cr, st_top);
        for (std::size_t i = 0; i < 4; ++i) {
            const Rect r = Rect::xywh(cl + (tile + 8) * static_cast<float>(i), st_top + 26, tile, 96);
            tiles[0].push_back(r);
            const bool sel = cur[FORMAT] == i, dim = locked && !sel;
            // The accent waits for the highlight to get near, so the colour changes as it lands
            // and not at the click.
            const bool come = sel && arrived(st.glides[0], r, left, top);
            const auto hit =
                widgets::hit(ui, r, ui.id_of(id, "size", i), fmt::format("{} {}", ratio(i), quality(i)), sense);
            tile_frame(ui, p, r, hit.hovered, dim);
            ratio_glyph(ui, i, r.min_x + 12, r.min_y + 12, come ? p.accent : dim ? p.faint.times(0.6f) : p.muted);
            widgets::text(ui, LEFT_CENTER, ratio(i), fonts::jk(700, 13), ink_of(dim), r.min_x + 12, r.min_y + 58, 0);
            widgets::text(ui, LEFT_CENTER, quality(i), fonts::sf(400, 11.5f), p.muted, r.min_x + 12, r.min_y + 77, 0);
            if (hit.clicked) change = std::pair{std::size_t{FORMAT}, i};
        }
    }

    // 2. Pictures, clips or both.
    void media_kinds(const float st_top) {
        section_label(ui, p, "Pictures, clips, or both?", media(cur[VISUALS]), cl, cr, st_top);
        const float mw = (inner - 16) / 3;
        for (std::size_t i = 0; i < 3; ++i) {
            const Rect r = Rect::xywh(cl + (mw + 8) * static_cast<float>(i), st_top + 26, mw, 92);
            tiles[1].push_back(r);
            const bool sel = cur[VISUALS] == i, dim = locked && !sel;
            const bool come = sel && arrived(st.glides[1], r, left, top);
            const auto hit = widgets::hit(ui, r, ui.id_of(id, "media", i), MEDIA[i][0], sense);
            tile_frame(ui, p, r, hit.hovered, dim);
            // Hovering spreads the frames as well as being picked; the value eases over 0.3
            // towards whichever state holds.
            const float t = inspector::animate_bool(ui, ui.id_of("spread", id, i), come || hit.hovered, 0.3f);
            media_icon(ui, p, i, r.min_x + 12, r.min_y + 14, t, come ? p.accent : p.muted);
            widgets::text(ui, LEFT_CENTER, MEDIA[i][0], fonts::jk(700, 13), ink_of(dim), r.min_x + 12, r.min_y + 54,
                          r.width() - 20);
            widgets::text(ui, LEFT_CENTER, MEDIA[i][1], fonts::sf(400, 11.5f), p.muted, r.min_x + 12, r.min_y + 73,
                          r.width() - 20);
            if (hit.clicked) change = std::pair{std::size_t{VISUALS}, i};
        }
    }

    // 3. The transition between lines, each tile playing its own while picked or hovered.
    void transitions(const float st_top) {
        section_label(ui, p, "Transition between lines?", transition(cur[TRANSITION]), cl, cr, st_top);
        const float tw = (inner - 32) / 5;
        for (std::size_t i = 0; i < 5; ++i) {
            const Rect r = Rect::xywh(cl + (tw + 8) * static_cast<float>(i), st_top + 26, tw, 76);
            tiles[2].push_back(r);
            const bool sel = cur[TRANSITION] == i, dim = locked && !sel;
            const auto hit = widgets::hit(ui, r, ui.id_of(id, "tr", i), TRANSITIONS[i], sense);
            tile_frame(ui, p, r, hit.hovered, dim);
            // A locked card plays no preview, not even for the picked transition, so an answered
            // card causes no steady repainting.
            preview(ui, Rect::xywh(r.min_x + 7, r.min_y + 7, tw - 14, 30), i, !locked && (sel || hit.hovered), time);
            const float wrap = std::max(1.0f, tw - 14);
            widgets::paint_wrapped(ui, fonts::jk(700, 11.5f), r.min_x + 7, r.min_y + 42, ink_of(dim), TRANSITIONS[i],
                                   wrap);
            if (hit.clicked) change = std::pair{std::size_t{TRANSITION}, i};
        }
    }

    // 4. The style: each tile shows the style's picture, or its name's first letter while there is none.
    void styles(const float st_top) {
        // The opening style is badged by whose it is: the owner's default, or the AI's pick while the AI chooses.
        const std::string_view badge_text = st.own_style ? "Your default" : "AI's pick";
        const bool badged = !locked;
        section_label(ui, p, badged ? fmt::format("Style \u00b7 {}", badge_text) : std::string("Style"),
                      style(cur[STYLE]).name, cl, cr, st_top);
        for (std::size_t i = 0; i < 12; ++i) {
            // Four to a row: place 6 falls in column 2 of row 1, counting from zero.
            const float x = cl + (tile + 8) * static_cast<float>(i % 4);
            const float y = st_top + 26 + (row + 8) * static_cast<float>(i / 4);
            const Rect r = Rect::xywh(x, y, tile, row);
            tiles[3].push_back(r);
            const bool sel = cur[STYLE] == i, dim = locked && !sel;
            const auto hit = widgets::hit(ui, r, ui.id_of(id, "style", i), STYLES[i].name, sense);
            ui::fill_rect(ui, r, tile_fill(p), 12);
            const Rect pic{r.min_x, r.min_y, r.max_x, r.min_y + picture};
            ui::push_clip(ui, pic);
            if (const auto shot = style_picture(state, ui.gui(), i)) {
                // Grown a little when picked or pointed at; dimmed once the card is answered.
                const float zoom = sel ? 1.08f : hit.hovered && !locked ? 1.06f : 1.0f;
                // Half of the growth goes to each side, keeping the picture centred: at zoom 1.08
                // a tile 136 wide gains 5.44 left and right. The clip cuts off what leaves the
                // picture area.
                const float gw = pic.width() * (zoom - 1) / 2, gh = pic.height() * (zoom - 1) / 2;
                textures::paint_cover(ui, *shot,
                                      Rect{pic.min_x - gw, pic.min_y - gh, pic.max_x + gw, pic.max_y + 12 + gh}, 12,
                                      dim ? 0.43f : 1.0f);
                ui::pop_clip(ui);
            } else {
                ui::fill_rect(ui, Rect{pic.min_x, pic.min_y, pic.max_x, pic.max_y + 12}, p.control, 12);
                ui::pop_clip(ui);
                widgets::text(ui, CENTER, STYLES[i].name.substr(0, 1), fonts::jk(700, 20), p.faint, pic.center_x(),
                              pic.center_y(), 0);
            }
            // The badge stays on the style the card opened with, also after another one is picked.
            // It goes once the card is locked.
            if (badged && i == st.default_style) {
                const float bw = widgets::text_width(ui, badge_text, fonts::sf(590, 9.5f)) + 12;
                const Rect badge = Rect::xywh(r.min_x + 5, r.min_y + 5, bw, 16);
                ui::fill_rect(ui, badge, Color{0, 0, 0, 185}, 8);
                widgets::text(ui, CENTER, badge_text, fonts::sf(590, 9.5f), ui::WHITE, badge.center_x(),
                              badge.center_y(), 0);
            }
            ui::stroke_rect(ui, r, hit.hovered ? p.faint : p.line, 12, 1);
            widgets::text(ui, LEFT_CENTER, STYLES[i].name, fonts::sf(590, 11), ink_of(dim), r.min_x + 7, pic.max_y + 13,
                          std::max(1.0f, tile - 14));
            if (hit.clicked) change = std::pair{std::size_t{STYLE}, i};
        }
    }

    // 5. The cinematic hook, below the styles; its row's bottom.
    float hook(const float st_top) {
        const float hook_top = st_top;
        const Rect hook_row{cl, hook_top, cr, hook_top + 60};
        ui::fill_rect(ui, hook_row, tile_fill(p), 14);
        ui::stroke_rect(ui, hook_row, p.line, 14, 1);
        const Rect thumb = Rect::xywh(cl + 12, hook_row.center_y() - 18, 64, 36);
        ui::fill_rect(ui, thumb, p.control, 7);
        const float bars = inspector::animate_bool(ui, ui.id_of(id, "bars"), cur[HOOK] == 1, 0.4f);
        if (bars > 0) {
            // Each bar is up to 0.22 * 36, about 7.9 high, and grows with the animated value when
            // the hook is switched on.
            const float bh = 0.22f * bars * 36;
            // The whole rounded thumbnail is filled black through a narrow clip, which makes the
            // bars follow its rounded corners.
            ui::push_clip(ui, Rect{thumb.min_x, thumb.min_y, thumb.max_x, thumb.min_y + bh});
            ui::fill_rect(ui, thumb, Color{0, 0, 0, 255}, 7);
            ui::pop_clip(ui);
            ui::push_clip(ui, Rect{thumb.min_x, thumb.max_y - bh, thumb.max_x, thumb.max_y});
            ui::fill_rect(ui, thumb, Color{0, 0, 0, 255}, 7);
            ui::pop_clip(ui);
        }
        widgets::text(ui, LEFT_CENTER, "Cinematic hook", fonts::jk(700, 13), p.text, thumb.max_x + 12,
                      hook_row.center_y() - 9, 0);
        widgets::text(ui, LEFT_CENTER, "A short trailer before the voice", fonts::sf(400, 12), p.muted,
                      thumb.max_x + 12, hook_row.center_y() + 9, 0);
        // The toggle is drawn only while the card is open; a locked card shows the hook's state
        // through the bars and the "Hook" chip.
        if (!locked &&
            widgets::toggle(ui.child(id), p, "Cinematic hook", cur[HOOK] == 1, cr - 12, hook_row.center_y() - 12)) {
            // Subtracting from 1 swaps 0 and 1. It needs the pick to be in that range already,
            // which the clamp in card() ensures.
            change = std::pair{std::size_t{HOOK}, 1 - cur[HOOK]};
        }
        return hook_row.max_y;
    }

    // 6. The speed; its track's bottom.
    float speeds(const float st_top) {
        section_label(ui, p, "Speed", speed(cur[SPEED]), cl, cr, st_top);
        const Rect track{cl, st_top + 26, cr, st_top + 76};
        ui::fill_rect(ui, track, p.control, 12);
        const float sw = (inner - 6) / 2;
        {
            const Rect target =
                Rect::xywh(track.min_x + 3 + sw * static_cast<float>(cur[SPEED]), track.min_y + 3, sw, 44);
            // This glide is stepped and painted here rather than in highlights(), because the
            // slider has to lie under the two labels drawn next.
            moving |= st.glides[4].step(relative(target, left, top), dt);
            ui::fill_rect(ui, st.glides[4].at(left, top), p.card, 9);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            const Rect seg = Rect::xywh(track.min_x + 3 + sw * static_cast<float>(i), track.min_y + 3, sw, 44);
            const bool sel = cur[SPEED] == i;
            const auto hit = widgets::hit(ui, seg, ui.id_of(id, "speed", i), SPEEDS[i][0], sense);
            widgets::text(ui, CENTER, SPEEDS[i][0], fonts::jk(700, 12.5f), sel ? p.text : p.muted, seg.center_x(),
                          seg.min_y + 15, 0);
            widgets::text(ui, CENTER, SPEEDS[i][1], fonts::sf(400, 11), sel ? p.muted : p.faint, seg.center_x(),
                          seg.min_y + 31, std::max(1.0f, sw - 8));
            if (hit.clicked) change = std::pair{std::size_t{SPEED}, i};
        }
        return track.max_y;
    }

    // 7. The highlights spring onto the picked tiles, and the picked tiles' check marks grow in.
    void highlights() {
        // The order must match the indexes the sections use for tiles and glides: 0 size, 1 media,
        // 2 transition, 3 style. Glide 4 belongs to the speed track.
        constexpr Field FIELDS[4] = {FORMAT, VISUALS, TRANSITION, STYLE};
        for (std::size_t s = 0; s < 4; ++s) {
            const auto& list = tiles[s];
            const std::size_t picked = cur[FIELDS[s]];
            std::vector<bool> come(list.size());
            // Tested before the glide is stepped, so the check marks go by the same highlight
            // position as the sections did earlier in this frame.
            for (std::size_t i = 0; i < list.size(); ++i)
                come[i] = i == picked && arrived(st.glides[s], list[i], left, top);
            moving |= st.glides[s].step(relative(list[picked], left, top), dt);
            const Rect at = st.glides[s].at(left, top);
            // The style highlight is an outline only, since the tinted fill of the others would
            // lie over the picture.
            if (s == 3) {
                ui::stroke_rect(ui, at, p.accent_fill, 12, 2);
            } else {
                highlight(ui, p, at);
            }
            for (std::size_t i = 0; i < list.size(); ++i) {
                tick(ui, p, list[i],
                     inspector::animate_bool(ui, ui.id_of(id, static_cast<int>(FIELDS[s]), i, "tick"), come[i], 0.25f));
            }
        }
    }

    // 8. The summary chips and "Use these"; whether it was pressed.
    bool summary(const float line_y) {
        ui::line(ui, cl, line_y, cr, line_y, p.line, 1);
        const float bw = widgets::text_width(ui, "Use these", fonts::jk(700, 13.5f)) + 32;
        // Open cards keep room for the button and a gap of 12; a locked card has no button, so the
        // chips may use the full width.
        const float limit = locked ? cr : cr - bw - 12;
        std::vector<std::string> chips = {fmt::format("{} \u00b7 {}", ratio(cur[FORMAT]), quality(cur[FORMAT])),
                                          std::string(media(cur[VISUALS])), std::string(transition(cur[TRANSITION]))};
        if (cur[HOOK] == 1) chips.emplace_back("Hook");
        chips.emplace_back(style(cur[STYLE]).name);
        chips.emplace_back(speed(cur[SPEED]));
        float cx = cl;
        for (const auto& c : chips) {
            const float w = widgets::text_width(ui, c, fonts::sf(510, 11.5f)) + 16;
            // Stops at the first chip that does not fit. Those after it are left out even if a
            // shorter one would have fitted, so the chips shown are always the first ones in
            // order.
            if (cx + w > limit) break;
            const Rect chip = Rect::xywh(cx, line_y + 18, w, 22);
            ui::fill_rect(ui, chip, p.hover, 11);
            widgets::text(ui, CENTER, c, fonts::sf(510, 11.5f), p.muted, chip.center_x(), chip.center_y(), 0);
            cx += w + 4;
        }
        bool use = false;
        if (!locked) {
            use = widgets::button(ui.child(id), p, Rect{cr - bw, line_y + 12, cr, line_y + 48}, "Use these",
                                  std::nullopt, widgets::ButtonKind::Primary, false, true)
                      .clicked;
        }
        return use;
    }
};

}  // namespace

// Draws the whole card for one frame, updates its state under id and returns its height. Drawing
// goes from the picks stored last frame, through the sections, to the clicks, which are stored for
// the next frame.
float card(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& id, bool answered,
           const Opening& opening, float left, float top, float width) {
    const Choice& defaults = opening.picks;
    auto [it, fresh] = state.looks.try_emplace(id);
    LookState& st = it->second;
    // The badge's style and wording are fixed when the card is first drawn; later calls with
    // another opening leave them alone.
    if (fresh) {
        st.default_style = std::min<std::size_t>(defaults[STYLE], 11);
        st.own_style = opening.own_style;
    }
    const float dt = frame_step(st.last_clock);
    // st.own is written at the end of every frame, so the opening picks count only for the first
    // one.
    Choice cur = st.own.value_or(defaults);
    // Later code indexes tables and tile lists directly with these picks, as in list[picked], so
    // an out-of-range value must be cut here: a style of 40 becomes 11.
    for (std::size_t f = 0; f < 6; ++f) cur[f] = std::min(cur[f], LIMITS[f] - 1);
    const bool locked = answered || st.used;
    const auto sense = locked ? widgets::Sense::Hover : widgets::Sense::Click;

    const float inner = width - 32, cl = left + 16, cr = cl + inner;
    const float tile = (inner - 24) / 4, picture = tile * 9 / 16, row = picture + 26;
    const float h = 3 * row + 656;
    ui::fill_rect(ui, Rect::xywh(left, top, width, h), p.card, 20);
    ui::stroke_rect(ui, Rect::xywh(left, top, width, h), p.line, 20, 1);

    // The values are matched to the fields by position. A field added or moved in CardFrame needs
    // the same change here.
    CardFrame f{state, ui, p,           id,    st, cur, locked, sense,   left,
                top,   dt, ui::clock(), inner, cl, cr,  tile,   picture, row};
    f.head();
    f.sizes(top + 58);
    f.media_kinds(top + 180);
    f.transitions(top + 298);
    f.styles(top + 400);
    // The hook starts below the three style rows. They take 26 for the label and 3 * row plus two
    // gaps of 8, so the 30 leaves 14 free under the last row.
    const float hook_bottom = f.hook(top + 400 + 26 + 3 * row + 30);
    const float track_bottom = f.speeds(hook_bottom);
    // After the sections, because it reads their tiles and its outlines must lie on top of them.
    f.highlights();
    const bool use = f.summary(track_bottom + 14);

    // 9. The frame's end.
    cur = f.cur;
    // The answer recorded is the one the card showed in this frame, taken before any click is
    // applied. A sample card records none but is still marked used, so it locks from the next
    // frame on.
    if (use) {
        st.used = true;
        if (!state.sample) state.video.answers.emplace_back(id, cur);
    }
    if (f.change) cur[f.change->first] = std::min(f.change->second, LIMITS[f.change->first] - 1);
    st.own = cur;
    // Another frame is requested only while a highlight is still moving, so a settled card stops
    // asking.
    if (f.moving) ui.gui().window().repaint_after(GLIDING);
    return h;
}

}  // namespace kavro_editor::chat::look_card
