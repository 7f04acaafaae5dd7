/*
 * Paints an animated field of grey dots into a rectangle, with coloured snakes moving along its
 * grid, a dark centre shade and a ring that spreads after an error or a success. The grid is laid
 * out first, then each dot's grey and each snake's cells are worked out from the elapsed time and
 * the Dots passed in. Nothing is kept between frames, and hashes stand in for random numbers, so
 * the same input gives the same picture. paint_at_mood draws the layers in a fixed order;
 * paint_mood feeds it the clock and asks for the next frame.
 */
#include "kavro_editor/account/dots.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "detail/draw.h"

namespace kavro_editor::account::dots {

namespace {

constexpr std::array<float, 10> LEVELS{0.3f, 0.3f, 0.3f, 0.5f, 0.5f, 0.5f, 0.8f, 0.8f, 0.8f, 1.0f};
constexpr ui::Color SNAKE{241, 92, 41, 255};
constexpr ui::Color OFFLINE_SNAKE{120, 120, 128, 255};
constexpr ui::Color ERROR_FLASH{255, 74, 58, 255};
constexpr ui::Color SUCCESS_FLASH{70, 210, 120, 255};
constexpr double ERROR_RING = 1.1;
constexpr double FLASH = 1.3;
// At 14 steps a second an epoch lasts about 43 seconds. It also bounds the work of snake_cells,
// which replays the epoch from its first step on each call.
constexpr int STEPS_PER_EPOCH = 600;

double frac(double x) { return x - std::floor(x); }

ui::Color faded(ui::Color c, double by) {
    c.a = static_cast<std::uint8_t>(std::clamp(std::lround(c.a * std::clamp(by, 0.0, 1.0)), 0L, 255L));
    return c;
}

// A square clipped to the field; none when nothing of it is left.
std::optional<ui::Rect> clipped(const ui::Rect& field, float x0, float y0, float x1, float y1) {
    const ui::Rect r{std::max(x0, field.min_x), std::max(y0, field.min_y), std::min(x1, field.max_x),
                     std::min(y1, field.max_y)};
    if (r.max_x <= r.min_x || r.max_y <= r.min_y) return std::nullopt;
    return r;
}

void square(ImDrawList* dl, const ui::Rect& r, ui::Color c) {
    if (c.a == 0) return;
    dl->PrimReserve(6, 4);
    dl->PrimRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, ui::detail::im_color(c));
}

// The progress of a flash that started at `at` and lasts `length`, while it runs.
std::optional<double> flash_progress(std::optional<float> at, double t, double length) {
    if (!at) return std::nullopt;
    // Runs from 0 up to but not including 1: a flash of 1.3 begun at 10 stands at 0.5 when t is
    // 10.65. Before the start and from the end on there is none.
    const double f = (t - *at) / length;
    if (f < 0 || f >= 1) return std::nullopt;
    return f;
}

double jitter(int c, int r) {
    return frac(c * std::tan(0.309017 * std::sqrt(static_cast<double>(r) * r + static_cast<double>(c) * c)));
}

// The centre shade: a fan from a dark middle to a clear rim, half the diagonal away.
void shade(ImDrawList* dl, const ui::Rect& rect) {
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const ImVec2 centre{rect.center_x(), rect.center_y()};
    const float radius = std::hypot(rect.width(), rect.height()) / 2;
    const ImU32 dark = ui::detail::im_color({0, 0, 0, 191});
    const ImU32 clear = ui::detail::im_color({0, 0, 0, 0});
    constexpr int SIDES = 72;
    // One centre and 73 rim points, as the loop writes the first rim point again at the end to
    // close the fan; the last triangle uses base + 73.
    dl->PrimReserve(SIDES * 3, SIDES + 2);
    // Read after PrimReserve, which can start a new vertex range, and before the first
    // PrimWriteVtx, which moves the counter on.
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    dl->PrimWriteVtx(centre, uv, dark);
    for (int i = 0; i <= SIDES; ++i) {
        const double a = 2 * std::numbers::pi * i / SIDES;
        dl->PrimWriteVtx(
            {centre.x + radius * static_cast<float>(std::cos(a)), centre.y + radius * static_cast<float>(std::sin(a))},
            uv, clear);
    }
    for (int i = 0; i < SIDES; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
}

void ring(ImDrawList* dl, const ui::Rect& rect, const Grid& g, ui::Color colour, std::pair<float, float> from,
          double f) {
    // The radius grows towards 0.7 of the diagonal. Dots on the circle are brightest and fade to
    // nothing 35 away from it: halfway through, a dot 7 off gets 0.8 * 0.5 * 0.95 = 0.38.
    const double radius = f * 0.7 * std::hypot(rect.width(), rect.height());
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            const auto [x, y] = dot_at(g, rect.min_x, rect.min_y, c, r);
            const double delta = std::abs(std::hypot(x - from.first, y - from.second) - radius);
            if (delta > 35) continue;
            if (const auto box = clipped(rect, x - 0.5f, y - 0.5f, x + 3.5f, y + 3.5f)) {
                square(dl, *box, faded(colour, (1 - delta / 35) * (1 - f) * 0.95));
            }
        }
    }
}

