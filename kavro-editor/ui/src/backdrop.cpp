/*
 * Paints a blurred, darkened picture of the window behind an overlay, or a flat tint while there
 * is none. The first `scrim` asks the window for a screenshot; its delivery blurs the pixels into
 * `fresh`, and a later `scrim` uploads them as a texture and draws it. `begin_frame` has to run
 * before the frame's painting, because it clears the `used` mark that `scrim` sets and drops the
 * texture once a frame went by without one. The state is shared under one mutex.
 */
#include "kavro_editor/backdrop.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace kavro_editor::backdrop {

std::atomic<bool> ENABLED{false};

namespace {

using namespace std::chrono_literals;

// Pixels per cell side: a 1280 × 720 shot becomes 160 × 90 cells.
constexpr int SHRINK = 8;
constexpr int REACH = 4;  // a box pass adds up the cells 4 either side of each
// Three box passes come close to a Gaussian blur; together they reach 12 cells, or 96 screen
// pixels, each way.
constexpr int PASSES = 3;
constexpr ui::Color VEIL{0, 0, 0, 30};

// Shared between the frame (start and painting) and the screenshot's delivery.
struct State {
    std::optional<ui::Texture> texture;
    // Blurred pixels waiting for upload, which happens in `scrim`, where the window is at hand.
    std::optional<Picture> fresh;
    bool used = false;
    // True from the request until its delivery, so that only one screenshot is under way.
    bool waiting = false;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}
State& state() {
    static State s;
    return s;
}

// One 9-cell box pass along rows (`dx` 1) or columns, from `from` into `to`, repeating the edge cells.
void box_pass(const std::vector<float>& from, std::vector<float>& to, int w, int h, bool along_rows) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[3] = {0, 0, 0};
            for (int k = -REACH; k <= REACH; ++k) {
                const int sx = along_rows ? std::clamp(x + k, 0, w - 1) : x;
                const int sy = along_rows ? y : std::clamp(y + k, 0, h - 1);
                const std::size_t at = (static_cast<std::size_t>(sy) * w + sx) * 3;
                sum[0] += from[at];
                sum[1] += from[at + 1];
                sum[2] += from[at + 2];
            }
            const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
            // The divisor is the cell count 2 * REACH + 1 and has to change with `REACH`.
            to[at] = sum[0] / 9.0f;
            to[at + 1] = sum[1] / 9.0f;
            to[at + 2] = sum[2] / 9.0f;
        }
    }
}

}  // namespace

std::optional<Picture> blur(const kavro_os::window::Image& shot) {
    // From 16 pixels a side there are at least two cells each way; the size test keeps the reads
    // below inside the buffer.
    if (shot.width <= 15 || shot.height <= 15 ||
        shot.rgba.size() < static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 4) {
        return std::nullopt;
    }
    // Rounds down, so a width of 1283 gives 160 cells and the last 3 columns are left out.
    const int w = shot.width / SHRINK;
    const int h = shot.height / SHRINK;
    std::vector<float> cells(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[3] = {0, 0, 0};
            for (int dy = 0; dy < SHRINK; ++dy) {
                const std::size_t row = static_cast<std::size_t>(y * SHRINK + dy) * shot.width;
                for (int dx = 0; dx < SHRINK; ++dx) {
                    const std::size_t px = (row + x * SHRINK + dx) * 4;
                    sum[0] += shot.rgba[px];
                    sum[1] += shot.rgba[px + 1];
                    sum[2] += shot.rgba[px + 2];
                }
            }
            const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c) {
                cells[at + c] = sum[c] / (SHRINK * SHRINK);
            }
        }
    }
    std::vector<float> copy(cells.size());
    for (int pass = 0; pass < PASSES; ++pass) {
        // The second call writes back into `cells`, so each round ends with the result there.
        box_pass(cells, copy, w, h, true);
        box_pass(copy, cells, w, h, false);
    }
    Picture out;
    out.width = w;
    out.height = h;
    out.rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < cells.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            out.rgba.push_back(static_cast<std::uint8_t>(std::clamp(static_cast<int>(cells[i + c]), 0, 255)));
        }
        out.rgba.push_back(255);
    }
    return out;
}

void begin_frame(kavro_os::window::Context& window) {
    std::optional<ui::Texture> stale;
    {
        const std::lock_guard<std::mutex> hold(lock());
        State& s = state();
        const bool used = std::exchange(s.used, false);
        if (!used && !s.waiting) {
            stale = std::exchange(s.texture, std::nullopt);
            s.fresh.reset();
        }
    }
    if (stale) {
        // Freed after the lock is released, as the window is called outside it.
        window.free_texture(stale->id);
    }
}

void scrim(const ui::Ui& ui, const ui::Rect& rect, ui::Color tint) {
    if (!ENABLED.load()) {
        ui::fill_rect(ui, rect, tint);
        return;
    }
    auto& window = ui.gui().window();
    std::optional<ui::Texture> texture;
    std::optional<ui::Texture> replaced;
    bool ask = false;
    {
        const std::lock_guard<std::mutex> hold(lock());
        State& s = state();
        s.used = true;
        if (auto fresh = std::exchange(s.fresh, std::nullopt)) {
            const kavro_os::window::Image picture{fresh->width, fresh->height, std::move(fresh->rgba)};
            // When the upload fails the earlier texture, if there is one, stays in use.
            if (auto id = window.load_texture("kavro-backdrop", picture)) {
                replaced = std::exchange(s.texture, ui::Texture{*id, picture.width, picture.height});
            }
        }
        if (!s.texture && !s.waiting) {
            s.waiting = true;
            ask = true;
        }
        texture = s.texture;
    }
    if (replaced) {
        window.free_texture(replaced->id);
    }
    if (ask) {
        // The window may deliver at once (inside this call) or after the frame is drawn; either way outside the lock.
        window.request_screenshot([&window](kavro_os::window::Image shot) {
            // Blurring is the slow part and runs before the lock is taken.
            auto picture = blur(shot);
            {
                const std::lock_guard<std::mutex> hold(lock());
                state().fresh = std::move(picture);
                // Cleared even when `blur` gave nothing, so a later `scrim` can ask again.
                state().waiting = false;
            }
            window.repaint_after(0ms);
        });
        window.repaint_after(0ms);
    }
    // Also the case when the shot arrived inside the request: `texture` was read before it.
    if (!texture) {
        ui::fill_rect(ui, rect, tint);
        return;
    }
    ui::image(ui, *texture, rect, 0, 0, 1, 1, ui::WHITE);
    // Takes the place of `tint`, which is not used over the picture.
    ui::fill_rect(ui, rect, VEIL);
}

void reset() {
    const std::lock_guard<std::mutex> hold(lock());
    state() = State{};
}

}  // namespace kavro_editor::backdrop
