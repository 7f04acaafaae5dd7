#include "kavro_core/animation.h"

#include "kavro_core/anim_recipe.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::animation {

namespace {

struct Row {
    AnimEntry entry;
    std::string_view category;
    bool loops;
};

constexpr std::array<Row, 67> ROWS{{
    {{"fade", "Fade", false}, "basic", false},
    {{"slide-left", "Slide left", false}, "slide", false},
    {{"slide-right", "Slide right", false}, "slide", false},
    {{"slide-up", "Slide up", false}, "slide", false},
    {{"slide-down", "Slide down", false}, "slide", false},
    {{"zoom-in", "Zoom in", false}, "zoom", false},
    {{"zoom-out", "Zoom out", false}, "zoom", false},
    {{"pop", "Pop", false}, "zoom", false},
    {{"rise", "Rise", false}, "slide", false},
    {{"drop", "Drop", false}, "slide", false},
    {{"drift-left", "Drift left", false}, "slide", false},
    {{"drift-right", "Drift right", false}, "slide", false},
    {{"blur-in", "Blur in", false}, "blur", false},
    {{"zoom-blur", "Zoom blur", false}, "blur", false},
    {{"spin", "Spin", false}, "rotate", false},
    {{"rotate-in", "Rotate", false}, "rotate", false},
    {{"swing-in", "Swing", false}, "vibration", false},
    {{"bounce-in", "Bounce", false}, "slide", false},
    {{"bounce-zoom", "Bounce zoom", false}, "zoom", false},
    {{"elastic", "Elastic", false}, "zoom", false},
    {{"flip-x", "3D flip", false}, "3d", false},
    {{"flip-y", "3D flip up", false}, "3d", false},
    {{"squeeze", "Squeeze", false}, "3d", false},
    {{"stretch", "Stretch", false}, "3d", false},
    {{"wipe-right", "Wipe right", false}, "mask", false},
    {{"wipe-left", "Wipe left", false}, "mask", false},
    {{"wipe-down", "Wipe down", false}, "mask", false},
    {{"wipe-up", "Wipe up", false}, "mask", false},
    {{"open", "Open", false}, "mask", false},
    {{"open-up", "Open up", false}, "mask", false},
    {{"circle", "Circle", false}, "mask", false},
    {{"shake-in", "Shake", false}, "vibration", false},
    {{"punch", "Pull in", false}, "zoom", false},
    {{"push", "Push in", false}, "zoom", false},
    {{"spring", "Spring", false}, "zoom", false},
    {{"roll-in", "Roll in", false}, "slide", false},
    {{"tilt-in", "Tilt", false}, "rotate", false},
    {{"twist", "Twist", false}, "rotate", false},
    {{"swirl", "Swirl", false}, "rotate", false},
    {{"rock-in", "Rock", false}, "vibration", false},
    {{"zoom-left", "Zoom left", false}, "zoom", false},
    {{"zoom-right", "Zoom right", false}, "zoom", false},
    {{"rock", "Rock", true}, "vibration", true},
    {{"swing", "Swing", true}, "vibration", true},
    {{"pulse", "Pulse", true}, "zoom", true},
    {{"breathe", "Breathe", true}, "zoom", true},
    {{"bounce", "Bounce", true}, "vibration", true},
    {{"float", "Float", true}, "vibration", true},
    {{"shake", "Shake", true}, "vibration", true},
    {{"wobble", "Wobble", true}, "3d", true},
    {{"spin-loop", "Spin", true}, "rotate", true},
    {{"spin-back", "Spin back", true}, "rotate", true},
    {{"zoom-slow", "Slow zoom in", true}, "zoom", false},
    {{"zoom-back", "Slow zoom out", true}, "zoom", false},
    {{"pan-left", "Pan left", true}, "camera", false},
    {{"pan-right", "Pan right", true}, "camera", false},
    {{"pan-up", "Pan up", true}, "camera", false},
    {{"pan-down", "Pan down", true}, "camera", false},
    {{"heartbeat", "Heartbeat", true}, "zoom", true},
    {{"jelly", "Jelly", true}, "3d", true},
    {{"flash", "Flash", true}, "blur", true},
    {{"blink", "Blink", true}, "blur", true},
    {{"orbit", "Orbit", true}, "vibration", true},
    {{"pendulum", "Pendulum", true}, "rotate", true},
    {{"zigzag", "Zigzag", true}, "vibration", true},
    {{"drift", "Drift", true}, "camera", false},
    {{"flip-loop", "Flip", true}, "3d", true},
}};

constexpr std::array<AnimEntry, 67> ENTRIES = [] {
    std::array<AnimEntry, 67> out{};
    for (std::size_t i = 0; i < ROWS.size(); ++i) out[i] = ROWS[i].entry;
    return out;
}();

const Row* row_of(std::string_view id) {
    for (const Row& r : ROWS) {
        if (r.entry.id.size() == id.size() && r.entry.id == id) return &r;
    }
    return nullptr;
}

double rounded(double x, double lo, double hi) { return std::floor(std::clamp(x, lo, hi) * 100 + 0.5) / 100; }

bool accepts(const AnimEntry& e, bool loops, AnimSide side) {
    switch (side) {
        case AnimSide::In:
        case AnimSide::Out:
            return !e.combo;
        case AnimSide::Combo:
            return e.combo;
        case AnimSide::Loop:
            return loops;
    }
    return false;
}

std::optional<LoopPart> loop_of(const json::Value& value) {
    const json::Object* o = value.if_object();
    if (o == nullptr) return std::nullopt;
    const auto id = json::str_of(*o, "type");
    const auto speed = json::num_of(*o, "speed");
    if (!id || !speed || !std::isfinite(*speed) || !is_anim_id(*id, AnimSide::Loop)) return std::nullopt;
    return LoopPart{std::string(*id), rounded(*speed, MIN_LOOP_SPEED, MAX_LOOP_SPEED)};
}

// Every change is written and read back, so a result obeys the same rules as a stored animation.
std::optional<ClipAnimation> normalised(const ClipAnimation& a) {
    const json::Value stored = animation_value(a);
    return animation_of(&stored);
}

}  // namespace