void paint_snakes(ImDrawList* dl, const ui::Rect& rect, double t, int snakes, const Grid& g, const SnakeLook& look,
                  bool on_top) {
    const int cols = std::max(g.cols, 1);
    const int rows = std::max(g.rows, 1);
    const auto all = snake_cells(cols, rows, look.clock, snakes, on_top);
    // Has to be the same sum as in snake_cells, so the fades line up with the moment the snakes
    // jump to new places.
    const auto tick = static_cast<std::int64_t>(std::floor(14 * std::max(look.clock, 0.0)));
    const auto steps = static_cast<double>(tick % STEPS_PER_EPOCH);
    // The last 20 steps fade out and, from the second epoch on, the first 20 fade in: step 590
    // gives 0.5. The first epoch needs no fade-in, as appear brings each snake in.
    const double fade_out = std::min((STEPS_PER_EPOCH - steps) / 20, 1.0);
    const double fade_in = tick < STEPS_PER_EPOCH ? 1.0 : std::min(steps / 20, 1.0);
    std::vector<double> alphas;
    for (int i = 0; i < snakes; ++i) {
        const double appear =
            std::clamp(1.5 * t - dot_hash((static_cast<std::uint32_t>(i) * 0x9e3779b1u) ^ 0x454dea77u), 0.0, 1.0);
        alphas.push_back(look.brightness * appear * fade_out * fade_in);
    }
    auto centre = [&](const Cell& cell) {
        const auto [x, y] = dot_at(g, rect.min_x, rect.min_y, cell.first, cell.second);
        return ImVec2{x + 1.5f, y + 1.5f};
    };
    if (!on_top) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (std::size_t k = 0; k < all[i].size(); ++k) {
                const auto [x, y] = dot_at(g, rect.min_x, rect.min_y, all[i][k].first, all[i][k].second);
                const float pad = k == 0 ? 0.6f : 0.0f;
                if (const auto box = clipped(rect, x - pad, y - pad, x + 3 + pad, y + 3 + pad)) {
                    square(dl, *box, faded(look.colour, alphas[i] * (0.3 + 0.7 * (1 - static_cast<double>(k) / 14))));
                }
            }
        }
        return;
    }
    // On top: every snake's glow first, then one mesh of all squares.
    dl->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& snake = all[i];
        for (std::size_t k = 1; k < snake.size(); ++k) {
            const Cell& a = snake[k - 1];
            const Cell& b = snake[k];
            // No line across a wrap.
            if (std::abs(a.first - b.first) > 1 || std::abs(a.second - b.second) > 1) continue;
            const double f = alphas[i] * (1 - static_cast<double>(k) / 20);
            constexpr std::array<std::pair<float, double>, 3> STROKES{{{7.8f, 0.1}, {5.4f, 0.16}, {3.6f, 0.32}}};
            for (const auto& [width, by] : STROKES) {
                const ui::Color c = faded(look.colour, f * by);
                if (c.a > 0) dl->AddLine(centre(a), centre(b), ui::detail::im_color(c), width);
            }
        }
        if (!snake.empty()) {
            const ui::Color outer = faded(look.colour, alphas[i] * 0.15);
            const ui::Color inner = faded(look.colour, alphas[i] * 0.3);
            if (outer.a > 0) dl->AddCircleFilled(centre(snake.front()), 9, ui::detail::im_color(outer));
            if (inner.a > 0) dl->AddCircleFilled(centre(snake.front()), 6, ui::detail::im_color(inner));
        }
    }
    // The lines and circles needed the clip rectangle; the squares that follow are cut one by one
    // with clipped().
    dl->PopClipRect();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t k = 0; k < all[i].size(); ++k) {
            const auto [x, y] = dot_at(g, rect.min_x, rect.min_y, all[i][k].first, all[i][k].second);
            const float pad = k == 0 ? 1.5f : 0.5f;
            if (const auto box = clipped(rect, x - pad, y - pad, x + 3 + pad, y + 3 + pad)) {
                // Falls off along the body: the head, k = 0, gets 1 and k = 10 about 0.55. The 20
                // has to match the longest snake on top in snake_cells, as a higher k would make
                // the base negative.
                const double fall = std::pow(1 - static_cast<double>(k) / 20, 1.3);
                square(dl, *box, faded(look.colour, alphas[i] * (0.25 + 0.75 * fall)));
            }
        }
    }
}

}  // namespace

