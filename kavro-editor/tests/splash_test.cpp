// The dots field and the splash face: the grid, the snakes and the flashes as numbers, the splash's timelines
// played tick by tick, and real frames drawn at chosen times and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/dots.h"
#include "kavro_editor/account/face.h"
#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/account/splash.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/window.h"
#include "support/shots.h"

using namespace kavro_editor;
using namespace kavro_editor::account;
namespace sp = kavro_editor::account::splash;
using kavro_os::window::Image;

namespace {

// Paints one scene a frame into a window and keeps a screenshot of each; fonts and theme come first.
using Scene = std::function<void(const ui::Ui&)>;
std::vector<Image> shoot(int w, int h, const std::vector<Scene>& scenes) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<Image> shots(scenes.size());
    class App final : public kavro_os::window::App {
      public:
        App(kavro_os::window::Context& ctx, const std::vector<Scene>& scenes, std::vector<Image>& shots)
            : gui_(ctx), scenes_(scenes), shots_(shots) {}
        void frame(kavro_os::window::Context& ctx) override {
            gui_.begin_frame(ctx);
            if (frames_ == 0) {
                fonts::install(gui_);
                theme::apply(theme::Palette::of(true));
            }
            // Two warm-up frames, then each scene once, shot in its own frame.
            const int scene = frames_ - 2;
            const ui::Ui ui = ui::begin_root(gui_);
            ui::fill_rect(ui, ui::content_rect(), ui::Color{0, 0, 0, 255});
            if (scene >= 0 && scene < static_cast<int>(scenes_.size())) {
                scenes_[static_cast<std::size_t>(scene)](ui);
                ctx.request_screenshot(
                    [this, scene](Image i) { shots_[static_cast<std::size_t>(scene)] = std::move(i); });
            }
            ui::end_root();
            if (scene >= static_cast<int>(scenes_.size())) ctx.close();
            ++frames_;
            ctx.repaint_after(std::chrono::milliseconds(0));
        }
        void on_exit() override {}
        kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

      private:
        ui::Gui gui_;
        const std::vector<Scene>& scenes_;
        std::vector<Image>& shots_;
        int frames_ = 0;
    };
    const auto ran = kavro_os::window::run(shots::shot_window(w, h, w, h), [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<App>(ctx, scenes, shots));
    });
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().message);
    return shots;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb at(const Image& i, int x, int y) {
    const auto* p = &i.rgba[static_cast<std::size_t>((y * i.width + x) * 4)];
    return {p[0], p[1], p[2]};
}
std::size_t count_if(const Image& i, const std::function<bool(Rgb)>& f) {
    std::size_t n = 0;
    for (int y = 0; y < i.height; ++y) {
        for (int x = 0; x < i.width; ++x) n += f(at(i, x, y)) ? 1 : 0;
    }
    return n;
}

// The cells any snake covers at `clock`, so a pixel check can pick a dot no snake lies on.
std::set<dots::Cell> snake_cells_at(const dots::Grid& g, double clock, bool on_top) {
    std::set<dots::Cell> out;
    for (const auto& s : dots::snake_cells(g.cols, g.rows, clock, dots::SNAKES, on_top)) out.insert(s.begin(), s.end());
    return out;
}

}  // namespace

TEST(DotsField, GridHashAndSnakesFollowTheirRules) {
    struct Case {
        float w, h;
        float ox, oy;
        int cols, rows;
    };
    const Case cases[] = {
        {1600, 1000, 3, 3, 160, 100},  // whole pitches: the dots start 1.5 points in
        {405, 301, 2, 2, 41, 30},      // 810 % 20 = 10 → |floor(2)|; 602 % 20 = 2 → |floor(-2)|
        {9.5f, 400, 0, 0, 0, 0},       // narrower than one pitch: no grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const dots::Grid g = dots::grid_of(c.w, c.h);
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_EQ(g.rows, c.rows);
        if (g.cols > 0) {
            EXPECT_EQ(g.ox, c.ox);
            EXPECT_EQ(g.oy, c.oy);
            EXPECT_EQ(dots::dot_at(g, 10, 20, 2, 1), std::pair(10 + (c.ox + 40) / 2, 20 + (c.oy + 20) / 2));
        }
    }
    EXPECT_EQ(dots::dot_hash(0), 0.0f);
    for (std::uint32_t x : {1u, 77u, 0xffffffffu, 0x9e3779b1u}) {
        const float v = dots::dot_hash(x);
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }

    // On a 1 × 1 grid every snake stands on the one cell; elsewhere they step to neighbours (wrapping) and keep
    // their length.
    for (const auto& s : dots::snake_cells(0, 0, 30, 8, false)) {
        for (const auto& cell : s) EXPECT_EQ(cell, dots::Cell(0, 0));
    }
    const auto walked = dots::snake_cells(40, 30, 20.5, 8, true);
    ASSERT_EQ(walked.size(), 8u);
    for (const auto& s : walked) {
        EXPECT_EQ(s.size(), 20u) << "287 steps make a full-length snake on top";
        for (std::size_t k = 1; k < s.size(); ++k) {
            const int dx = (s[k].first - s[k - 1].first + 40) % 40;
            const int dy = (s[k].second - s[k - 1].second + 30) % 30;
            EXPECT_TRUE((dx == 1 || dx == 39) != (dy == 1 || dy == 29)) << "one cell across or down";
        }
    }
    EXPECT_EQ(dots::snake_cells(40, 30, 20.5, 8, false)[0].size(), 14u);
    EXPECT_EQ(dots::snake_cells(40, 30, 0.01, 8, true)[0].size(), 1u) << "no step taken yet";
    EXPECT_NE(dots::snake_cells(40, 30, 43.0, 1, true)[0].front(), dots::snake_cells(40, 30, 42.8, 1, true)[0].front())
        << "every 600 steps the snakes start again elsewhere";
}

