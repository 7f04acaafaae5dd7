// The pointer track cache and the pointer and keystroke layers of a screen recording at one frame.
#include "kavro_render/plan/overlay.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>

namespace kavro_render::screen {

namespace {

// ---- The track cache ----

struct KeptTrack {
    std::pair<std::uintmax_t, std::int64_t> version;
    std::shared_ptr<const track::PointerTrack> track;
};

std::mutex& tracks_lock() {
    static std::mutex lock;
    return lock;
}
std::map<std::filesystem::path, KeptTrack>& tracks() {
    static std::map<std::filesystem::path, KeptTrack> kept;
    return kept;
}

// ---- Pointer geometry ----

FramePoint box_point(const plan::Layer& l, track::Point p) {
    return {l.picture.x + l.picture.w * p.x, l.picture.y + l.picture.h * p.y};
}

bool in_kept(const plan::Layer& l, FramePoint b) {
    return std::max(l.kept.x, 0.0) <= b.first && b.first <= std::min(l.kept.x + l.kept.w, l.box_w) &&
           std::max(l.kept.y, 0.0) <= b.second && b.second <= std::min(l.kept.y + l.kept.h, l.box_h);
}

double glide(double k) { return k * k * (3 - 2 * k); }

// The smoothed position at a file time with the glide back to the start over the clip's last 0.6 s; none when
// the track gives no position (or, with `need_start`, no start position).
struct Positioner {
    const track::PointerTrack& track;
    double smooth;
    bool loop_back;
    std::optional<std::pair<double, double>> span;

    bool loops() const { return loop_back && span && span->second - span->first > 1.2; }