// The result runs from 0 up to but not including 1, so its product with a count, cut to an
// integer, is a valid index. Unsigned overflow wraps, so a given input has one result.
float dot_hash(std::uint32_t x) {
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return static_cast<float>(x & 0xffffu) / 65536.0f;
}

Grid grid_of(float w, float h) {
    Grid g;
    // One pitch is the least a field needs to show its dots.
    if (!(w >= 10) || !(h >= 10)) return g;
    // Sums are in half units, so the pitch of 20 is 10 on screen. A width of 107 gives 214, an
    // offset of 4 and 11 columns: the dots run from 2 to 105, with 2 free on each side.
    g.ox = std::abs(std::floor((std::fmod(2 * w, 20.0f) - 6) / 2));
    g.oy = std::abs(std::floor((std::fmod(2 * h, 20.0f) - 6) / 2));
    g.cols = static_cast<int>(std::ceil((2 * w - g.ox) / 20));
    g.rows = static_cast<int>(std::ceil((2 * h - g.oy) / 20));
    return g;
}

std::pair<float, float> dot_at(const Grid& g, float left, float top, int c, int r) {
    return {left + (g.ox + 20.0f * static_cast<float>(c)) / 2, top + (g.oy + 20.0f * static_cast<float>(r)) / 2};
}

// Gives no grey while the opening wave has yet to reach the dot. spreading is set to true but
// never cleared, so the caller starts it at false and one flag serves the whole grid.
std::optional<std::uint8_t> dot_grey(const Grid&, float w, float h, int c, int r, double t, DotsMode mode,
                                     bool& spreading) {
    const double v = jitter(c, r);
    // A dot waits 0.01 per cell from the centre plus up to 0.15 of jitter: 40 cells out with a
    // jitter of 0.5 makes 0.475, reached at a t of about 0.16.
    const double d = 0.01 * std::hypot(w / 20.0 - c, h / 20.0 - r) + 0.15 * v;
    const double reach = 3 * t;
    if (d > reach) {
        spreading = true;
        return std::nullopt;
    }
    // Changes once in 5 seconds, and v shifts the moment per cell, so the dots don't all switch
    // together; with v at 0.2 the first switch comes at t = 4.
    const double k = std::floor(t / 5 + v + 5);
    const double kc = k * c, kr = k * r;
    const auto index =
        std::min(static_cast<int>(std::floor(10 * frac(kc * std::tan(0.309017 * std::hypot(kc, kr))))), 9);
    double level = LEVELS[static_cast<std::size_t>(std::max(index, 0))];
    if (reach < d + 0.1) {
        level *= 1.25;
        spreading = true;
    }
    const double a = std::min(level * level, 1.0) * (mode == DotsMode::Offline ? 0.55 : 1.0);
    return static_cast<std::uint8_t>(std::min(std::lround(255 * a), 255L));
}

SnakeLook snake_look(const Dots& dots, double t) {
    if (const auto f = flash_progress(dots.error_at, t, FLASH)) {
        // Four red blinks while the snakes stand still.
        const bool lit = static_cast<int>(std::floor(*f * 8)) % 2 == 0;
        // Handing back error_at as the clock is what halts the snakes. Once the flash is over the
        // mode's own clock applies again, so they go on from a later step.
        return {ERROR_FLASH, lit ? 1.0f : 0.25f, static_cast<double>(*dots.error_at)};
    }
    if (flash_progress(dots.success_at, t, FLASH)) return {SUCCESS_FLASH, 1.0f, t};
    switch (dots.mode) {
        case DotsMode::Offline:
            // Runs at about a third of the speed from slow_since and equals t there, so the
            // slowdown starts without a jump: since 10, a t of 13 gives 10.99.
            return {OFFLINE_SNAKE, 1.0f, dots.slow_since + (t - dots.slow_since) * 0.33};
        case DotsMode::Resting:
            return {SNAKE, 0.35f, t};
        case DotsMode::Glitch: {
            const auto n = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(14 * t)));
            const std::uint32_t x = (n * 0x9e3779b1u) ^ 0x5658c736u;
            return {SNAKE, dot_hash(x) < 0.25f ? 0.2f : 1.0f, t};
        }
        case DotsMode::Lively:
            break;
    }
    return {SNAKE, 1.0f, t};
}