TEST(DotsField, FlashesAndModesSteerTheSnakes) {
    struct Case {
        const char* what;
        Dots dots;
        double t;
        ui::Color colour;
        float brightness;
        double clock;
    };
    const ui::Color orange{241, 92, 41, 255}, red{255, 74, 58, 255}, green{70, 210, 120, 255};
    const Case cases[] = {
        {"plain", Dots{}, 3, orange, 1, 3},
        {"resting", Dots{.mode = DotsMode::Resting}, 3, orange, 0.35f, 3},
        {"offline: slowed from its start",
         Dots{.slow_since = 2, .mode = DotsMode::Offline},
         5,
         {120, 120, 128, 255},
         1,
         2 + 3 * 0.33},
        {"error, first eighth: lit and frozen", Dots{.error_at = 4.0f}, 4.1, red, 1, 4},
        {"error, second eighth: dim", Dots{.error_at = 4.0f}, 4.2, red, 0.25f, 4},
        {"error over", Dots{.error_at = 4.0f}, 5.31, orange, 1, 5.31},
        {"success", Dots{.success_at = 4.0f}, 4.5, green, 1, 4.5},
        {"an error during a success wins", Dots{.error_at = 4.4f, .success_at = 4.0f}, 4.5, red, 1, 4.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dots::SnakeLook look = dots::snake_look(c.dots, c.t);
        EXPECT_EQ(look.colour, c.colour);
        EXPECT_FLOAT_EQ(look.brightness, c.brightness);
        EXPECT_NEAR(look.clock, c.clock, 1e-6);
    }
    std::set<float> glitch;
    for (int n = 0; n < 200; ++n) glitch.insert(dots::snake_look(Dots{.mode = DotsMode::Glitch}, n / 14.0).brightness);
    EXPECT_EQ(glitch, (std::set<float>{0.2f, 1.0f})) << "the glitch flickers between two brightnesses";
}

TEST(SplashFace, TimelinesEndHappyAndAwake) {
    struct Case {
        bool short_;
        std::uint8_t kind;
        float intro, total;
        std::size_t cues;
    };
    const Case cases[] = {{false, 0, 1.25f, 2.9f, 8}, {true, 0, 1.3f, 2.1f, 4}, {true, 1, 1.3f, 2.1f, 4},
                          {true, 2, 1.3f, 2.1f, 1},   {true, 3, 1.3f, 2.1f, 3}, {true, 200, 1.3f, 2.1f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "short " << c.short_ << " kind " << int(c.kind));
        sp::SplashFace s = sp::splash_face(c.short_, c.kind);
        EXPECT_EQ(s.lengths, (sp::Lengths{c.intro, c.total}));
        EXPECT_EQ(s.cues.size(), c.cues);
        EXPECT_EQ(s.face.intro, c.intro);
        EXPECT_EQ(s.face.born, 0);
        s.play(s.lengths.total);
        EXPECT_EQ(s.next, s.cues.size()) << "every cue fired";
        EXPECT_EQ(s.face.mood, Mood::Happy);
        EXPECT_EQ(s.face.act, Act::Idle);
        EXPECT_FALSE(s.face.eyes_shut);
        EXPECT_FALSE(s.face.peeking);
    }
}

TEST(SplashFace, ALateFrameCatchesUpTickByTickAndNeverRewinds) {
    sp::SplashFace s = sp::splash_face(false, 0);
    s.play(0.5);
    EXPECT_EQ(s.ticks, 30u);
    EXPECT_EQ(s.next, 0u);
    s.play(1.5);  // a frame a second late
    EXPECT_EQ(s.ticks, 90u);
    EXPECT_DOUBLE_EQ(s.clock, 1.5);
    EXPECT_EQ(s.next, 1u) << "the surprise at 1.25 s fired on its tick";
    EXPECT_EQ(s.face.mood, Mood::Surprised);
    s.play(1.0);
    EXPECT_EQ(s.ticks, 90u) << "an earlier time does nothing";
    s.play(1.7051);  // not on a tick: the last step lands on the time itself
    EXPECT_EQ(s.ticks, 102u);
    EXPECT_DOUBLE_EQ(s.clock, 1.7051);
    EXPECT_EQ(s.face.shake_at, 1.64f) << "a gesture stamps its cue's time, not its tick's";
    EXPECT_EQ(s.face.mood, Mood::Puzzled);
    s.play(2.1);
    EXPECT_EQ(s.face.act, Act::Asleep) << "the nap";
    s.play(2.5);
    EXPECT_EQ(s.face.act, Act::Idle);
    EXPECT_EQ(s.face.hop_at, 2.4f);
}

TEST(SplashFace, TheAccountShowsTheSplashUntilTheCheckAndItsLength) {
    AccountUi plain(nullptr, true);
    EXPECT_FALSE(plain.splash_start) << "no splash without a client";
    EXPECT_FALSE(plain.splash_showing());
    plain.set_splash(false, 0);
    EXPECT_FALSE(plain.splash) << "nothing to replace without a splash";

    AccountUi a(nullptr, true);
    a.splash_start = AccountUi::Clock::now();
    a.state.reset();
    EXPECT_TRUE(a.splash_showing()) << "no splash face: 2 s";
    a.set_splash(false, 0);
    ASSERT_TRUE(a.splash);
    EXPECT_EQ(a.splash->lengths.total, 2.9f);
    a.splash_start = AccountUi::Clock::now() - std::chrono::seconds(10);
    EXPECT_TRUE(a.splash_showing()) << "the first check has not answered";
    a.state = AccountState{kavro_net::account::SignedOut{}};
    EXPECT_FALSE(a.splash_showing());
    a.splash_start = AccountUi::Clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(a.splash_showing()) << "the reel plays to its end";
}

TEST(DotsPixels, TheFieldRevealsTwinklesShadesAndRipples) {
    constexpr int W = 400, H = 300;
    const ui::Rect field{0, 0, W, H};
    const dots::Grid g = dots::grid_of(W, H);
    const double late = 12.3;
    const std::vector<Scene> scenes = {
        [&](const ui::Ui& ui) { (void)dots::paint_at_mood(ui, field, dots::SNAKES, Dots{}, 0); },
        [&](const ui::Ui& ui) { (void)dots::paint_at_mood(ui, field, dots::SNAKES, Dots{}, late); },
        [&](const ui::Ui& ui) {
            (void)dots::paint_at_mood(ui, field, dots::SNAKES, Dots{.mode = DotsMode::Offline}, late);
        },
        [&](const ui::Ui& ui) {
            (void)dots::paint_at_mood(ui, field, 0, Dots{.error_at = 12.0f, .error_from = {0, 0}}, 12.2);
        },
    };
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), scenes.size());
    for (const auto& s : shots) ASSERT_EQ(s.width, W);

    // At t = 0 nothing is revealed yet (no dot lies exactly at the reveal's centre here).
    EXPECT_EQ(count_if(shots[0], [](Rgb c) { return c != Rgb{0, 0, 0}; }), 0u);

    // Later, a corner dot off every snake has its own grey (the shade is clear at the corners) and the gaps stay
    // black.
    const auto snaked = snake_cells_at(g, late, false);
    bool checked = false;
    for (int c = 0; c < 3 && !checked; ++c) {
        if (snaked.count({c, 0}) != 0 || snaked.count({c + 1, 0}) != 0) continue;
        bool spreading = false;
        const auto grey = dots::dot_grey(g, W, H, c, 0, late, DotsMode::Lively, spreading);
        ASSERT_TRUE(grey);
        EXPECT_FALSE(spreading);
        const auto [x, y] = dots::dot_at(g, 0, 0, c, 0);
        const Rgb seen = at(shots[1], static_cast<int>(x) + 1, static_cast<int>(y) + 1);
        EXPECT_NEAR(seen.r, *grey, 3) << "dot " << c;
        EXPECT_EQ(seen.r, seen.g);
        EXPECT_EQ(at(shots[1], static_cast<int>(x) + 6, static_cast<int>(y) + 1), (Rgb{0, 0, 0})) << "the gap";
        const Rgb offline = at(shots[2], static_cast<int>(x) + 1, static_cast<int>(y) + 1);
        EXPECT_LT(offline.r, seen.r) << "offline dims the grid";
        checked = true;
    }
    EXPECT_TRUE(checked);
    // The middle is shaded: its dots are at most a quarter of the brightest grey.
    int brightest_middle = 0;
    for (int y = H / 2 - 10; y < H / 2 + 10; ++y) {
        for (int x = W / 2 - 10; x < W / 2 + 10; ++x) {
            const Rgb c = at(shots[1], x, y);
            if (c.r == c.g && c.g == c.b) brightest_middle = std::max(brightest_middle, c.r);
        }
    }
    EXPECT_GT(brightest_middle, 0);
    EXPECT_LE(brightest_middle, 72);
    // Snakes: orange cells on the lively field, grey ones offline.
    const auto orange = [](Rgb c) { return c.r > 150 && c.g < 120 && c.b < 90; };
    EXPECT_GT(count_if(shots[1], orange), 20u);
    EXPECT_EQ(count_if(shots[2], orange), 0u);
    // The error ripple: red dots on a ring around the corner it came from, none far beyond it.
    const double radius = (12.2 - 12.0) / 1.1 * 0.7 * std::hypot(W, H);
    const auto red = [](Rgb c) { return c.r > 60 && c.r > 2 * c.g && c.r > 2 * c.b; };
    std::size_t on_ring = 0, beyond = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!red(at(shots[3], x, y))) continue;
            const double d = std::hypot(x, y);
            (std::abs(d - radius) <= 40 ? on_ring : beyond) += 1;
        }
    }
    EXPECT_GT(on_ring, 100u);
    EXPECT_EQ(beyond, 0u);
}

