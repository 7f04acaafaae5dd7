// The feature detectors and the feature table. A detector is split into a test of the project itself and a test
// of one element per list it looks into, so that `requires_of` can run every detector in one pass per list.
#include "kavro_core/frames.h"
#include "kavro_core/requires.h"
#include "kavro_core/sound/clean.h"
#include "requires/parts.h"
#include "requires/walk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kavro_core::requires_ {

using namespace walk;

namespace {

// ---- Parts of the project and its clips ---------------------------------------------------------

const Object* options(const Keyed& p) { return obj(get(p, "options")); }

// The sound holders of a cut or layer: its "sound" and "soundOff" objects.
template <class F>
bool any_holder(const Keyed& clip, F&& f) {
    // Both holders are optional and a missing one is skipped, so `f` gets a real object.
    // "soundOff" is tested only if "sound" did not already match.
    const Object* sound = obj(get(clip, "sound"));
    const Object* off = obj(get(clip, "soundOff"));
    return (sound != nullptr && f(*sound)) || (off != nullptr && f(*off));
}

// A holder test run over the sound holders of one cut or layer.
template <ElementTest Holder>
bool in_holders(const Keyed& clip) {
    return any_holder(clip, Holder);
}

// A holder test run over the voiceover's "voiceAudio" holder.
template <ElementTest Holder>
bool in_voice_audio(const Keyed& p) {
    // The voiceover has no clip of its own in this scheme; its settings sit under the project's
    // options, which is why this serves as a `whole` test.
    const Object* voice = obj(get(options(p), "voiceAudio"));
    return voice != nullptr && Holder(*voice);
}

// A test of one sound holder, run over every holder of the project: cut and layer sound settings, music clips
// and the voiceover's "voiceAudio".
template <ElementTest Holder>
constexpr Parts any_sound() {
    // A music clip carries its sound settings directly, so `Holder` runs on the clip itself,
    // whereas cuts and layers need `in_holders` to reach theirs. Effect clips are not tested.
    return {
        .whole = in_voice_audio<Holder>, .items = in_holders<Holder>, .overlays = in_holders<Holder>, .music = Holder};
}

// The same test of every cut and layer.
constexpr Parts any_clip(ElementTest test) { return {.items = test, .overlays = test}; }

// The same test of every cut, layer and effect clip.
constexpr Parts any_clip_or_effect(ElementTest test) { return {.items = test, .overlays = test, .effects = test}; }

// The graphic of a layer whose graphic kind is `Kind`, tested by `Test`.
template <const std::string_view& Kind, ElementTest Test>
bool graphic_test(const Keyed& layer) {
    // The kind is compared before `Test` runs, so a test may assume it has a graphic of its own
    // kind and need not check again.
    const Object* g = layer.graphic();
    return g != nullptr && layer.graphic_kind() == Kind && Test(*g);
}

// These are named constants because `graphic_test` takes the kind as a reference template
// parameter, which needs an object with static storage; a string literal can't be passed there.
constexpr std::string_view ANIMATED = "animated";
constexpr std::string_view GLYPHWORKS = "glyphworks";
constexpr std::string_view SHAPE = "glyphworks-shape";
constexpr std::string_view CHART = "chart";

// A test of the graphics of one kind, run over every layer.
template <const std::string_view& Kind, ElementTest Test>
constexpr Parts any_graphic() {
    return {.overlays = graphic_test<Kind, Test>};
}

bool any_key_of(const Object* o, std::initializer_list<std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(), [o](std::string_view k) { return has(o, k); });
}
// The keys are parameters each, so that each lookup through the summary works its key's bit out at compile time.
template <class... Keys>
[[gnu::always_inline]] inline bool any_key_of(const Keyed& o, const Keys&... keys) {
    // The fold stops at the first key found, so putting the likeliest key first saves lookups.
    return (has(o, keys) || ...);
}

// A missing value or one that isn't text matches nothing and gives false. Callers that negate the
// result, as `SHAPE_STYLES` does, therefore count a missing value as a match.
bool is_one_of(const Value* v, std::initializer_list<std::string_view> texts) {
    auto s = str(v);
    return s && std::find(texts.begin(), texts.end(), *s) != texts.end();
}

