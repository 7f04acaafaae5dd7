#include "kavro_capture/pointer.h"

#include "kavro_core/base64.h"
#include "kavro_core/json.h"
#include "kavro_media/picture.h"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <system_error>

namespace kavro_capture::pointer {

namespace json = kavro_core::json;

namespace {

// ---- Writing ----------------------------------------------------------------------------------

double rounded(double x, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(x * f) / f;  // half away from zero
}

void put_double(std::string& out, double x, int decimals) {
    const double r = rounded(x, decimals);
    if (!std::isfinite(r)) {
        out += "null";
        return;
    }
    json::append_double(out, r);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CursorShot::png() const {
    if (width == 0 || height == 0) return std::nullopt;
    if (rgba.size() != std::size_t{width} * height * 4) return std::nullopt;
    return kavro_media::picture::png(kavro_media::picture::Picture{rgba, width, height});
}

std::string Track::to_json() const {
    std::string out;
    out.reserve(256 + samples.size() * 32);
    out += fmt::format(R"({{"v":2,"size":[{},{}],"hz":60,"autoZoom":{},"scale":)", width, height, auto_zoom);
    put_double(out, scale, 3);
    out += fmt::format(R"(,"cursorHidden":{},"os":)", cursor_hidden);
    json::append_quoted(out, os);
    out += R"(,"samples":[)";
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        out += i == 0 ? "[" : ",[";
        put_double(out, s.t, 3);
        out += ',';
        put_double(out, s.x, 1);
        out += ',';
        put_double(out, s.y, 1);
        out += fmt::format(",{}]", s.buttons);
    }
    out += ']';
    if (!keys.empty()) {
        out += R"(,"keys":[)";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out += i == 0 ? "[" : ",[";
            put_double(out, keys[i].t, 3);
            out += ',';
            json::append_quoted(out, keys[i].name);
            out += fmt::format(",{}]", keys[i].mods);
        }
        out += ']';
    }
    if (!shapes.empty()) {
        out += R"(,"shapes":[)";
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            out += i == 0 ? "[" : ",[";
            put_double(out, shapes[i].t, 3);
            out += ',';
            json::append_quoted(out, shapes[i].name);
            out += ']';
        }
        out += ']';
    }
    if (!cursors.empty()) {
        out += R"(,"cursors":{)";
        bool first = true;
        for (const auto& [id, shot] : cursors) {
            auto png = shot.png();
            if (!png) continue;  // its marks stay
            if (!first) out += ',';
            first = false;
            json::append_quoted(out, id);
            out += R"(:{"png":")";
            out +=
                kavro_core::base64::encode(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
            out += R"(","hot":[)";
            put_double(out, shot.hot_x, 2);
            out += ',';
            put_double(out, shot.hot_y, 2);
            out += R"(],"points":[)";
            put_double(out, shot.points_w, 2);
            out += ',';
            put_double(out, shot.points_h, 2);
            out += "]}";
        }
        out += R"(},"cursorMarks":[)";
        for (std::size_t i = 0; i < cursor_marks.size(); ++i) {
            out += i == 0 ? "[" : ",[";
            put_double(out, cursor_marks[i].t, 3);
            out += ',';
            json::append_quoted(out, cursor_marks[i].id);
            out += ']';
        }
        out += ']';
    }
    out += '}';
    return out;
}

tl::expected<void, std::string> Track::write(const std::filesystem::path& path) const {
    const std::string doc = to_json();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return tl::unexpected(std::generic_category().message(errno));
    const bool wrote = std::fwrite(doc.data(), 1, doc.size(), f) == doc.size();
    const int write_errno = errno;
    if (std::fclose(f) != 0 || !wrote) {
        return tl::unexpected(std::generic_category().message(wrote ? errno : write_errno));
    }
    return {};
}

std::filesystem::path track_path_of(const std::filesystem::path& video) {
    std::filesystem::path p = video;
    if (p.extension() == ".mp4") return p.replace_extension(".pointer.json");
    return p += ".pointer.json";
}

std::vector<std::string> pressed(const std::vector<std::string>& now, const std::vector<std::string>& before) {
    std::vector<std::string> out;
    for (const auto& n : now) {
        if (std::find(before.begin(), before.end(), n) == before.end()) out.push_back(n);
    }
    return out;
}

std::vector<Sample> from_first_frame(const std::vector<Sample>& samples, double first) {
    std::size_t from = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].t <= first) from = i;
    }
    std::vector<Sample> out;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i == from || samples[i].t > first) {
            Sample s = samples[i];
            s.t = std::max(s.t - first, 0.0);
            out.push_back(s);
        }
    }
    return out;
}