    std::optional<track::Point> at(double t, std::optional<track::Point> fallback_start) const {
        auto p = track.pinned_at(smooth, t);
        if (!p) return std::nullopt;
        if (loops() && t > span->second - 0.6) {
            auto q = track.pinned_at(smooth, span->first);
            if (!q) {
                // The main position needs the start; an earlier one for blur and sway stays where the pointer is.
                return fallback_start;
            }
            const double e = glide(std::clamp((t - (span->second - 0.6)) / 0.6, 0.0, 1.0));
            p->x += (q->x - p->x) * e;
            p->y += (q->y - p->y) * e;
        }
        return p;
    }
};

std::optional<plan::Layer> pointer_layer(const ScreenLook& look, const track::PointerTrack& track,
                                         const plan::Layer& layer, std::string_view id,
                                         std::optional<std::pair<double, double>> span, double t, double W, double H) {
    const auto& pl = look.pointer;
    double alpha = 1;
    if (pl.hide_idle) alpha = track.idle_alpha(t);
    if (pl.hide_zoomed) alpha *= 1 - zoom::state_at(look.zooms, &track, t).amount;
    if (alpha <= 0.01) return std::nullopt;
    const Positioner at{track, pl.smooth / 100, pl.loop_back, span};
    const auto p = at.at(t, std::nullopt);
    if (!p) return std::nullopt;
    const FramePoint b = box_point(layer, *p);
    if (!in_kept(layer, b)) return std::nullopt;
    const FramePoint f = frame_point(layer, b.first, b.second);
    if (f.first < -50 || f.first > W + 50 || f.second < -50 || f.second > H + 50) return std::nullopt;

    PointerDraw d;
    d.tip = f;
    d.alpha = alpha;
    d.height = layer.picture.w / std::max<double>(track.width, 1) * frame_scale(layer) * (track.scale * 22) * pl.size;
    const auto click = pl.effective_click();
    if (click == "ring") {
        if (const auto c = track.last_click_at(t); c && t - *c < 0.45) {
            const auto it = std::find(track.click_times.begin(), track.click_times.end(), *c);
            if (it != track.click_times.end()) {
                const auto i = static_cast<std::size_t>(it - track.click_times.begin());
                const FramePoint cb = box_point(layer, track.click_points[i]);
                const double u = 1 - std::clamp((t - *c) / 0.45, 0.0, 1.0);
                d.ring = Ring{frame_point(layer, cb.first, cb.second), ((1 - u * u * u) * 0.95 + 0.25) * d.height,
                              std::pow(u, 1.5) * 0.9};
            }
        }
    } else if (click == "bounce") {
        d.squash = track.bounce(t);
    }
    const auto movement = [&](double dt) {
        const auto earlier = at.at(t - dt, *p).value_or(*p);
        const FramePoint e = box_point(layer, earlier);
        const FramePoint fe = frame_point(layer, e.first, e.second);
        return FramePoint{f.first - fe.first, f.second - fe.second};
    };
    if (pl.blur) d.blur = movement(1.0 / 60);
    if (pl.sway) d.angle = -16 * std::clamp(movement(1.0 / 15).first * 15 / std::max(d.height, 1.0) / 12, -1.0, 1.0);
    if (pl.own)
        if (const auto* own = track.cursor_at(t)) d.own = *own;
    d.shape = track.shape_at(t);
    return live_layer(std::string(id) + "#pointer", live_what(std::move(d)), W, H);
}

}  // namespace

// ---- The track of a file ----

std::shared_ptr<const track::PointerTrack> track_for(const std::filesystem::path& video) {
    std::filesystem::path path = video;
    path.replace_extension("pointer.json");
    std::error_code ec;
    const auto length = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    const auto when = std::filesystem::last_write_time(path, ec);
    const std::int64_t stamp = ec ? 0 : when.time_since_epoch().count();
    const std::pair version{length, stamp};
    const std::lock_guard lock(tracks_lock());
    auto& kept = tracks();
    if (const auto it = kept.find(path); it != kept.end() && it->second.version == version) return it->second.track;
    std::shared_ptr<const track::PointerTrack> read;
    if (auto t = track::PointerTrack::read(path)) {
        read = std::make_shared<const track::PointerTrack>(std::move(*t));
    } else {
        // One line per version of the file: the track is kept (as none) until the file changes.
        std::fprintf(stderr,
                     "Kavro: The pointer track \"%s\" could not be read, so the recording plays without its pointer, "
                     "clicks and keys.\n",
                     path.string().c_str());
    }
    kept.insert_or_assign(path, KeptTrack{version, read});
    return read;
}

// ---- The layers ----

std::vector<plan::Layer> extras(const ScreenLook& look, const track::PointerTrack& track, const plan::Layer& layer,
                                std::string_view id, std::optional<std::pair<double, double>> span, double W,
                                double H) {
    std::vector<plan::Layer> out;
    const auto* clip = std::get_if<plan::ClipSource>(&layer.source.v);
    if (clip == nullptr) return out;
    const double t = clip->at;
    if (look.pointer.show)
        if (auto p = pointer_layer(look, track, layer, id, span, t, W, H)) out.push_back(std::move(*p));
    const int mode = kavro_core::recording::screen::keys_mode_number(look.keys.show);
    if (auto shown = track::keys_shown(track.keys, track::drawn_system(track.os), mode, t)) {
        KeysDraw k{std::move(*shown), look.keys.size, look.keys.place == "top", look.keys.style == "light"};
        out.push_back(live_layer(std::string(id) + "#keys", live_what(std::move(k)), W, H));
    }
    return out;
}

plan::Layer live_layer(std::string id, live::LiveWhat what, double W, double H) {
    auto draw = std::make_shared<live::LiveDraw>();
    draw->id = std::move(id);
    draw->what = std::move(what);
    draw->rest = {W, H};
    draw->box_w = W;
    draw->frame = {static_cast<std::uint32_t>(std::max(W, 0.0)), static_cast<std::uint32_t>(std::max(H, 0.0))};
    plan::Layer l = plan::picture_layer(plan::Source{plan::LiveSource{std::move(draw)}}, W, H, W, H);
    l.who = plan::WhoGround{};
    return l;
}

FramePoint frame_point(const plan::Layer& l, double x, double y) {
    if (l.flip.first) x = l.box_w - x;
    if (l.flip.second) y = l.box_h - y;
    if (l.style && l.style->pin) {
        const auto& m = l.style->pin->moves;
        const FramePoint P0{m[0].first, m[0].second}, P1{1 + m[1].first, m[1].second},
            P2{1 + m[2].first, 1 + m[2].second}, P3{m[3].first, 1 + m[3].second};
        const double u = x / std::max(l.box_w, 1e-9), v = y / std::max(l.box_h, 1e-9);
        const double sx = P0.first - P1.first + P2.first - P3.first, sy = P0.second - P1.second + P2.second - P3.second;
        const double q1x = P1.first - P2.first, q1y = P1.second - P2.second;
        const double q2x = P3.first - P2.first, q2y = P3.second - P2.second;
        const double det = q1x * q2y - q2x * q1y;
        double g = 0, h = 0;
        if (!((std::abs(sx) < 1e-12 && std::abs(sy) < 1e-12) || std::abs(det) < 1e-12)) {
            g = (sx * q2y - q2x * sy) / det;
            h = (q1x * sy - sx * q1y) / det;
        }
        const double w = std::max(g * u + h * v + 1, 1e-9);
        x = (P0.first + u * (P1.first - P0.first + g * P1.first) + v * (P3.first - P0.first + h * P3.first)) / w *
            l.box_w;
        y = (P0.second + u * (P1.second - P0.second + g * P1.second) + v * (P3.second - P0.second + h * P3.second)) /
            w * l.box_h;
    }
    const double r = l.rotation * std::numbers::pi / 180;
    const double ax = l.scale.first * std::cos(r), ay = l.scale.first * std::sin(r);
    const double bx = -l.scale.second * std::sin(r), by = l.scale.second * std::cos(r);
    const double ox = l.centre.first - (ax * l.box_w + bx * l.box_h) / 2;
    const double oy = l.centre.second - (ay * l.box_w + by * l.box_h) / 2;
    double fx = ox + ax * x + bx * y, fy = oy + ay * x + by * y;
    if (l.pose) {
        const auto& m = l.pose->m;
        const double px = m[0] * fx + m[2] * fy + m[4];
        fy = m[1] * fx + m[3] * fy + m[5];
        fx = px;
    }
    return {fx, fy};
}

double frame_scale(const plan::Layer& l) {
    double s = std::sqrt(std::abs(l.scale.first * l.scale.second));
    if (l.pose) s *= std::sqrt(std::abs(l.pose->m[0] * l.pose->m[3] - l.pose->m[1] * l.pose->m[2]));
    return s;
}

}  // namespace kavro_render::screen