std::span<const AnimEntry> builtin_entries() { return ENTRIES; }

const AnimEntry* builtin_entry(std::string_view id) {
    const Row* r = row_of(id);
    return r != nullptr ? &ENTRIES[static_cast<std::size_t>(r - ROWS.data())] : nullptr;
}

std::string_view builtin_category(std::string_view id) {
    const Row* r = row_of(id);
    return r != nullptr ? r->category : "basic";
}

bool builtin_loops(std::string_view id) {
    const Row* r = row_of(id);
    return r != nullptr && r->loops;
}

bool is_library_id(std::string_view id) {
    if (id.size() < 4 || id.size() > 80 || !id.starts_with("kv-")) return false;
    return std::all_of(id.begin() + 3, id.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// A recipe the registry knows stands on its own sides; any other library id stays valid on every side, so a
// document that names an animation whose item is not loaded keeps it.
bool is_anim_id(std::string_view id, AnimSide side) {
    if (const auto recipe = anim_recipe::recipe_entry(id)) return accepts(*recipe->entry, recipe->loop, side);
    if (is_library_id(id)) return true;
    const Row* r = row_of(id);
    return r != nullptr && accepts(r->entry, r->loops, side);
}

std::string_view category_of(std::string_view id) {
    if (row_of(id) == nullptr) {
        if (const auto recipe = anim_recipe::recipe_entry(id)) return recipe->category;
    }
    return builtin_category(id);
}

std::vector<const AnimEntry*> side_list(AnimSide side) {
    std::vector<const AnimEntry*> out;
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        if (accepts(ROWS[i].entry, ROWS[i].loops, side)) out.push_back(&ENTRIES[i]);
    }
    for (const anim_recipe::RecipeEntry& recipe : anim_recipe::recipe_entries()) {
        if (accepts(*recipe.entry, recipe.loop, side)) out.push_back(recipe.entry);
    }
    return out;
}

std::optional<AnimPart> part_of(const json::Value& value, AnimSide side) {
    const json::Object* o = value.if_object();
    if (o == nullptr) return std::nullopt;
    const auto id = json::str_of(*o, "type");
    const auto length = json::num_of(*o, "length");
    if (!id || !length || std::isnan(*length) || !is_anim_id(*id, side)) return std::nullopt;
    return AnimPart{std::string(*id), rounded(*length, MIN_PART_LENGTH, MAX_PART_LENGTH)};
}

std::optional<ClipAnimation> animation_of(const json::Value* value) {
    const json::Object* o = value != nullptr ? value->if_object() : nullptr;
    if (o == nullptr) return std::nullopt;
    auto side = [&](std::string_view key, AnimSide s) -> std::optional<AnimPart> {
        const json::Value* v = o->if_contains(key);
        return v != nullptr ? part_of(*v, s) : std::nullopt;
    };
    ClipAnimation a;
    if (auto combo = side("combo", AnimSide::Combo)) {
        a.combo = std::move(combo);
        return a;
    }
    a.in = side("in", AnimSide::In);
    a.out = side("out", AnimSide::Out);
    if (const json::Value* loop = o->if_contains("loop")) a.loop = loop_of(*loop);
    if (!a.in && !a.out && !a.loop) return std::nullopt;
    return a;
}

std::optional<ClipAnimation> clip_animation(const json::Kept& kept) { return animation_of(kept.if_contains(KEY)); }

std::optional<ClipAnimation> clip_animation(const json::Object& values) {
    return animation_of(values.if_contains(KEY));
}

bool holds_animation(const json::Kept& kept) { return kept.contains(KEY); }

void set_clip_animation(json::Kept& kept, const std::optional<ClipAnimation>& animation) {
    if (animation) {
        json::set(kept, KEY, animation_value(*animation));
    } else {
        json::remove(kept, KEY);
    }
}

json::Object part_value(const AnimPart& part) {
    return json::Object{{"type", part.id}, {"length", json::num(part.length)}};
}

json::Object animation_value(const ClipAnimation& a) {
    json::Object out;
    if (a.combo) {
        out["combo"] = part_value(*a.combo);
        return out;
    }
    if (a.in) out["in"] = part_value(*a.in);
    if (a.out) out["out"] = part_value(*a.out);
    if (a.loop) out["loop"] = json::Object{{"type", a.loop->id}, {"speed", json::num(a.loop->speed)}};
    return out;
}

std::optional<ClipAnimation> with_part(const std::optional<ClipAnimation>& current, AnimSide side,
                                       const std::optional<AnimPart>& part) {
    ClipAnimation a = side == AnimSide::Combo ? ClipAnimation{} : current.value_or(ClipAnimation{});
    a.combo.reset();
    std::optional<AnimPart> p = part;
    if (p) p->length = rounded(p->length, MIN_PART_LENGTH, MAX_PART_LENGTH);
    if (side == AnimSide::Combo) a.combo = p;
    if (side == AnimSide::In) a.in = p;
    if (side == AnimSide::Out) a.out = p;
    return normalised(a);
}

std::optional<ClipAnimation> with_loop(const std::optional<ClipAnimation>& current,
                                       const std::optional<LoopPart>& loop) {
    ClipAnimation a = current.value_or(ClipAnimation{});
    a.combo.reset();
    a.loop = loop;
    if (a.loop) a.loop->speed = rounded(a.loop->speed, MIN_LOOP_SPEED, MAX_LOOP_SPEED);
    return normalised(a);
}

}  // namespace kavro_core::animation