namespace {

/// One recording's sampling, run on the sampler thread.
Track run(const Readers& readers, Frame frame, std::uint32_t video_width, std::uint32_t video_height,
          const clock::SharedClock& clock, bool auto_zoom, bool cursor_hidden, const std::atomic<bool>& stop) {
    Track track;
    track.width = video_width;
    track.height = video_height;
    track.scale = video_width / std::max(frame.width, 1.0);
    const double vertical = video_height / std::max(frame.height, 1.0);
    track.os = "mac";
    track.auto_zoom = auto_zoom;
    track.cursor_hidden = cursor_hidden;
    std::vector<std::string> before;
    std::uint8_t held = 0;     // the buttons down, as the press and release events tell
    std::uint8_t ignored = 0;  // the buttons pressed on this program's own windows, until let go
    std::uint64_t ticks = 0;
    while (!stop.load()) {
        const double now = clock::host_now();
        clock.with_lock([&](const clock::PauseClock& c) {
            // Taken in every tick: presses made during a pause are left out, not put after it.
            std::vector<KeyPress> presses;
            if (readers.presses) presses = readers.presses();
            std::vector<ButtonChange> changes;
            if (readers.buttons) changes = readers.buttons();
            // A press on this program's own windows is no click of the recording: it and its release are left
            // out. Asked where the pointer is at the press's tick.
            std::optional<PointerState> at;
            const auto on_own = [&] {
                if (!readers.own || !readers.pointer) return false;
                if (!at) at = readers.pointer();
                return readers.own(at->x, at->y);
            };
            const auto apply = [&](const ButtonChange& change) {
                if (change.down && (held & change.button) == 0 && (ignored & change.button) == 0 && on_own()) {
                    ignored = static_cast<std::uint8_t>(ignored | change.button);
                }
                if ((ignored & change.button) != 0) {
                    if (!change.down) ignored = static_cast<std::uint8_t>(ignored & ~change.button);
                    return false;
                }
                const std::uint8_t was = held;
                held = static_cast<std::uint8_t>(change.down ? held | change.button : held & ~change.button);
                return held != was;
            };
            const auto t = c.timeline_time(now);
            if (!t) {
                // Paused: no samples, but a button let go meanwhile is up after the pause.
                for (const ButtonChange& change : changes) apply(change);
                return;
            }
            // Keys typed into this program's own windows are no keys of the recording. Asked once a tick, and
            // only when there are new presses (the window list is a few round trips to the server).
            std::optional<bool> typed_here;
            const auto focus_own = [&] {
                if (!readers.focus_own) return false;
                if (!typed_here) typed_here = readers.focus_own();
                return *typed_here;
            };
            if (!presses.empty() && !focus_own()) {
                for (auto& press : presses) track.keys.push_back(KeyPress{std::move(press.name), *t, press.mods});
            }
            if (readers.pointer) {
                if (!at) at = readers.pointer();
                const PointerState p = *at;
                const double x = track.scale * (p.x - frame.x);
                const double y = vertical * (p.y - frame.y);
                // Every press and release since the last tick is a sample of its own at this tick's place, so
                // that a click let go between two ticks is still a click.
                if (readers.buttons) {
                    for (const ButtonChange& change : changes) {
                        if (apply(change)) track.samples.push_back(Sample{*t, x, y, held});
                    }
                }
                std::uint8_t buttons = held;
                if (!readers.buttons) {
                    // Only the held buttons are known: one newly held over this program's windows is left out
                    // while it is held.
                    const auto fresh = static_cast<std::uint8_t>(p.buttons & ~held & ~ignored);
                    if (fresh != 0 && readers.own && readers.own(p.x, p.y)) {
                        ignored = static_cast<std::uint8_t>(ignored | fresh);
                    }
                    ignored = static_cast<std::uint8_t>(ignored & p.buttons);
                    held = static_cast<std::uint8_t>(p.buttons & ~ignored);
                    buttons = held;
                }
                const Sample* last = track.samples.empty() ? nullptr : &track.samples.back();
                if (last == nullptr || std::abs(x - last->x) >= 0.1 || std::abs(y - last->y) >= 0.1 ||
                    buttons != last->buttons) {
                    track.samples.push_back(Sample{*t, x, y, buttons});
                }
            }
            if (readers.keys) {
                KeysState k = readers.keys();
                // A key pressed in this program's windows counts not, even when still held once the focus left.
                const std::vector<std::string> fresh = pressed(k.names, before);
                if (!fresh.empty() && !focus_own()) {
                    for (const auto& name : fresh) track.keys.push_back(KeyPress{name, *t, k.mods});
                }
                before = std::move(k.names);
            }
            if (ticks % 6 == 0) {
                if (readers.shape) {
                    std::string shape = readers.shape();
                    if (track.shapes.empty() || track.shapes.back().name != shape) {
                        track.shapes.push_back(ShapeChange{*t, std::move(shape)});
                    }
                }
                if (readers.cursor) {
                    if (auto shot = readers.cursor()) {
                        std::optional<std::string> id;
                        for (const auto& [stored_id, stored] : track.cursors) {
                            if (stored == *shot) id = stored_id;
                        }
                        if (!id && track.cursors.size() < MAX_CURSORS) {
                            id = fmt::format("c{}", track.cursors.size());
                            track.cursors.emplace_back(*id, std::move(*shot));
                        }
                        if (id && (track.cursor_marks.empty() || track.cursor_marks.back().id != *id)) {
                            track.cursor_marks.push_back(CursorMark{*t, *id});
                        }
                    }
                }
            }
            ++ticks;
        });
        std::this_thread::sleep_for(std::chrono::nanoseconds(16'666'667));
    }
    return track;
}

}  // namespace

Sampler::Sampler(Readers readers, Frame frame, std::uint32_t video_width, std::uint32_t video_height,
                 std::shared_ptr<clock::SharedClock> clock, bool auto_zoom, bool cursor_hidden,
                 std::shared_ptr<std::atomic<bool>> stop)
    : stop_(std::move(stop)), result_(std::make_shared<Track>()) {
    thread_ = std::thread([readers = std::move(readers), frame, video_width, video_height, clock = std::move(clock),
                           auto_zoom, cursor_hidden, stop = stop_, result = result_] {
        pthread_setname_np(pthread_self(), "kavro-pointer");
        try {
            *result = run(readers, frame, video_width, video_height, *clock, auto_zoom, cursor_hidden, *stop);
        } catch (...) {
            *result = Track{};  // an abnormal end still gives an (empty) track
        }
    });
}

Sampler::~Sampler() {
    if (thread_.joinable()) {
        stop_->store(true);
        thread_.join();
    }
}

Track Sampler::join() {
    if (thread_.joinable()) thread_.join();
    return std::move(*result_);
}

}  // namespace kavro_capture::pointer