bool is_lower_alnum_or_dash(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'; }

// `prefix` followed by `min_rest` to `max_rest` characters 0-9, a-z or "-".
bool is_tagged(const Value* v, std::string_view prefix, std::size_t min_rest, std::size_t max_rest) {
    // With prefix "kv-" and 1 to 77 characters, "kv-fade-2" passes, "kv-" fails for its empty rest
    // and "kv-Fade" fails for the capital. The limits leave the prefix out of the count.
    auto s = str(v);
    if (!s || !s->starts_with(prefix)) return false;
    std::string_view rest = s->substr(prefix.size());
    return rest.size() >= min_rest && rest.size() <= max_rest &&
           std::all_of(rest.begin(), rest.end(), is_lower_alnum_or_dash);
}

// One step with a "params" object is enough; a step that isn't an object, or whose "params" is
// something else, does not count.
bool sound_params_in(const Keyed& holder) {
    const Array* fx = arr(get(holder, "fx"));
    return fx != nullptr && std::any_of(fx->begin(), fx->end(),
                                        [](const Value& step) { return obj(get(obj(&step), "params")) != nullptr; });
}

bool clean_step_in(const Keyed& holder) {
    const Array* fx = arr(get(holder, "fx"));
    if (fx == nullptr) return false;
    // A chain of more than eight steps counts whatever its kinds are, so the ninth step alone
    // raises the feature. Up to eight, a step must name a kind that `CleanKind::of` knows.
    if (fx->size() > 8) return true;
    return std::any_of(fx->begin(), fx->end(), [](const Value& step) {
        auto kind = str(get(obj(&step), "kind"));
        return kind && sound::clean::CleanKind::of(*kind).has_value();
    });
}

bool polish_in(const Keyed& entry) {
    // The key under "keys" is "adjust." and the control's name; spelled out so no key is composed per entry.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> CONTROLS = {{
        {"backlight", "adjust.backlight"},
        {"colorBoost", "adjust.colorBoost"},
        {"dehaze", "adjust.dehaze"},
        {"soften", "adjust.soften"},
        {"detail", "adjust.detail"},
    }};
    // A control can be set as a fixed value under "adjust" or keyed over time under "keys", and
    // either one is enough.
    const Object* adjust = obj(get(entry, "adjust"));
    const Object* keys = obj(get(entry, "keys"));
    if (adjust == nullptr && keys == nullptr) return false;
    return std::any_of(CONTROLS.begin(), CONTROLS.end(), [&](const auto& c) {
        // The two sides differ in strictness: a fixed value of 0 does not count, but a keyed
        // control counts as soon as its list is an array, even an empty one.
        return truthy(get(adjust, c.first)) || arr(get(keys, c.second)) != nullptr;
    });
}

// For features raised by the mere presence of an element, such as a chart or a timeline; the
// graphic kind or the list does the filtering.
bool is_any(const Keyed&) { return true; }
bool has_fx(const Keyed& h) { return has(h, "fx"); }
bool has_voice_enhance(const Keyed& h) { return has(h, "voiceEnhance"); }
// Here the key alone decides, whatever its value, so removing a voice change means removing the
// key.
bool changes_voice(const Keyed& h) { return has(h, "voice") || has(h, "fill"); }
bool has_pan(const Keyed& h) { return has(h, "pan"); }
bool is_video_cut(const Keyed& o) { return is_str(get(o.visual(), "kind"), "video"); }

// ---- Detectors, in table order --------------------------------------------------------------------

constexpr Parts SPEED_CURVES{.items = [](const Keyed& o) { return has(o, "curve") && is_video_cut(o); }};

// Either sign of narration editing is enough: stored edits on the voiceover source, or a single
// word whose "cut" is true.
constexpr Parts NARRATION{.whole =
                              [](const Keyed& p) {
                                  return non_empty_array(path(p, {"sources", "voiceover", "narration", "edits"}));
                              },
                          .words = [](const Keyed& w) { return is_true(get(w, "cut")); }};

constexpr Parts FRAME{.whole = [](const Keyed& p) {
    const Object* opts = options(p);
    // A "canvas" key decides at once, before the frame is looked at, so it counts even with the
    // default frame.
    if (has(opts, "canvas")) return true;
    const Value* f = get(opts, "frame");
    if (f == nullptr) return false;
    // The default frame depends on the orientation, and anything but "portrait" is taken as
    // landscape. So "9:16" raises nothing in a portrait project but does in a landscape one.
    std::string_view own = is_str(get(opts, "orientation"), "portrait") ? "9:16" : "16:9";
    return !is_str(f, own);
}};

