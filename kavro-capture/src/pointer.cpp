/*
 * Writes a pointer track as JSON beside its video and prepares the lists that go into it.
 * Track::write() builds the whole text with to_json() and hands it to an atomic file write; cursor
 * pictures are embedded as base64 PNG. The free functions name the track's file, find newly
 * pressed keys and move samples onto the time of the first video frame.
 */
#include "kavro_capture/pointer.h"

#include "kavro_core/base64.h"
#include "kavro_core/json.h"
#include "kavro_media/picture.h"
#include "kavro_os/fs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_capture::pointer {

namespace json = kavro_core::json;

namespace {

// ---- Writing ----------------------------------------------------------------------------------

double rounded(double x, int decimals) {
    // With one decimal, 12.34 becomes 123.4, then 123, then 12.3; -0.25 becomes -0.3.
    const double f = std::pow(10.0, decimals);
    return std::round(x * f) / f;  // half away from zero
}

void put_double(std::string& out, double x, int decimals) {
    const double r = rounded(x, decimals);
    // JSON has no NaN or infinity, so such a value is written as null and the text stays
    // parseable.
    if (!std::isfinite(r)) {
        out += "null";
        return;
    }
    json::append_double(out, r);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CursorShot::png() const {
    if (width == 0 || height == 0) return std::nullopt;
    // The length must be exactly four bytes a pixel. The first factor is widened to size_t so that
    // the product isn't worked out in 32 bits.
    if (rgba.size() != std::size_t{width} * height * 4) return std::nullopt;
    return kavro_media::picture::png(kavro_media::picture::Picture{rgba, width, height});
}

std::string Track::to_json() const {
    std::string out;
    // An estimate that saves regrowing the string for long recordings; a longer text still fits,
    // as the string grows.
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
    // Keys, shapes and cursors are left out when empty, whereas the samples array is written even
    // with nothing in it.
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
        // A flag instead of an index test, because shots without a picture are skipped: if the
        // first one were, an index test would put a comma right after the opening brace.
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
        // The marks are written along with the cursors, since their ids refer to the keys of that
        // object.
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

tl::expected<void, CaptureError> Track::write(const std::filesystem::path& path) const {
    // A failed write comes back as a CaptureError carrying the file system's own text, not as an
    // exception thrown here.
    if (auto wrote = kavro_os::atomic_write(path, to_json()); !wrote) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The pointer track couldn't be written ({})", wrote.error().text)));
    }
    return {};
}

std::filesystem::path track_path_of(const std::filesystem::path& video) {
    std::filesystem::path p = video;
    // The extension is compared case by case: clip.mp4 gives clip.pointer.json, while clip.MP4 and
    // clip.mkv keep theirs, as in clip.mkv.pointer.json.
    if (p.extension() == ".mp4") return p.replace_extension(".pointer.json");
    return p += ".pointer.json";
}

// The names in the first list that the second lacks, in their order there. Keys that were let go
// are not reported, and a name listed twice in the first comes out twice.
std::vector<std::string> pressed(const std::vector<std::string>& now, const std::vector<std::string>& before) {
    std::vector<std::string> out;
    for (const auto& n : now) {
        if (std::find(before.begin(), before.end(), n) == before.end()) out.push_back(n);
    }
    return out;
}

// Keeps the last sample at or before the first frame, so that the pointer has a place from time 0,
// and drops the earlier ones. With a first frame at 2.0, samples at 1.0, 1.8 and 2.5 become two,
// at 0 and 0.5. The samples are expected in rising time order.
std::vector<Sample> from_first_frame(const std::vector<Sample>& samples, double first) {
    // One past the end stands for no sample at or before the first frame; no index below equals
    // it.
    std::size_t from = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].t <= first) from = i;
    }
    std::vector<Sample> out;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i == from || samples[i].t > first) {
            Sample s = samples[i];
            // The sample kept from before the frame would get a negative time, so it is raised to
            // 0.
            s.t = std::max(s.t - first, 0.0);
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace kavro_capture::pointer
