// An overlay's stored record read strictly, from the project's tree or from its own text, and written back.
#include "kavro_core/overlays.h"

#include "detail/object_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_core::overlays {

namespace {

// Gathers one overlay for both the tree reader and the text reader. They pass members in any
// order, set the visual and its flag themselves, and call finish once at the end. A new required
// key has to be added to seen_flag, member and finish alike.
struct OverlayReader {
    Overlay o;
    bool seen_id = false, seen_lane = false, seen_start = false, seen_end = false, seen_visual = false,
         seen_offset = false;

    static std::uint64_t lane_of(double x) { return json::to_count(x); }

    // Null means the key isn't a declared one; member then files it under extra.
    bool* seen_flag(std::string_view key) {
        if (key == "id") return &seen_id;
        if (key == "lane") return &seen_lane;
        if (key == "start") return &seen_start;
        if (key == "end") return &seen_end;
        if (key == "visual") return &seen_visual;
        if (key == "videoOffset") return &seen_offset;
        return nullptr;
    }

    // Reads one member other than "visual"; the visual is read by the caller, from a tree or from text.
    tl::expected<void, json::ReadError> member(std::string_view key, json::Value&& v) {
        if (key == "id") {
            auto s = json::read_string(v);
            if (!s) return tl::make_unexpected(s.error());
            o.id = std::move(*s);
        } else if (key == "lane" || key == "start" || key == "end" || key == "videoOffset") {
            auto x = json::read_f64(v);
            if (!x) return tl::make_unexpected(x.error());
            if (key == "lane") o.lane = lane_of(*x);
            if (key == "start") o.start = *x;
            if (key == "end") o.end = *x;
            if (key == "videoOffset") o.video_offset = *x;
        } else {
            // Undeclared keys are kept, so write_overlay can write them back.
            json::set(o.extra, key, std::move(v));
            // Must return here: seen_flag gives null for such a key, and the line after this chain
            // dereferences it.
            return {};
        }
        *seen_flag(key) = true;
        return {};
    }

    // Uses up the reader, as the overlay is moved out. When several keys are missing, the error
    // names the first in this list's order.
    json::Read<Overlay> finish() && {
        const std::pair<bool, std::string_view> required[] = {
            {seen_id, "id"},   {seen_lane, "lane"},     {seen_start, "start"},
            {seen_end, "end"}, {seen_visual, "visual"}, {seen_offset, "videoOffset"},
        };
        for (const auto& [seen, key] : required) {
            if (!seen) return tl::make_unexpected(json::missing_field(key));
        }
        return std::move(o);
    }
};

}  // namespace

// Moves the values out of the object, so the caller's object is spent even when the read fails
// partway. An object holds each key once, so no test for repeats is needed here.
json::Read<Overlay> read_overlay(json::Object&& o) {
    OverlayReader r;
    for (auto& kv : o) {
        const std::string_view key = kv.key();
        if (key == "visual") {
            auto visual = model::read_visual(std::move(kv.value()));
            if (!visual) return tl::make_unexpected(visual.error());
            r.o.visual = std::move(*visual);
            // The visual bypasses member, so its flag is set here; without it finish would report
            // the visual as missing.
            r.seen_visual = true;
            continue;
        }
        if (auto ok = r.member(key, std::move(kv.value())); !ok) return tl::make_unexpected(ok.error());
    }
    return std::move(r).finish();
}

json::Read<Overlay> read_overlay(json::Value&& v) {
    if (!v.is_object()) return tl::make_unexpected(json::wrong_type(v, "struct Overlay"));
    return read_overlay(std::move(v.get_object()));
}

// Works on the raw members, where a key can still appear twice, and refuses a repeat of a declared
// one.
json::Read<Overlay> read_overlay_text(std::string_view text) {
    auto members = json::detail::object_members(text, "struct Overlay");
    if (!members) return tl::make_unexpected(members.error());
    OverlayReader r;
    for (const json::detail::MemberText& m : *members) {
        // Tested before the value is parsed, so a repeated key is reported as a duplicate even if
        // its second value is malformed.
        if (const bool* seen = r.seen_flag(m.key); seen != nullptr && *seen) {
            return tl::make_unexpected(json::duplicate_field(m.key));
        }
        if (m.key == "visual") {
            auto visual = model::read_visual_text(m.value);
            if (!visual) return tl::make_unexpected(visual.error());
            r.o.visual = std::move(*visual);
            r.seen_visual = true;
            continue;
        }
        auto value = json::parse(m.value);
        if (!value) return tl::make_unexpected(value.error());
        if (auto ok = r.member(m.key, std::move(*value)); !ok) return tl::make_unexpected(ok.error());
    }
    return std::move(r).finish();
}

// One bad element fails the whole list, unlike sanitize_overlays, which leaves out that layer and
// goes on.
json::Read<lists::List<Overlay>> read_overlays(json::Value&& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    lists::List<Overlay> out;
    out.reserve(v.get_array().size());
    for (json::Value& element : v.get_array()) {
        auto o = read_overlay(std::move(element));
        if (!o) return tl::make_unexpected(o.error());
        out.push_back(std::move(*o));
    }
    return out;
}

json::Object write_overlay(const Overlay& o) {
    json::Object out;
    out.reserve(6 + o.extra.size());
    out.emplace("id", o.id);
    // Signed where it fits, as a parsed document holds it.
    if (o.lane <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out.emplace("lane", static_cast<std::int64_t>(o.lane));
    } else {
        // Reached only by lanes of 2^63 and up, which a signed integer can't hold.
        out.emplace("lane", o.lane);
    }
    out.emplace("start", json::num(o.start));
    out.emplace("end", json::num(o.end));
    out.emplace("visual", model::write_visual(o.visual));
    out.emplace("videoOffset", json::num(o.video_offset));
    // Written last: emplace leaves an existing key alone, so an extra key can't replace a declared
    // one.
    for (const auto& kv : o.extra) out.emplace(kv.key(), kv.value());
    return out;
}

std::string write_overlay_text(const Overlay& o) { return json::to_pretty(json::Value(write_overlay(o))); }

json::Array write_overlays(const lists::List<Overlay>& list) {
    json::Array out;
    out.reserve(list.size());
    for (const Overlay& o : list) out.emplace_back(write_overlay(o));
    return out;
}

}  // namespace kavro_core::overlays