// These shapes also differ from both default frames, so "4:3" raises this feature and `FRAME`
// together, while "1:1" raises `FRAME` alone.
constexpr Parts FRAME_SHAPES{.whole = [](const Keyed& p) {
    return is_one_of(get(options(p), "frame"), {"4:3", "2:1", "3:4", "2.35:1", "1.85:1", "5.8-inch"});
}};

// Captions that are switched off don't count, even if a text look is still stored with them.
constexpr Parts GLYPHWORKS_CAPTIONS{.whole = [](const Keyed& p) {
    const Object* captions = obj(get(options(p), "captions"));
    return truthy(get(captions, "on")) && truthy(get(captions, "textLook"));
}};

constexpr Parts HEARD_CAPTIONS{.whole = [](const Keyed& p) {
    return non_empty_array(path(options(p), {"captions", "heard", "words"}));
}};

// Downloaded content can be named in four places: a caption template, a caption text look, a cut's
// incoming transition and an effect clip. A new place that can hold such an id needs its own test
// here.
constexpr Parts DOWNLOADED_CONTENT{.whole =
                                       [](const Keyed& p) {
                                           const Object* captions = obj(get(options(p), "captions"));
                                           return is_downloaded_id(get(captions, "template")) ||
                                                  is_downloaded_id(get(captions, "textLook"));
                                       },
                                   .items =
                                       [](const Keyed& o) {
                                           return is_downloaded_id(path(o, {"transitionIn", "type"}));
                                       },
                                   .effects = [](const Keyed& fx) { return is_downloaded_id(get(fx, "effect")); }};

constexpr Parts GLYPHWORKS_LAYERS{.overlays = [](const Keyed& layer) {
    // Holds no value for a layer without a graphic kind, and an empty optional equals neither
    // text, so such a layer gives false without a separate check.
    const std::optional<std::string_view> kind = layer.graphic_kind();
    return kind == "glyphworks" || kind == "glyphworks-shape";
}};

constexpr Parts EFFECTS{.whole = [](const Keyed& p) { return non_empty_array(get(p, "effects")); }};

constexpr Parts ANIMATED_STICKERS = any_graphic<ANIMATED, is_any>();

// Narrower than `ANIMATED_STICKERS`: a sticker from the library set raises both features.
constexpr Parts LIBRARY_STICKER =
    any_graphic<ANIMATED, [](const Keyed& g) { return is_str(get(g, "set"), "library"); }>();

// Looks at the clip's visual, not at the clip, since the reversed source belongs to the media.
constexpr Parts REVERSE = any_clip([](const Keyed& o) { return truthy(get(o.visual(), "reverseOf")); });

// The presence of "kind" is what counts here, whatever it holds. `QM_EFFECTS` asks the opposite,
// that "kind" be absent or falsy, which keeps ordinary adjustment layers out of it.
constexpr Parts ADJUST_LAYERS{.effects = [](const Keyed& fx) { return has(fx, "kind"); }};

constexpr Parts EFFECT_MASKS{.effects = [](const Keyed& fx) {
    // Two effects count without a "mask" key, by their names alone.
    return has(fx, "mask") || is_one_of(get(fx, "effect"), {"part-mosaic", "part-blur"});
}};

constexpr Parts SPEED_RANGE{.items = [](const Keyed& o) {
    if (!is_video_cut(o)) return false;
    auto speed = number(get(o, "speed"));
    // The bounds themselves are inside the ordinary range: 0.25 and 4 raise nothing, 0.2 and 4.5
    // do. A true "pitch" counts at any speed, even with no speed stored.
    return (speed && (*speed < 0.25 || *speed > 4)) || is_true(get(o, "pitch"));
}};

// Written out instead of using `any_sound` because the voiceover is judged differently: its
// "voice" must hold a truthy value, while a clip's holder counts by the key alone and also by
// "fill".
constexpr Parts VOICE_CHANGER{.whole =
                                  [](const Keyed& p) {
                                      return truthy(path(options(p), {"voiceAudio", "voice"}));
                                  },
                              .items = in_holders<changes_voice>,
                              .overlays = in_holders<changes_voice>,
                              .music = changes_voice};

constexpr Parts CAPTION_SPLIT{.whole = [](const Keyed& p) { return truthy(path(options(p), {"captions", "split"})); }};