TEST(DotsPixels, TheSplashFaceDrawsInOverItsIntro) {
    constexpr int W = 400, H = 400;
    const ui::Rect screen{0, 0, W, H};
    sp::SplashFace early = sp::splash_face(true, 2);
    sp::SplashFace done = sp::splash_face(true, 2);
    const std::vector<Scene> scenes = {
        [&](const ui::Ui& ui) { splash_at(ui, screen, &early, 0.0); },
        [&](const ui::Ui& ui) { splash_at(ui, screen, &done, 2.1); },
        [&](const ui::Ui& ui) { splash_at(ui, screen, nullptr, 2.1); },
    };
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(done.ticks, 126u) << "played to the frame's time";
    // The face's features are drawn in the mascot's orange, within its 150-point square at the centre.
    const auto face_orange = [](const Image& i, bool inside) {
        std::size_t n = 0;
        for (int y = 0; y < i.height; ++y) {
            for (int x = 0; x < i.width; ++x) {
                const Rgb c = at(i, x, y);
                const bool in = std::abs(x - W / 2) < 90 && std::abs(y - H / 2) < 90;
                if (in == inside && c.r > 200 && c.g > 60 && c.g < 120 && c.b < 70) ++n;
            }
        }
        return n;
    };
    EXPECT_LT(face_orange(shots[0], true), 30u) << "nothing of the face at splash time 0";
    EXPECT_GT(face_orange(shots[1], true), 300u) << "the drawn smile at the end";
    EXPECT_LT(face_orange(shots[2], true), 30u) << "no face without a splash face";
}

