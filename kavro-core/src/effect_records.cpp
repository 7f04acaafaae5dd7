// An effect clip's stored record read strictly, from the project's tree or from its own text, and written back.
#include "kavro_core/effects.h"

#include "detail/object_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kavro_core::effects {

namespace {

// The declared keys, in write order.
constexpr std::array<std::string_view, 10> DECLARED = {"id",        "lane",  "start",   "end", "effect",
                                                       "intensity", "speed", "applyTo", "off", "kind"};

// A whole number may be held as signed or unsigned, so both are taken unless negative. A value
// held as floating point is a wrong type, even 2.0.
json::Read<std::uint64_t> read_u64(const json::Value& v) {
    if (v.is_uint64()) return v.get_uint64();
    if (v.is_int64()) {
        if (v.get_int64() >= 0) return static_cast<std::uint64_t>(v.get_int64());
        return tl::make_unexpected(
            json::ReadError{fmt::format("invalid value: integer `{}`, expected u64", v.get_int64())});
    }
    return tl::make_unexpected(json::wrong_type(v, "u64"));
}

// Reads the members of one clip, in the order given, into `clip`; the caller tests for missing members after.
class ClipReader {
  public:
    /// Reads one member; a declared key met twice (possible only in text) fails as a duplicate.
    [[nodiscard]] tl::expected<void, json::ReadError> member(std::string_view key, json::Value&& v) {
        auto slot = std::find(DECLARED.begin(), DECLARED.end(), key);
        // An undeclared key is kept in `extra` rather than refused, so write_effect_clip can put
        // it back; the duplicate test does not cover such keys.
        if (slot == DECLARED.end()) {
            json::set(clip_.extra, key, std::move(v));
            return {};
        }
        // The position in DECLARED also picks the case in read_declared, so the array and the
        // switch must be changed together.
        const auto index = static_cast<std::size_t>(slot - DECLARED.begin());
        // With "id" given twice in a text, the second one fails here before its value is looked
        // at.
        if (seen_[index]) return tl::make_unexpected(json::duplicate_field(key));
        seen_[index] = true;
        return read_declared(index, v);
    }

    // Callable only on an rvalue because it moves the clip out, which leaves the reader spent.
    [[nodiscard]] json::Read<EffectClip> finish() && {
        // "off" and "kind" are optional; every other declared member is required, tested in declared order.
        for (std::size_t i = 0; i < DECLARED.size(); ++i) {
            // The first gap in declared order is the one reported: a record lacking both "speed"
            // and "lane" names "lane".
            if (!seen_[i] && DECLARED[i] != "off" && DECLARED[i] != "kind") {
                return tl::make_unexpected(json::missing_field(DECLARED[i]));
            }
        }
        return std::move(clip_);
    }

  private:
    // Writes the value into the field for `index`, or returns the reader's error and leaves that
    // field as it was.
    tl::expected<void, json::ReadError> read_declared(std::size_t index, const json::Value& v) {
        auto put_string = [&](std::string& out) -> tl::expected<void, json::ReadError> {
            auto s = json::read_string(v);
            if (!s) return tl::make_unexpected(s.error());
            out = std::move(*s);
            return {};
        };
        auto put_number = [&](double& out) -> tl::expected<void, json::ReadError> {
            auto x = json::read_f64(v);
            if (!x) return tl::make_unexpected(x.error());
            out = *x;
            return {};
        };
        switch (index) {
            case 0:
                return put_string(clip_.id);
            case 1: {
                auto lane = read_u64(v);
                if (!lane) return tl::make_unexpected(lane.error());
                clip_.lane = *lane;
                return {};
            }
            case 2:
                return put_number(clip_.start);
            case 3:
                return put_number(clip_.end);
            case 4:
                return put_string(clip_.effect);
            case 5:
                return put_number(clip_.intensity);
            case 6:
                return put_number(clip_.speed);
            case 7:
                return put_string(clip_.apply_to);
            case 8: {
                auto off = json::read_bool(v);
                if (!off) return tl::make_unexpected(off.error());
                clip_.off = *off;
                return {};
            }
            // Index 9, "kind", the one declared member that may be null; null reads the same as
            // leaving it out.
            default: {
                if (v.is_null()) {
                    clip_.kind.reset();
                    return {};
                }
                auto kind = read_layer_kind(v);
                if (!kind) return tl::make_unexpected(kind.error());
                clip_.kind = *kind;
                return {};
            }
        }
    }