// The tag is "qm:" and 1 to 80 lower-case letters, digits or dashes.
constexpr Parts QM_EFFECTS{
    .effects = [](const Keyed& fx) { return !truthy(get(fx, "kind")) && is_tagged(get(fx, "effect"), "qm:", 1, 80); }};

constexpr Parts SOUND_CHAIN = any_sound<has_fx>();

constexpr Parts STABILIZE = any_clip([](const Keyed& o) { return truthy(get(o, "stabilize")); });

constexpr Parts FRAME_RATE{.whole = [](const Keyed& p) {
    const Value* fps = get(options(p), "frameRate");
    // A missing rate means no feature, but a stored rate that isn't a number does count, since an
    // empty optional is unequal to 30. So 30 gives false and 24 gives true.
    return fps != nullptr && number(fps) != 30.0;
}};

// Three separate text features share this row: title case, a "vertical" key in the typography, and
// a "bubble" key. The last two count whatever their value.
constexpr Parts TEXT_EXTRAS = any_graphic<GLYPHWORKS, [](const Keyed& g) {
    return is_str(path(g, {"typography", "textCase"}), "title") || has(obj(get(g, "typography")), "vertical") ||
           has(g, "bubble");
}>();

constexpr Parts WEB_FOOTAGE = any_clip([](const Keyed& o) { return is_str(get(o.visual(), "source"), "web"); });

constexpr Parts FOOTAGE_LIBRARY = any_clip([](const Keyed& o) { return is_str(get(o.visual(), "source"), "library"); });

constexpr Parts TRACK_VOLUME{.whole = [](const Keyed& p) {
    const Array* lanes = arr(get(options(p), "laneVolume"));
    return lanes != nullptr && std::any_of(lanes->begin(), lanes->end(), [](const Value& v) {
               auto n = json::as_number(v);
               // Zero is the neutral volume, so [0, 0] raises nothing and [0, -3] does. An entry
               // that isn't a number counts as a change too.
               return !n || *n != 0;
           });
}};

// Kept as one constant so that cuts, layers and music clips share the same test; only a true "off"
// counts, not just the key.
constexpr ElementTest IS_OFF = [](const Keyed& o) { return is_true(get(o, "off")); };
constexpr Parts CLIP_OFF{.items = IS_OFF, .overlays = IS_OFF, .music = IS_OFF};

constexpr Parts BIN_FOLDERS{.whole = [](const Keyed& p) { return non_empty_array(get(p, "binFolders")); }};

constexpr Parts BIN_AUDIO{.whole = [](const Keyed& p) { return non_empty_array(get(p, "binAudio")); }};

// The range lies in a "bin" object inside the bin record, not on the record itself.
constexpr Parts BIN_RANGE{.bin = [](const Keyed& e) { return has(obj(get(e, "bin")), "range"); }};

constexpr Parts STROKE_STYLES = any_graphic<GLYPHWORKS, [](const Keyed& g) {
    // The strokes are a list, and one stroke with a "style" key is enough, whatever the style is.
    const Array* strokes = arr(path(g, {"look", "strokes"}));
    return strokes != nullptr &&
           std::any_of(strokes->begin(), strokes->end(), [](const Value& s) { return has(obj(&s), "style"); });
}>();

// Text can bend by a "curve" or follow a "path"; both raise the same feature.
constexpr Parts TEXT_CURVE = any_graphic<GLYPHWORKS, [](const Keyed& g) {
    return any_key_of(obj(get(g, "typography")), {"curve", "path"});
}>();

constexpr Parts TEXT_SPANS = any_graphic<GLYPHWORKS, [](const Keyed& g) { return non_empty_array(get(g, "spans")); }>();

constexpr Parts CHARTS = any_graphic<CHART, is_any>();

// Not limited to the "own" set: a library sticker that plays "once" raises this as well as
// `LIBRARY_STICKER`.
constexpr Parts OWN_STICKERS = any_graphic<ANIMATED, [](const Keyed& g) {
    return is_str(get(g, "set"), "own") || is_str(get(g, "play"), "once");
}>();

constexpr Parts MOTION_BLUR = any_clip([](const Keyed& o) { return truthy(get(o, "motionBlur")); });

// Stricter than `SPEED_RANGE` for cuts: on a layer the "speed" key counts even at a value of 1,
// because having a speed at all is the feature.
constexpr Parts LAYER_SPEED{
    .overlays = [](const Keyed& o) { return has(o, "speed") || has(o, "curve") || is_true(get(o, "pitch")); }};