TEST(SignInPixels, TheMascotSitsBesideTheCardOrOnItAndShutsItsEyes) {
    constexpr int W = 1440, H = 900;
    const theme::Palette palette = theme::Palette::of(true);
    struct Layout {
        ui::Rect screen;
        AccountUi a{nullptr, true};
        float top = 0;  // the card's top in the checked frame
    };
    Layout wide{.screen = {0, 0, W, H}};
    Layout narrow{.screen = {0, 0, 915, H}};
    for (Layout* l : {&wide, &narrow}) l->a.state = AccountState{kavro_net::account::SignedOut{}};
    // The account clock runs ahead by a second a frame, so the intro ends and the eyes settle whatever the wall
    // clock does (a face steps by at most 0.05 s a frame).
    const auto draw = [&](Layout& l, const ui::Ui& ui) {
        l.a.start_at -= std::chrono::seconds(1);
        const float half = l.a.card_height > 0 ? l.a.card_height / 2 : 260;
        l.top = std::max(l.screen.center_y() - half, l.screen.min_y + 20);
        sign_in_screen(l.a, ui, palette, l.screen);
    };
    std::vector<Scene> scenes;
    for (Layout* l : {&wide, &narrow}) {
        for (int i = 0; i < 10; ++i) scenes.emplace_back([&, l](const ui::Ui& ui) { draw(*l, ui); });
    }
    // Then the narrow card's mascot shuts its eyes, as it does on a password field, and is drawn once they are shut.
    for (int i = 0; i < 16; ++i) {
        scenes.emplace_back([&](const ui::Ui& ui) {
            narrow.a.face.eyes_shut = true;
            draw(narrow, ui);
        });
    }
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), scenes.size());
    const Image& wide_shot = shots[9];
    const Image& narrow_shot = shots[19];
    const Image& shut_shot = shots.back();
    EXPECT_TRUE(wide.a.replayed);
    EXPECT_EQ(narrow.a.face.closed, 1.0f);

    const auto orange = [](Rgb c) { return c.r > 200 && c.g > 60 && c.g < 120 && c.b < 70; };
    // The share of the smile's points (design units mapped onto the face square) drawn in the mascot's orange.
    const auto smile_drawn = [&](const Image& i, float cx, float cy, float size) {
        const auto mouth = face::mouth_shape(Mood::Happy);
        std::size_t hit = 0;
        for (const auto& [x, y] : mouth) {
            const float px = cx - size / 2 + x / face::BOX_W * size;
            const float py = cy - size / 2 + y / face::BOX_H * size;
            hit += orange(at(i, static_cast<int>(px), static_cast<int>(py))) ? 1 : 0;
        }
        return static_cast<double>(hit) / static_cast<double>(mouth.size());
    };
    // Wide: beside the card in the hero column, 134 points; narrow: on the card above the form, 96 points.
    const float hx = W / 2.0f - 418;
    EXPECT_GT(smile_drawn(wide_shot, hx + 45, H / 2.0f - 148, 134), 0.9);
    EXPECT_LT(smile_drawn(wide_shot, 915 / 2.0f, wide.top + 80, 96), 0.5) << "not on the wide card";
    EXPECT_GT(smile_drawn(narrow_shot, 915 / 2.0f, narrow.top + 80, 96), 0.9);
    EXPECT_LT(smile_drawn(narrow_shot, 915 / 2.0f - 418 + 45, H / 2.0f - 148, 134), 0.5) << "no hero column";

    // Shut, the eyes are thin orange bars: in the face's upper part above the mouth, orange lies on a few rows only.
    const auto eye_rows = [&](const Image& i, float cx, float cy, float size) {
        std::set<int> rows;
        for (int y = static_cast<int>(cy - 0.4f * size); y < static_cast<int>(cy - size / 2 + 255 / face::BOX_H * size);
             ++y) {
            for (int x = static_cast<int>(cx - 0.4f * size); x <= static_cast<int>(cx + 0.4f * size); ++x) {
                if (orange(at(i, x, y))) rows.insert(y);
            }
        }
        return rows;
    };
    const auto shut_rows = eye_rows(shut_shot, 915 / 2.0f, narrow.top + 80, 96);
    ASSERT_FALSE(shut_rows.empty()) << "the shut eyes are drawn";
    EXPECT_LE(*shut_rows.rbegin() - *shut_rows.begin(), 6) << "as thin bars";
    EXPECT_GT(smile_drawn(shut_shot, 915 / 2.0f, narrow.top + 80, 96), 0.9) << "the mouth stays";
}