std::vector<std::deque<Cell>> snake_cells(int cols, int rows, double clock, int snakes, bool on_top) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    const auto tick = static_cast<std::int64_t>(std::floor(14 * std::max(clock, 0.0)));
    const auto epoch = static_cast<std::uint32_t>(tick / STEPS_PER_EPOCH);
    const int steps = static_cast<int>(tick % STEPS_PER_EPOCH);
    const std::size_t longest = on_top ? 20 : 14;
    constexpr std::array<Cell, 4> WAYS{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    std::vector<std::deque<Cell>> out;
    for (int i = 0; i < snakes; ++i) {
        const std::uint32_t seed = (static_cast<std::uint32_t>(i) + 1000u * epoch) * 0x9e3779b1u;
        std::deque<Cell> snake;
        snake.emplace_back(static_cast<int>(dot_hash(seed ^ 0xd70909dcu) * static_cast<float>(cols)),
                           static_cast<int>(dot_hash(seed ^ 0x59355745u) * static_cast<float>(rows)));
        int way = steps > 0 ? static_cast<int>(std::floor(4 * dot_hash(seed ^ 0xc3219cceu))) & 3 : 0;
        for (int j = 0; j < steps; ++j) {
            // About nine steps in a hundred turn one way and nine the other. Adding 3 under the
            // mask is a turn back by one, so way 0 becomes 3.
            const float u = dot_hash((static_cast<std::uint32_t>(j) * 0x85ebca77u) ^ seed ^ 0x5dad7c9fu);
            if (u < 0.09f) {
                way = (way + 1) & 3;
            } else if (u < 0.18f) {
                way = (way + 3) & 3;
            }
            const Cell& head = snake.front();
            // The added cols and rows turn the -1 of a step off the left or top edge into the last
            // cell: with 10 columns, (-1 + 10) % 10 = 9.
            const Cell next{((head.first + WAYS[way].first) % cols + cols) % cols,
                            ((head.second + WAYS[way].second) % rows + rows) % rows};
            snake.push_front(next);
            if (snake.size() > longest) snake.pop_back();
        }
        out.push_back(std::move(snake));
    }
    return out;
}

bool paint_at_mood(const ui::Ui& ui, const ui::Rect& rect, int snakes, const Dots& dots, double t) {
    ImDrawList* dl = ui::detail::draw_list(ui);
    const float w = rect.width();
    const float h = rect.height();
    const Grid g = grid_of(w, h);
    bool spreading = false;
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            const auto grey = dot_grey(g, w, h, c, r, t, dots.mode, spreading);
            if (!grey) continue;
            const auto [x, y] = dot_at(g, rect.min_x, rect.min_y, c, r);
            if (const auto box = clipped(rect, x, y, x + 3, y + 3)) square(dl, *box, {*grey, *grey, *grey, 255});
        }
    }
    const SnakeLook look = snake_look(dots, t);
    // The order of painting counts: snakes drawn here lie under the shade and the ring, while
    // those on top come last, over both.
    if (!dots.on_top) paint_snakes(dl, rect, t, snakes, g, look, false);
    dl->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
    shade(dl, rect);
    dl->PopClipRect();
    // The error ring wins over a success ring.
    if (const auto f = flash_progress(dots.error_at, t, ERROR_RING)) {
        ring(dl, rect, g, ERROR_FLASH, dots.error_from, *f);
    } else if (const auto s = flash_progress(dots.success_at, t, FLASH)) {
        ring(dl, rect, g, SUCCESS_FLASH, dots.success_from, *s);
    }
    if (dots.on_top) paint_snakes(dl, rect, t, snakes, g, look, true);
    return spreading;
}

bool paint_mood(const ui::Ui& ui, const ui::Rect& rect, std::chrono::steady_clock::time_point start, const Dots& dots) {
    // The flash times and slow_since in dots are compared with this t, so they have to be seconds
    // from the same start. steady_clock ignores changes of the system time, and a start in the
    // future counts as 0.
    const double t = std::max(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.0);
    const bool spreading = paint_at_mood(ui, rect, SNAKES, dots, t);
    // Asked for on every paint, even when the opening wave is over, as the snakes keep moving.
    ui.gui().window().repaint_after(std::chrono::duration_cast<std::chrono::milliseconds>(FRAME));
    return spreading;
}

bool paint(const ui::Ui& ui, const ui::Rect& rect, std::chrono::steady_clock::time_point start) {
    return paint_mood(ui, rect, start, Dots{});
}

}  // namespace kavro_editor::account::dots
