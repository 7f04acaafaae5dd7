/*
 * Builds the records of reversed and upscaled copies of a visual and finds the way back to their
 * sources. Each copy holds its whole source under "reverseOf" or "upscaleOf", which linked reads
 * back. Repeating a step on a copy starts from the held source, not from the copy. The media files
 * must already exist: these functions only take their path, id and duration. swap_visual then puts
 * such a visual on a clip, with the offset turned round to match.
 */
#include "kavro_core/edits/reverse.h"

#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kavro_core::edits {

namespace {

// Keys that describe one particular file: a made visual never carries them over from its source.
constexpr std::string_view FILE_KEYS[] = {"vision", "previewFrames", "checkFrameTimes", "hash", "clip"};

// Gives nothing when the key is missing, holds no object, or holds one that can't be read as a
// visual.
std::optional<model::Visual> linked(const model::Visual& visual, std::string_view key) {
    const json::Value* v = visual.extra.if_contains(key);
    if (v == nullptr || !v->is_object()) return std::nullopt;
    auto read = model::read_visual(json::Object(v->get_object()));
    if (!read) return std::nullopt;
    return std::move(*read);
}

// `links` names the keys of the step being made, so an old link of that kind is not carried over.
// A link of the other kind stays, which lets a copy be both reversed and upscaled.
model::Visual made_from(const model::Visual& base, std::string id, std::string_view path, double duration,
                        std::initializer_list<std::string_view> links) {
    model::Visual out = base;
    for (std::string_view key : FILE_KEYS) json::remove(out.extra, key);
    for (std::string_view key : links) json::remove(out.extra, key);
    out.id = std::move(id);
    json::set(out.extra, "source", "local");
    json::set(out.extra, "localPath", json::Value(path));
    json::set(out.extra, "durationSeconds", json::num(duration));
    return out;
}

}  // namespace

namespace reverse {

std::optional<model::Visual> original_of(const model::Visual& visual) { return linked(visual, "reverseOf"); }

// Looks only at the key, so a link that can't be read still counts here although original_of gives
// nothing for it.
bool is_reversed(const model::Visual& visual) { return visual.extra.contains("reverseOf"); }

// The flag is true when the visual is already reversed and the one returned is its original, false
// when the returned visual is the one still to be reversed.
std::optional<std::pair<bool, model::Visual>> reverse_target(const std::optional<model::Visual>& visual) {
    if (!visual || visual->kind != "video") return std::nullopt;
    if (auto original = original_of(*visual)) return std::pair{true, std::move(*original)};
    return std::pair{false, *visual};
}

model::Visual reversed_visual(const model::Visual& visual, std::string id, std::string_view path, double duration) {
    const model::Visual base = original_of(visual).value_or(visual);
    model::Visual out = made_from(base, std::move(id), path, duration, {"reverseOf"});
    json::set(out.extra, "reverseOf", model::write_visual(base));
    return out;
}

// The stretch a clip uses starts, in the mirrored file, as far from the beginning as it ended from
// the end. With length 10, offset 2 and 3 used, that is 10 - 2 - 3 = 5, and mirroring 5 again
// gives 2. The result stays between 0 and length - used, or is 0 when more is used than the file
// has, and is rounded to milliseconds.
double mirrored_offset(double length, double offset, double used) {
    const double v = std::max(0.0, std::min(length - offset - used, std::max(length - used, 0.0)));
    return std::floor(v * 1000 + 0.5) / 1000;
}

namespace {

template <class Clip>
void swap_on(Clip& clip, model::Visual visual, double length) {
    // Time used in the file, not on the track: a clip 4 seconds long at speed 2 uses 8. Speed and
    // offset are read before show replaces the visual they belong to.
    const double used = std::max((clip.end - clip.start) * speed::speed_of(model::shown(clip)), 0.0);
    const double offset = mirrored_offset(length, model::shown(clip).video_offset(), used);
    model::show(clip, std::move(visual), offset);
}

}  // namespace

void swap_visual(model::Item& cut, model::Visual visual, double length) { swap_on(cut, std::move(visual), length); }
void swap_visual(overlays::Overlay& layer, model::Visual visual, double length) {
    swap_on(layer, std::move(visual), length);
}

}  // namespace reverse

namespace upscale {

std::optional<model::Visual> upscale_original(const model::Visual& visual) { return linked(visual, "upscaleOf"); }

std::optional<double> upscale_strength(const model::Visual& visual) {
    if (!upscale_original(visual)) return std::nullopt;
    return json::num_of(visual.extra, "upscaleStrength");
}

model::Visual upscaled_visual(const model::Visual& visual, std::string id, std::string_view path, std::uint32_t width,
                              std::uint32_t height, double duration, double strength) {
    const model::Visual base = upscale_original(visual).value_or(visual);
    model::Visual out = made_from(base, std::move(id), path, duration, {"upscaleOf", "upscaleStrength"});
    json::set(out.extra, "width", width);
    json::set(out.extra, "height", height);
    json::set(out.extra, "upscaleOf", model::write_visual(base));
    // Halves round away from zero; a strength that is no number is written as null.
    json::set(out.extra, "upscaleStrength",
              std::isnan(strength)
                  ? json::Value(nullptr)
                  : json::Value(static_cast<std::int64_t>(std::round(std::clamp(strength, 0.0, 100.0)))));
    return out;
}

}  // namespace upscale

}  // namespace kavro_core::edits

namespace kavro_core::edits {

// Lists the ids of the visuals this one was made from, nearest first, without the visual's own id
// unless a link leads back to it.
std::vector<std::string> made_from_ids(const model::Visual& visual) {
    // A copy keeps the untouched visual it was made from under each link (an upscaled reversed copy keeps both);
    // an edit makes a few steps at most, so a kept chain is read this far and no further.
    constexpr std::size_t MOST_VISUALS = 16;
    std::vector<std::string> ids;
    std::vector<model::Visual> next{visual};
    for (std::size_t at = 0; at < next.size() && next.size() < MOST_VISUALS; ++at) {
        for (const std::string_view key : {"upscaleOf", "reverseOf"}) {
            auto from = linked(next[at], key);
            // An id already listed is not followed again. An upscaled reversed copy reaches the
            // first original both directly and through its upscale source, and lists it once.
            if (!from || std::find(ids.begin(), ids.end(), from->id) != ids.end()) continue;
            ids.push_back(from->id);
            next.push_back(std::move(*from));
        }
    }
    return ids;
}

}  // namespace kavro_core::edits