TEST(SignInPixels, TheHeroFaceHasItsEyesAtTheirCentresAboveTheMouth) {
    // The window the sign-in screen usually opens in; the face is 134 points beside the card.
    constexpr int W = 1600, H = 1000;
    const theme::Palette palette = theme::Palette::of(true);
    const ui::Rect screen{0, 0, W, H};
    AccountUi a{nullptr, true};
    a.state = AccountState{kavro_net::account::SignedOut{}};
    const auto draw = [&](const ui::Ui& ui) {
        a.start_at -= std::chrono::seconds(1);
        sign_in_screen(a, ui, palette, screen);
    };
    std::vector<Scene> scenes;
    for (int i = 0; i < 10; ++i) scenes.emplace_back(draw);
    // Then both eyes shut, as on a password field.
    for (int i = 0; i < 16; ++i) {
        scenes.emplace_back([&](const ui::Ui& ui) {
            a.face.eyes_shut = true;
            draw(ui);
        });
    }
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), scenes.size());
    const Image& open = shots[9];
    const Image& shut = shots.back();
    ASSERT_EQ(a.face.closed, 1.0f);

    const float size = 134, left = W / 2.0f - 418 + 45 - size / 2, top = H / 2.0f - 148 - size / 2;
    const auto px = [&](float x) { return left + x / face::BOX_W * size; };
    const auto py = [&](float y) { return top + y / face::BOX_H * size; };
    const auto orange = [](Rgb c) { return c.r > 200 && c.g > 60 && c.g < 120 && c.b < 70; };
    const auto orange_at = [&](const Image& i, float x, float y) {
        return orange(at(i, static_cast<int>(std::lround(px(x))), static_cast<int>(std::lround(py(y)))));
    };
    // Open and happy: the round left eye on its centre, the wink bar on the right eye's, clear space under both
    // and above the smile.
    struct Probe {
        float x, y;
        bool ink;
        const char* what;
    };
    const std::array<Probe, 9> probes{{
        {187.6f, 207.5f, true, "the left eye's centre"},
        {187.6f, 160, true, "the left eye's top"},
        {140, 207.5f, true, "the left eye's left"},
        {235, 207.5f, true, "the left eye's right"},
        {187.6f, 290, false, "under the left eye"},
        {305, 300, false, "the middle of the face"},
        {398, 195, true, "the wink on the right eye's centre"},
        {398, 265, false, "under the wink"},
        {300, 457, true, "the smile's bottom"},
    }};
    for (const auto& p : probes) EXPECT_EQ(orange_at(open, p.x, p.y), p.ink) << p.what;

    // Shut: each eye a thin bar centred on its eye centre, well above the mouth.
    for (const auto& [ex, ey] : {std::pair{187.6f, 207.5f}, std::pair{398.0f, 195.0f}}) {
        std::vector<int> rows;
        const int x = static_cast<int>(std::lround(px(ex)));
        for (int y = static_cast<int>(top); y < static_cast<int>(py(290)); ++y) {
            if (orange(at(shut, x, y))) rows.push_back(y);
        }
        ASSERT_FALSE(rows.empty()) << "a bar at x " << ex;
        EXPECT_LE(rows.back() - rows.front(), 6) << "thin at x " << ex;
        EXPECT_NEAR((rows.front() + rows.back()) / 2.0, py(ey), 2.0) << "on the eye's centre at x " << ex;
        // The bar spreads both ways from the centre.
        EXPECT_TRUE(orange_at(shut, ex - 40, ey) && orange_at(shut, ex + 40, ey)) << "the bar at x " << ex;
    }
}

