#include "kavro_capture/pointer.h"

#include "kavro_core/json.h"
#include "kavro_media/picture.h"
#include "kavro_media/probe.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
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

std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (!bytes.empty()) {
        const int n =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
    }
    return out;
}

// ---- Reading ----------------------------------------------------------------------------------

struct Bad {
    std::string why;
};

const json::Value& member(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    if (v == nullptr) throw Bad{fmt::format("\"{}\" is missing", key)};
    return *v;
}

double number(const json::Value& v, std::string_view what) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
    throw Bad{fmt::format("{} is not a number", what)};
}

std::int64_t integer(const json::Value& v, std::string_view what, std::int64_t lo, std::int64_t hi) {
    std::int64_t n = 0;
    if (v.is_int64()) {
        n = v.get_int64();
    } else if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(hi)) {
        n = static_cast<std::int64_t>(v.get_uint64());
    } else {
        throw Bad{fmt::format("{} is not a whole number", what)};
    }
    if (n < lo || n > hi) throw Bad{fmt::format("{} is out of range", what)};
    return n;
}

bool flag(const json::Value& v, std::string_view what) {
    if (!v.is_bool()) throw Bad{fmt::format("{} is not true or false", what)};
    return v.get_bool();
}

const json::Array& list(const json::Value& v, std::string_view what, std::size_t size = 0) {
    if (!v.is_array()) throw Bad{fmt::format("{} is not a list", what)};
    if (size != 0 && v.get_array().size() != size) throw Bad{fmt::format("{} has the wrong length", what)};
    return v.get_array();
}

std::string_view text(const json::Value& v, std::string_view what) {
    if (!v.is_string()) throw Bad{fmt::format("{} is not a text", what)};
    return v.get_string();
}

std::optional<CursorShot> read_cursor(const json::Object& o) {
    CursorShot shot;
    const auto& hot = list(member(o, "hot"), "a cursor's hot spot", 2);
    const auto& points = list(member(o, "points"), "a cursor's size", 2);
    shot.hot_x = number(hot[0], "a cursor's hot spot");
    shot.hot_y = number(hot[1], "a cursor's hot spot");
    shot.points_w = number(points[0], "a cursor's size");
    shot.points_h = number(points[1], "a cursor's size");
    const std::string_view b64 = text(member(o, "png"), "a cursor's picture");
    // The largest valid picture is far below this; a longer text is not decoded at all.
    if (b64.size() > 4 * ((std::size_t{MAX_CURSOR_PIXELS} * MAX_CURSOR_PIXELS * 4 + 1024) / 3)) return std::nullopt;
    auto bytes = kavro_media::probe::data_url_bytes(fmt::format("data:image/png;base64,{}", b64));
    if (!bytes || bytes->size() < 8 || std::memcmp(bytes->data(), "\x89PNG\r\n\x1a\n", 8) != 0) return std::nullopt;
    // The header's size is checked before the picture is decoded, so a tiny file cannot ask for a huge picture.
    if (bytes->size() < 24) return std::nullopt;
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t{(*bytes)[at]} << 24) | (std::uint32_t{(*bytes)[at + 1]} << 16) |
               (std::uint32_t{(*bytes)[at + 2]} << 8) | std::uint32_t{(*bytes)[at + 3]};
    };
    const std::uint32_t w = be32(16);
    const std::uint32_t h = be32(20);
    if (w == 0 || h == 0 || w > MAX_CURSOR_PIXELS || h > MAX_CURSOR_PIXELS) return std::nullopt;
    auto picture = kavro_media::picture::load_picture(*bytes, MAX_CURSOR_PIXELS);
    if (!picture || picture->width != w || picture->height != h) return std::nullopt;
    shot.rgba = std::move(picture->rgba);
    shot.width = w;
    shot.height = h;
    return shot;
}