    EffectClip clip_;
    std::array<bool, DECLARED.size()> seen_{};
};

}  // namespace

json::Object write_effect_clip(const EffectClip& clip) {
    json::Object o;
    o.emplace("id", clip.id);
    o.emplace("lane", clip.lane);
    o.emplace("start", json::num(clip.start));
    o.emplace("end", json::num(clip.end));
    o.emplace("effect", clip.effect);
    o.emplace("intensity", json::num(clip.intensity));
    o.emplace("speed", json::num(clip.speed));
    o.emplace("applyTo", clip.apply_to);
    // Written only when set, as is "kind" below; finish accepts a record without either, so the
    // short form reads back.
    if (clip.off) o.emplace("off", true);
    if (clip.kind) o.emplace("kind", layer_kind_text(*clip.kind));
    // `emplace` leaves a declared key alone should a kept key ever carry the same name.
    for (const auto& kv : clip.extra) o.emplace(kv.key(), kv.value());
    return o;
}

std::string write_effect_clip_text(const EffectClip& clip) {
    return json::to_pretty(json::Value(write_effect_clip(clip)));
}

json::Array write_effect_clips(const lists::List<EffectClip>& clips) {
    json::Array a;
    a.reserve(clips.size());
    for (const EffectClip& c : clips) a.emplace_back(write_effect_clip(c));
    return a;
}

// Takes a kind in two forms, the plain string "adjust" or an object with that single key and a
// null value, {"adjust": null}. An object with no key or several is a wrong type.
json::Read<LayerKind> read_layer_kind(const json::Value& v) {
    auto from_text = [](std::string_view t) -> json::Read<LayerKind> {
        if (t == "adjust") return LayerKind::Adjust;
        if (t == "filter") return LayerKind::Filter;
        return tl::make_unexpected(json::unknown_variant(t, {"adjust", "filter"}));
    };
    if (v.is_string()) return from_text(v.get_string());
    if (v.is_object() && v.get_object().size() == 1) {
        const auto& only = *v.get_object().begin();
        json::Read<LayerKind> kind = from_text(only.key());
        // Checked only after the name is known, so an unknown name is reported ahead of a value
        // that is not null.
        if (kind && !only.value().is_null()) return tl::make_unexpected(json::wrong_type(only.value(), "unit"));
        return kind;
    }
    return tl::make_unexpected(json::wrong_type(v, "variant identifier"));
}

// Consumes the object, moving each value out as it goes. The first member that cannot be read ends
// the reading, so a bad value is reported before any missing member.
json::Read<EffectClip> read_effect_clip(json::Object&& o) {
    ClipReader reader;
    for (auto& kv : o) {
        auto read = reader.member(kv.key(), std::move(kv.value()));
        if (!read) return tl::make_unexpected(read.error());
    }
    return std::move(reader).finish();
}

json::Read<EffectClip> read_effect_clip(json::Value&& v) {
    // Tested first because get_object needs the value to be an object.
    if (!v.is_object()) return tl::make_unexpected(json::wrong_type(v, "struct EffectClip"));
    return read_effect_clip(std::move(v.get_object()));
}

// Goes through the members as text instead of building an object first, so that a repeated key
// reaches the reader and fails there. Both routes share ClipReader and so apply the same rules to
// each member.
json::Read<EffectClip> read_effect_clip_text(std::string_view text) {
    auto members = json::detail::object_members(text, "struct EffectClip");
    if (!members) return tl::make_unexpected(members.error());
    ClipReader reader;
    for (const json::detail::MemberText& m : *members) {
        // Each value is parsed just before it is read, so an error in an earlier member ends the
        // loop before later values are parsed here.
        json::Read<json::Value> value = json::parse(m.value);
        if (!value) return tl::make_unexpected(value.error());
        auto read = reader.member(m.key, std::move(*value));
        if (!read) return tl::make_unexpected(read.error());
    }
    return std::move(reader).finish();
}

// All or nothing: the first clip that fails returns its error and the clips already read are
// dropped. An empty array gives an empty list.
json::Read<lists::List<EffectClip>> read_effect_clips(json::Value&& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    lists::List<EffectClip> out;
    out.reserve(v.get_array().size());
    for (json::Value& e : v.get_array()) {
        json::Read<EffectClip> clip = read_effect_clip(std::move(e));
        if (!clip) return tl::make_unexpected(clip.error());
        out.push_back(std::move(*clip));
    }
    return out;
}

}  // namespace kavro_core::effects