constexpr Parts FRAME_BLEND = any_clip([](const Keyed& o) { return is_true(get(o, "frameBlend")); });

constexpr Parts POLISH = any_clip_or_effect(polish_in);

// A number of any size counts, 0 included; `ENHANCE` works in the same way. `BRILLIANCE` differs,
// as there 0 means unused.
constexpr Parts PICTURE_DENOISE = any_clip([](const Keyed& o) { return number(get(o, "pictureDenoise")).has_value(); });

constexpr Parts SKIN_PROTECT = any_clip_or_effect([](const Keyed& o) { return is_true(path(o, {"filter", "skin"})); });

// Only the exact value 2 counts for "beatEvery"; other spacings raise nothing unless the clip also
// has a non-empty list of marks.
constexpr Parts BEAT_EDITS{
    .music = [](const Keyed& m) { return number(get(m, "beatEvery")) == 2.0 || non_empty_array(get(m, "marks")); }};

constexpr Parts VOICE_SETTINGS = any_sound<sound_params_in>();

constexpr Parts EFFECT_PARAMS{.effects = [](const Keyed& fx) {
    // By the rules of `truthy`, an object counts even when it is empty, so "params": {} is enough
    // to raise this.
    if (truthy(get(fx, "params"))) return true;
    const Object* keys = obj(get(fx, "keys"));
    // Key names are scanned by prefix because the part after "param." is open. The name alone
    // decides, so a key with an empty list counts.
    return keys != nullptr && std::any_of(keys->begin(), keys->end(), [](const auto& kv) {
               return std::string_view(kv.key()).starts_with("param.");
           });
}};

constexpr Parts TRANSITION_PARAMS{.items = [](const Keyed& o) { return truthy(path(o, {"transitionIn", "params"})); }};

constexpr Parts SHAPE_STYLES = any_graphic<SHAPE, [](const Keyed& g) {
    // The three basic shapes need nothing further. A missing "shape" is none of them, so it raises
    // the feature as an unknown one would.
    return !is_one_of(get(g, "shape"), {"rect", "line", "ellipse"}) ||
           any_key_of(g, "texture", "fillOpacity", "shadow") ||
           any_key_of(obj(get(g, "stroke")), {"style", "opacity", "start", "end"});
}>();

constexpr Parts OWN_FONTS{.whole = [](const Keyed& p) { return non_empty_array(get(p, "fonts")); }};

constexpr Parts HIGH_FRAME_RATE{.whole = [](const Keyed& p) {
    auto fps = number(get(options(p), "frameRate"));
    // The limit itself is allowed: 60 gives false here, 120 gives true. Both differ from 30, so
    // `FRAME_RATE` is raised as well.
    return fps && *fps > 60;
}};

constexpr Parts LAYER_STYLE = any_clip(
    [](const Keyed& o) { return any_key_of(o, "corners", "shadow", "maskStroke", "maskShadow", "cornerPin"); });

constexpr Parts DEFLICKER = any_clip([](const Keyed& o) { return has(o, "deflicker"); });

// Pan can be a fixed value in a sound holder or keyed over time on the clip, so both places are
// searched. Music clips are tested only for the key on the clip itself.
constexpr ElementTest PANS_CLIP = [](const Keyed& o) {
    return any_holder(o, has_pan) || has(obj(get(o, "keys")), "pan");
};
constexpr Parts SOUND_PAN{.items = PANS_CLIP, .overlays = PANS_CLIP, .music = has_pan};

constexpr Parts MORE_KEYS = any_clip([](const Keyed& o) {
    const Object* keys = obj(get(o, "keys"));
    return keys != nullptr && std::any_of(keys->begin(), keys->end(), [](const auto& kv) {
               std::string_view k = kv.key();
               // Three whole families of keys count by prefix, "filter.strength" by its full name.
               // Other "filter." keys do not match.
               return k.starts_with("chroma.") || k.starts_with("text.") || k.starts_with("shape.") ||
                      k == "filter.strength";
           });
});

constexpr Parts ENHANCE = any_clip([](const Keyed& o) { return number(get(o, "enhance")).has_value(); });

constexpr Parts VOICE_ENHANCE = any_sound<has_voice_enhance>();

// Accepts just what `frames::is_custom_frame` recognises, so the rule for a custom size stays in
// one place.
constexpr Parts CUSTOM_FRAME{.whole = [](const Keyed& p) {
    auto f = str(get(options(p), "frame"));
    return f && frames::is_custom_frame(*f);
}};