TEST(SignInPixels, TheCardLiesUnderTheFormAndTheHeroShowsItsRows) {
    constexpr int W = 1600, H = 1000;
    const theme::Palette palette = theme::Palette::of(true);
    const ui::Rect screen{0, 0, W, H};
    AccountUi a{nullptr, true};
    a.state = AccountState{kavro_net::account::SignedOut{}};
    AccountUi blank{nullptr, true};
    float lead_height = 0;
    std::vector<Scene> scenes;
    for (int i = 0; i < 8; ++i) {
        scenes.emplace_back([&](const ui::Ui& ui) {
            a.start_at -= std::chrono::seconds(1);
            sign_in_screen(a, ui, palette, screen);
            lead_height = widgets::wrapped_size(fonts::sf(400, 14.5f), HERO_LEAD, 370).second;
        });
    }
    // Before the first session check answers: the dots and the logo alone.
    for (int i = 0; i < 6; ++i) {
        scenes.emplace_back([&](const ui::Ui& ui) {
            blank.state.reset();
            sign_in_screen(blank, ui, palette, screen);
        });
    }
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), scenes.size());
    const Image& shot = shots[7];
    const float left = W / 2.0f + 28, top = H / 2.0f - a.card_height / 2, hx = W / 2.0f - 418, cy = H / 2.0f;
    ASSERT_GT(a.card_height, 300);

    // The light along the card's top edge is orange in the middle and fades out towards 24 % and 76 % of the width.
    const auto reddest = [&](int x) {
        int best = 0;
        for (int y = static_cast<int>(top) - 1; y <= static_cast<int>(top) + 1; ++y) {
            const Rgb c = at(shot, x, y);
            if (c.r > 2 * c.g) best = std::max(best, c.r);
        }
        return best;
    };
    EXPECT_GT(reddest(static_cast<int>(left + 195)), 150);
    EXPECT_LT(reddest(static_cast<int>(left + 390 * 0.2f)), 40);
    // Inside, the dark translucent fill, a neutral grey; the title on it in white.
    const Rgb fill = at(shot, static_cast<int>(left + 375), static_cast<int>(top + 60));
    EXPECT_EQ(fill.r, fill.g);
    EXPECT_LT(fill.r, 45);
    const auto white = [](Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; };
    std::size_t title = 0;
    for (int y = static_cast<int>(top + 32); y < static_cast<int>(top + 60); ++y) {
        for (int x = static_cast<int>(left + 30); x < static_cast<int>(left + 200); ++x) title += white(at(shot, x, y));
    }
    EXPECT_GT(title, 150u) << "the form lies on top of the card";

    // The headline: "Edit videos" white, "move." in the accent; the three feature squares tinted with the accent.
    const auto accent = [](Rgb c) { return c.r > 200 && c.g > 60 && c.g < 120 && c.b < 70; };
    std::size_t headline = 0, moved = 0;
    for (int y = static_cast<int>(cy - 69); y < static_cast<int>(cy + 23); ++y) {
        for (int x = static_cast<int>(hx); x < static_cast<int>(hx + 370); ++x) {
            headline += white(at(shot, x, y));
            moved += y > cy - 23 && accent(at(shot, x, y));
        }
    }
    EXPECT_GT(headline, 800u);
    EXPECT_GT(moved, 300u);
    ASSERT_GT(lead_height, 10);
    for (int row = 0; row < 3; ++row) {
        const float row_top = cy + 37 + lead_height + 18 + 31.0f * static_cast<float>(row);
        const Rgb square = at(shot, static_cast<int>(hx + 3), static_cast<int>(row_top + 10));
        EXPECT_TRUE(square.r > 25 && square.r < 90 && square.r > 2 * square.g) << "row " << row;
        const Rgb gap = at(shot, static_cast<int>(hx + 3), static_cast<int>(row_top + 25));
        EXPECT_LT(gap.r, 25) << "between rows " << row;
    }

    // No state yet: the logo in its 56-point square at the centre, no card.
    const Image& logo = shots.back();
    std::size_t brand = 0;
    for (int y = H / 2 - 28; y < H / 2 + 28; ++y) {
        for (int x = W / 2 - 28; x < W / 2 + 28; ++x) {
            const Rgb c = at(logo, x, y);
            brand += c.r > 170 && c.g > 50 && c.g < 90 && c.b < 50;
        }
    }
    EXPECT_GT(brand, 1000u);
    EXPECT_LT(at(logo, static_cast<int>(left + 375), static_cast<int>(top + 60)).r, 45);
}