Track read_document(const json::Value& doc) {
    if (!doc.is_object()) throw Bad{"it is not an object"};
    const json::Object& o = doc.get_object();
    if (integer(member(o, "v"), "the version", 0, 1'000'000) != 2) throw Bad{"its version is not 2"};
    Track t;
    const auto& size = list(member(o, "size"), "the size", 2);
    t.width = static_cast<std::uint32_t>(integer(size[0], "the width", 0, 0xFFFFFFFF));
    t.height = static_cast<std::uint32_t>(integer(size[1], "the height", 0, 0xFFFFFFFF));
    (void)integer(member(o, "hz"), "the sampling rate", 1, 1000);
    t.auto_zoom = flag(member(o, "autoZoom"), "\"autoZoom\"");
    t.scale = number(member(o, "scale"), "the scale");
    t.cursor_hidden = flag(member(o, "cursorHidden"), "\"cursorHidden\"");
    t.os = std::string(text(member(o, "os"), "\"os\""));
    const auto& samples = list(member(o, "samples"), "the samples");
    t.samples.reserve(samples.size());
    for (const auto& s : samples) {
        const auto& a = list(s, "a sample", 4);
        t.samples.push_back(Sample{number(a[0], "a sample's time"), number(a[1], "a sample's x"),
                                   number(a[2], "a sample's y"),
                                   static_cast<std::uint8_t>(integer(a[3], "a sample's buttons", 0, 7))});
    }
    if (const auto* keys = o.if_contains("keys")) {
        for (const auto& k : list(*keys, "the keys")) {
            const auto& a = list(k, "a key press", 3);
            t.keys.push_back(KeyPress{std::string(text(a[1], "a key's name")), number(a[0], "a key's time"),
                                      static_cast<std::uint8_t>(integer(a[2], "a key's modifiers", 0, 15))});
        }
    }
    if (const auto* shapes = o.if_contains("shapes")) {
        for (const auto& s : list(*shapes, "the shapes")) {
            const auto& a = list(s, "a shape", 2);
            t.shapes.push_back(ShapeChange{number(a[0], "a shape's time"), std::string(text(a[1], "a shape's name"))});
        }
    }
    if (const auto* cursors = o.if_contains("cursors")) {
        if (!cursors->is_object()) throw Bad{"the cursors are not an object"};
        if (cursors->get_object().size() > MAX_CURSORS) throw Bad{"it holds too many cursors"};
        for (const auto& [id, c] : cursors->get_object()) {
            if (!c.is_object()) throw Bad{"a cursor is not an object"};
            if (auto shot = read_cursor(c.get_object())) t.cursors.emplace_back(std::string(id), std::move(*shot));
        }
        for (const auto& m : list(member(o, "cursorMarks"), "the cursor marks")) {
            const auto& a = list(m, "a cursor mark", 2);
            t.cursor_marks.push_back(
                CursorMark{number(a[0], "a cursor mark's time"), std::string(text(a[1], "a cursor mark's id"))});
        }
    }
    return t;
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
            out += base64(*png);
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

tl::expected<Track, std::string> parse_track(std::string_view text) {
    if (text.size() > MAX_FILE_BYTES) return tl::unexpected(std::string("The pointer's track is too large to read."));
    auto doc = json::parse(text);
    if (!doc) return tl::unexpected(fmt::format("The pointer's track isn't readable ({})", doc.error().message));
    try {
        return read_document(*doc);
    } catch (const Bad& bad) {
        return tl::unexpected(fmt::format("The pointer's track isn't readable ({})", bad.why));
    }
}

tl::expected<Track, std::string> read_track(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return tl::unexpected(fmt::format("The pointer's track couldn't be read ({})", ec.message()));
    if (size > MAX_FILE_BYTES) return tl::unexpected(std::string("The pointer's track is too large to read."));
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        return tl::unexpected(std::string("The pointer's track couldn't be read (it ended early)"));
    }
    return parse_track(text);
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
    std::uint64_t ticks = 0;
    while (!stop.load()) {
        const double now = clock::host_now();
        clock.with_lock([&](const clock::PauseClock& c) {
            const auto t = c.timeline_time(now);
            if (!t) return;
            if (readers.pointer) {
                const PointerState p = readers.pointer();
                const double x = track.scale * (p.x - frame.x);
                const double y = vertical * (p.y - frame.y);
                const Sample* last = track.samples.empty() ? nullptr : &track.samples.back();
                if (last == nullptr || std::abs(x - last->x) >= 0.1 || std::abs(y - last->y) >= 0.1 ||
                    p.buttons != last->buttons) {
                    track.samples.push_back(Sample{*t, x, y, p.buttons});
                }
            }
            if (readers.keys) {
                KeysState k = readers.keys();
                for (auto& name : pressed(k.names, before)) track.keys.push_back(KeyPress{name, *t, k.mods});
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