constexpr Parts LOG_WHEELS = any_clip_or_effect([](const Keyed& o) {
    return is_str(path(o, {"grade", "wheelMode"}), "log");
});

// Keyed controls are lists of keyframes under "keys". One keyframe with an "s" key, in whichever
// control, is enough; an entry that isn't a list is skipped.
constexpr Parts KEY_GRAPH = any_clip_or_effect([](const Keyed& o) {
    const Object* keys = obj(get(o, "keys"));
    return keys != nullptr && std::any_of(keys->begin(), keys->end(), [](const auto& kv) {
               const Array* list = arr(&kv.value());
               return list != nullptr &&
                      std::any_of(list->begin(), list->end(), [](const Value& k) { return has(obj(&k), "s"); });
           });
});

constexpr Parts MULTICAM9 = any_clip([](const Keyed& o) {
    const Array* angles = arr(path(o, {"multicam", "angles"}));
    // Four angles are still ordinary, so the fifth raises the feature.
    return angles != nullptr && angles->size() > 4;
});

// The parts are spelled out instead of using `any_sound` because music clips have one more
// trigger, the "duckDb" key, which the other holders don't share.
constexpr Parts SOUND_CLEAN{.whole = in_voice_audio<clean_step_in>,
                            .items = in_holders<clean_step_in>,
                            .overlays = in_holders<clean_step_in>,
                            .music = [](const Keyed& m) { return clean_step_in(m) || has(m, "duckDb"); }};

constexpr Parts ANIM_RECIPES = any_clip([](const Keyed& o) {
    const Object* anim = obj(get(o, "animation"));
    if (anim == nullptr) return false;
    // A clip can have an animation in each of four slots, and one recipe among them is enough. The
    // tag "kv-" with up to 77 more characters makes at most 80 in all.
    for (std::string_view slot : {"in", "out", "combo", "loop"}) {
        if (is_tagged(get(obj(get(anim, slot)), "type"), "kv-", 1, 77)) return true;
    }
    return false;
});

constexpr Parts CAPTION_LANGUAGES{
    .whole = [](const Keyed& p) { return non_empty_array(get(options(p), "captionLanguages")); }};

// An element in the timelines list is enough on its own; its contents are not examined.
constexpr Parts TIMELINES{.timelines = is_any};

// Only "sound" is searched, not "soundOff", so `any_holder` would be too wide here. A music clip
// holds the key directly.
constexpr ElementTest ISOLATES_CLIP = [](const Keyed& o) { return has(obj(get(o, "sound")), "isolate"); };
constexpr Parts ISOLATE_VOICE{
    .items = ISOLATES_CLIP, .overlays = ISOLATES_CLIP, .music = [](const Keyed& m) { return has(m, "isolate"); }};

constexpr Parts SCREEN_RECORD = any_clip([](const Keyed& o) { return obj(get(o, "screen")) != nullptr; });

constexpr Parts PERSON_CUTOUT = any_clip([](const Keyed& o) {
    const Value* c = get(o, "cutout");
    // Accepts true or the text "better"; other values, including other texts, raise nothing.
    return is_true(c) || is_str(c, "better");
});

constexpr Parts CUT_CANVAS{.items = [](const Keyed& o) { return obj(get(o, "canvas")) != nullptr; }};

constexpr ElementTest LINKED = [](const Keyed& o) {
    // A clip's media is its visual; a bin record is its own.
    return o.holds_visual() ? has(o.visual(), "linkedPath") : has(o, "linkedPath");
};
// Bin records are covered too, so linked media raises the feature before it is placed on the
// timeline.
constexpr Parts LINKED_MEDIA{.items = LINKED, .overlays = LINKED, .bin = LINKED};

// Needs at least one keyframe. An empty "text.size" list raises nothing here, though `MORE_KEYS`
// counts it by its name.
constexpr Parts TEXT_KEYS{.overlays = [](const Keyed& o) {
    const Object* keys = obj(get(o, "keys"));
    return non_empty_array(get(keys, "text.size")) || non_empty_array(get(keys, "text.bgOpacity")) ||
           non_empty_array(get(keys, "text.bgRadius"));
}};

constexpr Parts BRILLIANCE = any_clip_or_effect([](const Keyed& o) {
    auto b = number(path(o, {"adjust", "brilliance"}));
    return b && *b != 0;
});