TEST(SignInPixels, TheSwitchMarksTheViewAndAMistakeLeavesARedBorderAndAFaintRing) {
    constexpr int W = 1600, H = 1000;
    const theme::Palette palette = theme::Palette::of(true);
    const ui::Rect screen{0, 0, W, H};
    AccountUi a{nullptr, true};
    a.state = AccountState{kavro_net::account::SignedOut{}};
    constexpr std::string_view WHY = "Enter your email like name@example.com";
    a.mistake_shown = std::pair{Spot::Email, std::string(WHY)};
    float subtitle = 0, why = 0;
    std::vector<Scene> scenes;
    for (int i = 0; i < 8; ++i) {
        scenes.emplace_back([&](const ui::Ui& ui) {
            a.start_at -= std::chrono::seconds(1);
            // Shown long ago: the glow has faded to its floor.
            a.mistake_at = a.now() - 100;
            sign_in_screen(a, ui, palette, screen);
            subtitle =
                widgets::wrapped_size(fonts::sf(400, 13.5f), "Sign in to keep editing where you left off.", 330).second;
            why = widgets::wrapped_size(fonts::sf(510, 12.5f), WHY, 310).second;
        });
    }
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), scenes.size());
    const Image& shot = shots.back();
    ASSERT_GT(subtitle, 10);
    const float x = W / 2.0f + 28 + 30, top = H / 2.0f - a.card_height / 2;
    const int sy = static_cast<int>(top + 32 + 34 + subtitle + 18);
    const auto grey = [](Rgb c, int v) { return std::abs(c.r - v) <= 6 && c.r == c.g && c.g == c.b; };
    // The current segment ("Password") filled lighter than the track around the other.
    EXPECT_TRUE(grey(at(shot, static_cast<int>(x + 8), sy + 8), 0x26)) << at(shot, static_cast<int>(x + 8), sy + 8).r;
    EXPECT_TRUE(grey(at(shot, static_cast<int>(x + 170), sy + 8), 0x0A))
        << at(shot, static_cast<int>(x + 170), sy + 8).r;
    // Labels: white on the current segment, grey on the other.
    const auto brightest = [&](int from, int to) {
        int best = 0;
        for (int yy = sy + 3; yy < sy + 35; ++yy) {
            for (int xx = from; xx < to; ++xx) best = std::max(best, at(shot, xx, yy).r);
        }
        return best;
    };
    EXPECT_GT(brightest(static_cast<int>(x + 3), static_cast<int>(x + 165)), 230);
    const int other = brightest(static_cast<int>(x + 165), static_cast<int>(x + 327));
    EXPECT_GT(other, 110);
    EXPECT_LT(other, 160);

    // The e-mail card: a red border on its edge and a faint red ring a point outside it.
    const int ey = sy + 54 + 20;
    const auto red_edge = [&](int y0, int y1) {
        int best = 0;
        for (int yy = y0; yy <= y1; ++yy) {
            const Rgb c = at(shot, static_cast<int>(x + 200), yy);
            if (c.r > c.g + 15) best = std::max(best, c.r);
        }
        return best;
    };
    // (A layout a fraction of a point off the pixel grid lands the edge on the next row: look two rows either way.)
    int edge = ey - 2;
    for (int yy = ey - 2; yy <= ey + 2; ++yy) {
        if (at(shot, static_cast<int>(x + 200), yy).r > at(shot, static_cast<int>(x + 200), edge).r) edge = yy;
    }
    EXPECT_GT(red_edge(edge, edge), 170);
    const Rgb ring = at(shot, static_cast<int>(x + 200), edge - 1);
    EXPECT_GT(ring.r, ring.g + 15) << "the ring";
    EXPECT_LT(ring.r, 120) << "faint";
    EXPECT_TRUE(grey(at(shot, static_cast<int>(x + 200), edge - 3), 13)) << "nothing further out";
    // Under the card the sentence in red; the password card below it keeps the plain grey border.
    const int py = static_cast<int>(static_cast<float>(edge) + 58 - 6 + why + 12 + 20);
    std::size_t reddish = 0;
    for (int yy = edge + 52; yy < edge + 52 + static_cast<int>(why); ++yy) {
        for (int xx = static_cast<int>(x); xx < static_cast<int>(x + 300); ++xx) {
            const Rgb c = at(shot, xx, yy);
            reddish += c.r > 180 && c.g > 100 && c.g < 160 && c.b < 150;
        }
    }
    EXPECT_GT(reddish, 60u);
    int border = 0;
    for (int yy = py - 2; yy <= py + 2; ++yy) border = std::max(border, at(shot, static_cast<int>(x + 200), yy).r);
    // #2C2C2C, spread over two rows when the card lies between them.
    EXPECT_GT(border, 20);
    EXPECT_LE(border, 0x2C + 4);
    EXPECT_EQ(red_edge(py - 3, py + 3), 0);
}