// A feature kept only while the stored list names it.
constexpr Parts STORED{};

// Refers to the detector constant without copying it, so the pointers in `PARTS` lead to those
// same constants, and a row must name one with static storage.
struct Row {
    std::string_view name;
    const Parts& parts;
};

// The position in this table is the feature's index in `TABLE` and `PARTS` alike, so moving a row
// moves it in both. Since a row holds a reference, a missing row fails to compile, as does one too
// many.
constexpr std::array<Row, FEATURE_COUNT> ROWS = {{
    {"speedCurves", SPEED_CURVES},
    {"narration", NARRATION},
    {"keyframes", STORED},
    {"filters", STORED},
    {"frame", FRAME},
    {"frameShapes", FRAME_SHAPES},
    {"chromaKey", STORED},
    {"mask", STORED},
    {"glyphworksCaptions", GLYPHWORKS_CAPTIONS},
    {"heardCaptions", HEARD_CAPTIONS},
    {"downloadedContent", DOWNLOADED_CONTENT},
    {"glyphworks", GLYPHWORKS_LAYERS},
    {"effects", EFFECTS},
    {"animatedStickers", ANIMATED_STICKERS},
    {"librarySticker", LIBRARY_STICKER},
    {"reverse", REVERSE},
    {"clipAnimations", STORED},
    {"adjustLayers", ADJUST_LAYERS},
    {"effectMasks", EFFECT_MASKS},
    {"effectKeys", STORED},
    {"speedRange", SPEED_RANGE},
    {"voiceChanger", VOICE_CHANGER},
    {"captionSplit", CAPTION_SPLIT},
    {"qmFilters", STORED},
    {"qmEffects", QM_EFFECTS},
    {"soundChain", SOUND_CHAIN},
    {"stabilize", STABILIZE},
    {"frameRate", FRAME_RATE},
    {"maskShapes", STORED},
    {"textExtras", TEXT_EXTRAS},
    {"colorTools", STORED},
    {"webFootage", WEB_FOOTAGE},
    {"footageLibrary", FOOTAGE_LIBRARY},
    {"trackVolume", TRACK_VOLUME},
    {"clipOff", CLIP_OFF},
    {"binFolders", BIN_FOLDERS},
    {"binAudio", BIN_AUDIO},
    {"binRange", BIN_RANGE},
    {"strokeStyles", STROKE_STYLES},
    {"textCurve", TEXT_CURVE},
    {"textSpans", TEXT_SPANS},
    {"charts", CHARTS},
    {"ownStickers", OWN_STICKERS},
    {"motionBlur", MOTION_BLUR},
    {"layerSpeed", LAYER_SPEED},
    {"frameBlend", FRAME_BLEND},
    {"polish", POLISH},
    {"pictureDenoise", PICTURE_DENOISE},
    {"skinProtect", SKIN_PROTECT},
    {"beatEdits", BEAT_EDITS},
    {"voiceSettings", VOICE_SETTINGS},
    {"effectParams", EFFECT_PARAMS},
    {"transitionParams", TRANSITION_PARAMS},
    {"clipLoops", STORED},
    {"shapeStyles", SHAPE_STYLES},
    {"libraryFonts", STORED},
    {"ownFonts", OWN_FONTS},
    {"highFrameRate", HIGH_FRAME_RATE},
    {"layerStyle", LAYER_STYLE},
    {"deflicker", DEFLICKER},
    {"soundPan", SOUND_PAN},
    {"moreKeys", MORE_KEYS},
    {"enhance", ENHANCE},
    {"voiceEnhance", VOICE_ENHANCE},
    {"customFrame", CUSTOM_FRAME},
    {"logWheels", LOG_WHEELS},
    {"keyGraph", KEY_GRAPH},
    {"multicam9", MULTICAM9},
    {"soundClean", SOUND_CLEAN},
    {"animRecipes", ANIM_RECIPES},
    {"captionLanguages", CAPTION_LANGUAGES},
    {"timelines", TIMELINES},
    {"isolateVoice", ISOLATE_VOICE},
    {"screenRecord", SCREEN_RECORD},
    {"personCutout", PERSON_CUTOUT},
    {"cutCanvas", CUT_CANVAS},
    {"linkedMedia", LINKED_MEDIA},
    {"textKeys", TEXT_KEYS},
    {"brilliance", BRILLIANCE},
}};

// One feature's detector on its own: its project test, then each list it looks into, element by element.
template <std::size_t I>
bool detect_row(const Value& project) {
    // A project that isn't an object has no features; the check must come before `get_object`.
    if (!project.is_object()) return false;
    const Object& p = project.get_object();
    const Parts& parts = ROWS[I].parts;
    // The project test goes first as it needs no walk through a list, and a match there ends the
    // search.
    if (parts.whole != nullptr && parts.whole(p)) return true;
    for (std::size_t list = 0; list < LIST_COUNT; ++list) {
        // The list number picks both the test and the key in `LIST_KEYS`, so the order of `ListOf`
        // must match that of the keys. A list without a test is not walked.
        ElementTest test = element_test(parts, static_cast<ListOf>(list));
        if (test != nullptr && any_in(p, LIST_KEYS[list], test)) return true;
    }
    return false;
}

template <std::size_t... I>
constexpr std::array<FeatureEntry, FEATURE_COUNT> make_table(std::index_sequence<I...>) {
    // Gives each row its own instance of `detect_row`, so a plain function pointer carries the
    // index. Rows marked `STORED` get a null pointer, which callers must check before calling.
    return {{FeatureEntry{ROWS[I].name, is_stored_only(ROWS[I].parts) ? nullptr : &detect_row<I>}...}};
}

constexpr std::array<FeatureEntry, FEATURE_COUNT> TABLE = make_table(std::make_index_sequence<FEATURE_COUNT>{});

template <std::size_t... I>
constexpr std::array<const Parts*, FEATURE_COUNT> make_parts(std::index_sequence<I...>) {
    // Stored-only rows are kept here with their empty parts instead of being left out, so that the
    // indexes stay in step with `TABLE`.
    return {{&ROWS[I].parts...}};
}

constexpr std::array<const Parts*, FEATURE_COUNT> PARTS = make_parts(std::make_index_sequence<FEATURE_COUNT>{});

}  // namespace

// The span views a table that lasts as long as the program, so callers may keep it.
std::span<const FeatureEntry> detectors() { return TABLE; }

// Entry i describes the same feature as entry i of `detectors()`.
std::span<const Parts* const> feature_parts() { return PARTS; }

// ---- Shared tests -----------------------------------------------------------------------------------

bool truthy(const Value* v) {
    // A missing key counts as falsy, which lets callers pass a lookup straight in.
    if (v == nullptr) return false;
    switch (v->kind()) {
        case boost::json::kind::null:
            return false;
        case boost::json::kind::bool_:
            return v->get_bool();
        case boost::json::kind::int64:
            return v->get_int64() != 0;
        case boost::json::kind::uint64:
            return v->get_uint64() != 0;
        case boost::json::kind::double_:
            // NaN is unequal to 0 and would otherwise pass as true, so it is ruled out by name.
            return v->get_double() != 0 && !std::isnan(v->get_double());
        case boost::json::kind::string:
            return !v->get_string().empty();
        case boost::json::kind::array:
        case boost::json::kind::object:
            // Arrays and objects count even when empty, as in JavaScript. Where an empty list
            // should not count, the detectors use `non_empty_array` instead.
            return true;
    }
    return false;
}

// Opens the detector's own test to callers that hold a raw value, so both give the same answer; a
// value that isn't an object gives false.
bool sound_params(const Value* holder) {
    const Object* h = obj(holder);
    return h != nullptr && sound_params_in(*h);
}

bool has_clean_step(const Value* holder) {
    const Object* h = obj(holder);
    return h != nullptr && clean_step_in(*h);
}

// Shares `polish_in` with the `POLISH` row, so a change to the controls there reaches both.
bool uses_polish(const Object& entry) { return polish_in(entry); }

bool is_downloaded_id(const Value* v) {
    auto s = str(v);
    if (!s || !s->starts_with("dl:")) return false;
    std::string_view uuid = s->substr(3);
    // The length is settled first, so the loop below checks a full 36 characters and a shorter id
    // can't pass by running out early.
    if (uuid.size() != 36) return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        char c = uuid[i];
        // Dashes stand after 8, 12, 16 and 20 digits, which gives the usual groups of 8-4-4-4-12.
        // The other 32 places must be hexadecimal digits in lower case, so an id with "A" is
        // refused.
        bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        bool ok = dash_place ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok) return false;
    }
    return true;
}

}  // namespace kavro_core::requires_