TEST(SignInPixels, ForgotPasswordPulsesTwiceInThreeSecondsAfterTheHint) {
    constexpr int W = 1600, H = 1000;
    const theme::Palette palette = theme::Palette::of(true);
    const ui::Rect screen{0, 0, W, H};
    AccountUi a{nullptr, true};
    a.state = AccountState{kavro_net::account::SignedOut{}};
    // Seconds since the hint: at 0.5 and 2.5 a pulse is at its height, at 1 between the two, at 3.5 over.
    const std::vector<double> since{0.5, 1.0, 2.5, 3.5};
    float subtitle = 0;
    std::vector<Scene> scenes;
    for (int i = 0; i < 6; ++i) {
        scenes.emplace_back([&](const ui::Ui& ui) {
            a.start_at -= std::chrono::seconds(1);
            sign_in_screen(a, ui, palette, screen);
        });
    }
    for (const double s : since) {
        scenes.emplace_back([&, s](const ui::Ui& ui) {
            a.hint_at = a.now() - s;
            sign_in_screen(a, ui, palette, screen);
            subtitle =
                widgets::wrapped_size(fonts::sf(400, 13.5f), "Sign in to keep editing where you left off.", 330).second;
        });
    }
    const auto shots = shoot(W, H, scenes);
    ASSERT_EQ(shots.size(), scenes.size());
    const float x = W / 2.0f + 28 + 30, top = H / 2.0f - a.card_height / 2;
    // The link's centre: under the switch, the e-mail and the password fields, 4 up, 9 down.
    const int ly = static_cast<int>(top + 32 + 34 + subtitle + 18 + 54 + 78 + 78 - 4 + 9);
    // Right of the text, inside the pill's 4-point margin.
    const auto lit = [&](const Image& i) {
        int best = 0;
        for (int yy = ly - 8; yy <= ly + 8; ++yy) {
            const Rgb c = at(i, static_cast<int>(x + 332), yy);
            if (c.r > 2 * c.g) best = std::max(best, c.r);
        }
        return best;
    };
    for (std::size_t k = 0; k < since.size(); ++k) {
        const int r = lit(shots[6 + k]);
        if (since[k] == 0.5 || since[k] == 2.5) {
            EXPECT_GT(r, 40) << since[k];
        } else {
            EXPECT_LT(r, 20) << since[k];
        }
    }
}
