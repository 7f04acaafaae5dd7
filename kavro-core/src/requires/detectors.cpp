// The feature detectors and the feature table. Each detector is one pass over the lists it reads and stops at
// its first hit.
#include "kavro_core/frames.h"
#include "kavro_core/requires.h"
#include "kavro_core/sound/clean.h"
#include "requires/walk.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::requires_ {

using namespace walk;

namespace {

// ---- Lists and parts of the project ------------------------------------------------------------

const Object* options(const Object& p) { return obj(get(p, "options")); }

// Main-track cuts and layers.
template <class F>
bool any_clip(const Object& p, F&& f) {
    return any_in(p, "items", f) || any_in(p, "overlays", f);
}

// Cuts, layers and effect clips.
template <class F>
bool any_clip_or_effect(const Object& p, F&& f) {
    return any_in(p, "items", f) || any_in(p, "overlays", f) || any_in(p, "effects", f);
}

// The sound holders of a cut or layer: its "sound" and "soundOff" objects.
template <class F>
bool any_holder(const Object& clip, F&& f) {
    const Object* sound = obj(get(clip, "sound"));
    const Object* off = obj(get(clip, "soundOff"));
    return (sound != nullptr && f(*sound)) || (off != nullptr && f(*off));
}

// A test of one sound holder, run over every holder of the project: cut and layer sound settings, music clips
// and the voiceover's "voiceAudio".
template <class F>
bool any_sound(const Object& p, F&& f) {
    if (any_clip(p, [&](const Object& c) { return any_holder(c, f); })) return true;
    if (any_in(p, "music", f)) return true;
    const Object* voice = obj(get(options(p), "voiceAudio"));
    return voice != nullptr && f(*voice);
}

const Object* graphic(const Object& layer) { return obj(path(layer, {"visual", "graphic"})); }

// The graphic of a layer whose graphic kind is `kind`.
const Object* graphic_of_kind(const Object& layer, std::string_view kind) {
    const Object* g = graphic(layer);
    return is_str(get(g, "kind"), kind) ? g : nullptr;
}

template <class F>
bool any_graphic(const Object& p, std::string_view kind, F&& f) {
    return any_in(p, "overlays", [&](const Object& layer) {
        const Object* g = graphic_of_kind(layer, kind);
        return g != nullptr && f(*g);
    });
}

bool any_key_of(const Object* o, std::initializer_list<std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(), [o](std::string_view k) { return has(o, k); });
}

bool is_one_of(const Value* v, std::initializer_list<std::string_view> texts) {
    auto s = str(v);
    return s && std::find(texts.begin(), texts.end(), *s) != texts.end();
}

bool is_lower_alnum_or_dash(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'; }

// `prefix` followed by `min_rest` to `max_rest` characters 0-9, a-z or "-".
bool is_tagged(const Value* v, std::string_view prefix, std::size_t min_rest, std::size_t max_rest) {
    auto s = str(v);
    if (!s || !s->starts_with(prefix)) return false;
    std::string_view rest = s->substr(prefix.size());
    return rest.size() >= min_rest && rest.size() <= max_rest &&
           std::all_of(rest.begin(), rest.end(), is_lower_alnum_or_dash);
}

bool sound_params_in(const Object& holder) {
    const Array* fx = arr(get(holder, "fx"));
    return fx != nullptr && std::any_of(fx->begin(), fx->end(),
                                        [](const Value& step) { return obj(get(obj(&step), "params")) != nullptr; });
}

bool clean_step_in(const Object& holder) {
    const Array* fx = arr(get(holder, "fx"));
    if (fx == nullptr) return false;
    if (fx->size() > 8) return true;
    return std::any_of(fx->begin(), fx->end(), [](const Value& step) {
        auto kind = str(get(obj(&step), "kind"));
        return kind && sound::clean::CleanKind::of(*kind).has_value();
    });
}

// ---- Detectors, in table order ------------------------------------------------------------------

bool speed_curves(const Object& p) {
    return any_in(p, "items", [](const Object& o) {
        return has(o, "curve") && is_str(path(o, {"visual", "kind"}), "video");
    });
}

bool narration(const Object& p) {
    return any_in(p, "words", [](const Object& w) { return is_true(get(w, "cut")); }) ||
           non_empty_array(path(p, {"sources", "voiceover", "narration", "edits"}));
}

bool frame(const Object& p) {
    const Object* opts = options(p);
    if (has(opts, "canvas")) return true;
    const Value* f = get(opts, "frame");
    if (f == nullptr) return false;
    std::string_view own = is_str(get(opts, "orientation"), "portrait") ? "9:16" : "16:9";
    return !is_str(f, own);
}

bool frame_shapes(const Object& p) {
    return is_one_of(get(options(p), "frame"), {"4:3", "2:1", "3:4", "2.35:1", "1.85:1", "5.8-inch"});
}

bool glyphworks_captions(const Object& p) {
    const Object* captions = obj(get(options(p), "captions"));
    return truthy(get(captions, "on")) && truthy(get(captions, "textLook"));
}

bool heard_captions(const Object& p) { return non_empty_array(path(options(p), {"captions", "heard", "words"})); }

bool downloaded_content(const Object& p) {
    if (any_in(p, "effects", [](const Object& fx) { return is_downloaded_id(get(fx, "effect")); })) return true;
    if (any_in(p, "items", [](const Object& o) { return is_downloaded_id(path(o, {"transitionIn", "type"})); })) {
        return true;
    }
    const Object* captions = obj(get(options(p), "captions"));
    return is_downloaded_id(get(captions, "template")) || is_downloaded_id(get(captions, "textLook"));
}

bool glyphworks(const Object& p) {
    return any_in(p, "overlays", [](const Object& layer) {
        return is_one_of(get(graphic(layer), "kind"), {"glyphworks", "glyphworks-shape"});
    });
}

bool effects(const Object& p) { return non_empty_array(get(p, "effects")); }

bool animated_stickers(const Object& p) {
    return any_graphic(p, "animated", [](const Object&) { return true; });
}

bool library_sticker(const Object& p) {
    return any_graphic(p, "animated", [](const Object& g) { return is_str(get(g, "set"), "library"); });
}

bool reverse(const Object& p) {
    return any_clip(p, [](const Object& o) { return truthy(path(o, {"visual", "reverseOf"})); });
}

bool adjust_layers(const Object& p) {
    return any_in(p, "effects", [](const Object& fx) { return has(fx, "kind"); });
}

bool effect_masks(const Object& p) {
    return any_in(p, "effects", [](const Object& fx) {
        return has(fx, "mask") || is_one_of(get(fx, "effect"), {"part-mosaic", "part-blur"});
    });
}

bool speed_range(const Object& p) {
    return any_in(p, "items", [](const Object& o) {
        if (!is_str(path(o, {"visual", "kind"}), "video")) return false;
        auto speed = number(get(o, "speed"));
        return (speed && (*speed < 0.25 || *speed > 4)) || is_true(get(o, "pitch"));
    });
}

bool voice_changer(const Object& p) {
    auto changes = [](const Object& h) { return has(h, "voice") || has(h, "fill"); };
    if (any_clip(p, [&](const Object& c) { return any_holder(c, changes); })) return true;
    if (any_in(p, "music", changes)) return true;
    return truthy(path(options(p), {"voiceAudio", "voice"}));
}

bool caption_split(const Object& p) { return truthy(path(options(p), {"captions", "split"})); }

bool qm_effects(const Object& p) {
    return any_in(p, "effects", [](const Object& fx) {
        return !truthy(get(fx, "kind")) && is_tagged(get(fx, "effect"), "qm:", 1, 80);
    });
}

bool sound_chain(const Object& p) {
    return any_sound(p, [](const Object& h) { return has(h, "fx"); });
}

bool stabilize(const Object& p) {
    return any_clip(p, [](const Object& o) { return truthy(get(o, "stabilize")); });
}

bool frame_rate(const Object& p) {
    const Value* fps = get(options(p), "frameRate");
    return fps != nullptr && number(fps) != 30.0;
}

bool text_extras(const Object& p) {
    return any_graphic(p, "glyphworks", [](const Object& g) {
        return is_str(path(g, {"typography", "textCase"}), "title") || has(obj(get(g, "typography")), "vertical") ||
               has(g, "bubble");
    });
}

bool web_footage(const Object& p) {
    return any_clip(p, [](const Object& o) { return is_str(path(o, {"visual", "source"}), "web"); });
}

bool footage_library(const Object& p) {
    return any_clip(p, [](const Object& o) { return is_str(path(o, {"visual", "source"}), "library"); });
}

bool track_volume(const Object& p) {
    const Array* lanes = arr(get(options(p), "laneVolume"));
    return lanes != nullptr && std::any_of(lanes->begin(), lanes->end(), [](const Value& v) {
               auto n = json::as_number(v);
               return !n || *n != 0;
           });
}

bool clip_off(const Object& p) {
    auto off = [](const Object& o) { return is_true(get(o, "off")); };
    return any_clip(p, off) || any_in(p, "music", off);
}

bool bin_folders(const Object& p) { return non_empty_array(get(p, "binFolders")); }

bool bin_audio(const Object& p) { return non_empty_array(get(p, "binAudio")); }

bool bin_range(const Object& p) {
    return any_in(p, "bin", [](const Object& e) { return has(obj(get(e, "bin")), "range"); });
}

bool stroke_styles(const Object& p) {
    return any_graphic(p, "glyphworks", [](const Object& g) {
        const Array* strokes = arr(path(g, {"look", "strokes"}));
        return strokes != nullptr &&
               std::any_of(strokes->begin(), strokes->end(), [](const Value& s) { return has(obj(&s), "style"); });
    });
}

bool text_curve(const Object& p) {
    return any_graphic(p, "glyphworks", [](const Object& g) {
        return any_key_of(obj(get(g, "typography")), {"curve", "path"});
    });
}

bool text_spans(const Object& p) {
    return any_graphic(p, "glyphworks", [](const Object& g) { return non_empty_array(get(g, "spans")); });
}

bool charts(const Object& p) {
    return any_graphic(p, "chart", [](const Object&) { return true; });
}

bool own_stickers(const Object& p) {
    return any_graphic(p, "animated",
                       [](const Object& g) { return is_str(get(g, "set"), "own") || is_str(get(g, "play"), "once"); });
}

bool motion_blur(const Object& p) {
    return any_clip(p, [](const Object& o) { return truthy(get(o, "motionBlur")); });
}

bool layer_speed(const Object& p) {
    return any_in(p, "overlays",
                  [](const Object& o) { return has(o, "speed") || has(o, "curve") || is_true(get(o, "pitch")); });
}

bool frame_blend(const Object& p) {
    return any_clip(p, [](const Object& o) { return is_true(get(o, "frameBlend")); });
}

bool polish(const Object& p) { return any_clip_or_effect(p, uses_polish); }

bool picture_denoise(const Object& p) {
    return any_clip(p, [](const Object& o) { return number(get(o, "pictureDenoise")).has_value(); });
}

bool skin_protect(const Object& p) {
    return any_clip_or_effect(p, [](const Object& o) { return is_true(path(o, {"filter", "skin"})); });
}

bool beat_edits(const Object& p) {
    return any_in(p, "music", [](const Object& m) {
        return number(get(m, "beatEvery")) == 2.0 || non_empty_array(get(m, "marks"));
    });
}

bool voice_settings(const Object& p) { return any_sound(p, sound_params_in); }

bool effect_params(const Object& p) {
    return any_in(p, "effects", [](const Object& fx) {
        if (truthy(get(fx, "params"))) return true;
        const Object* keys = obj(get(fx, "keys"));
        return keys != nullptr && std::any_of(keys->begin(), keys->end(), [](const auto& kv) {
                   return std::string_view(kv.key()).starts_with("param.");
               });
    });
}

bool transition_params(const Object& p) {
    return any_in(p, "items", [](const Object& o) { return truthy(path(o, {"transitionIn", "params"})); });
}

bool shape_styles(const Object& p) {
    return any_graphic(p, "glyphworks-shape", [](const Object& g) {
        return !is_one_of(get(g, "shape"), {"rect", "line", "ellipse"}) ||
               any_key_of(&g, {"texture", "fillOpacity", "shadow"}) ||
               any_key_of(obj(get(g, "stroke")), {"style", "opacity", "start", "end"});
    });
}

bool own_fonts(const Object& p) { return non_empty_array(get(p, "fonts")); }

bool high_frame_rate(const Object& p) {
    auto fps = number(get(options(p), "frameRate"));
    return fps && *fps > 60;
}

bool layer_style(const Object& p) {
    return any_clip(p, [](const Object& o) {
        return any_key_of(&o, {"corners", "shadow", "maskStroke", "maskShadow", "cornerPin"});
    });
}

bool deflicker(const Object& p) {
    return any_clip(p, [](const Object& o) { return has(o, "deflicker"); });
}

bool sound_pan(const Object& p) {
    auto pans = [](const Object& o) { return has(o, "pan"); };
    return any_clip(p, [&](const Object& o) { return any_holder(o, pans) || has(obj(get(o, "keys")), "pan"); }) ||
           any_in(p, "music", pans);
}

bool more_keys(const Object& p) {
    return any_clip(p, [](const Object& o) {
        const Object* keys = obj(get(o, "keys"));
        return keys != nullptr && std::any_of(keys->begin(), keys->end(), [](const auto& kv) {
                   std::string_view k = kv.key();
                   return k.starts_with("chroma.") || k.starts_with("text.") || k.starts_with("shape.") ||
                          k == "filter.strength";
               });
    });
}

bool enhance(const Object& p) {
    return any_clip(p, [](const Object& o) { return number(get(o, "enhance")).has_value(); });
}

bool voice_enhance(const Object& p) {
    return any_sound(p, [](const Object& h) { return has(h, "voiceEnhance"); });
}

bool custom_frame(const Object& p) {
    auto f = str(get(options(p), "frame"));
    return f && frames::is_custom_frame(*f);
}

bool log_wheels(const Object& p) {
    return any_clip_or_effect(p, [](const Object& o) { return is_str(path(o, {"grade", "wheelMode"}), "log"); });
}

bool key_graph(const Object& p) {
    return any_clip_or_effect(p, [](const Object& o) {
        const Object* keys = obj(get(o, "keys"));
        return keys != nullptr && std::any_of(keys->begin(), keys->end(), [](const auto& kv) {
                   const Array* list = arr(&kv.value());
                   return list != nullptr &&
                          std::any_of(list->begin(), list->end(), [](const Value& k) { return has(obj(&k), "s"); });
               });
    });
}

bool multicam9(const Object& p) {
    return any_clip(p, [](const Object& o) {
        const Array* angles = arr(path(o, {"multicam", "angles"}));
        return angles != nullptr && angles->size() > 4;
    });
}

bool sound_clean(const Object& p) {
    return any_sound(p, clean_step_in) || any_in(p, "music", [](const Object& m) { return has(m, "duckDb"); });
}

bool anim_recipes(const Object& p) {
    return any_clip(p, [](const Object& o) {
        const Object* anim = obj(get(o, "animation"));
        if (anim == nullptr) return false;
        for (std::string_view slot : {"in", "out", "combo", "loop"}) {
            if (is_tagged(get(obj(get(anim, slot)), "type"), "kv-", 1, 77)) return true;
        }
        return false;
    });
}

bool caption_languages(const Object& p) { return non_empty_array(get(options(p), "captionLanguages")); }

bool timelines(const Object& p) {
    return any_in(p, "timelines", [](const Object&) { return true; });
}

bool isolate_voice(const Object& p) {
    return any_clip(p, [](const Object& o) { return has(obj(get(o, "sound")), "isolate"); }) ||
           any_in(p, "music", [](const Object& m) { return has(m, "isolate"); });
}

bool screen_record(const Object& p) {
    return any_clip(p, [](const Object& o) { return obj(get(o, "screen")) != nullptr; });
}

bool person_cutout(const Object& p) {
    return any_clip(p, [](const Object& o) {
        const Value* c = get(o, "cutout");
        return is_true(c) || is_str(c, "better");
    });
}

bool cut_canvas(const Object& p) {
    return any_in(p, "items", [](const Object& o) { return obj(get(o, "canvas")) != nullptr; });
}

bool linked_media(const Object& p) {
    auto linked = [](const Object& o) {
        const Object* media = has(o, "visual") ? obj(get(o, "visual")) : &o;
        return has(media, "linkedPath");
    };
    return any_clip(p, linked) || any_in(p, "bin", linked);
}

bool text_keys(const Object& p) {
    return any_in(p, "overlays", [](const Object& o) {
        const Object* keys = obj(get(o, "keys"));
        return non_empty_array(get(keys, "text.size")) || non_empty_array(get(keys, "text.bgOpacity")) ||
               non_empty_array(get(keys, "text.bgRadius"));
    });
}

bool brilliance(const Object& p) {
    return any_clip_or_effect(p, [](const Object& o) {
        auto b = number(path(o, {"adjust", "brilliance"}));
        return b && *b != 0;
    });
}

// A detector of the table: no for anything but a project object.
template <bool (*Test)(const Object&)>
bool on_project(const Value& project) {
    return project.is_object() && Test(project.get_object());
}

constexpr std::array<FeatureEntry, FEATURE_COUNT> TABLE = {{
    {"speedCurves", on_project<speed_curves>},
    {"narration", on_project<narration>},
    {"keyframes", nullptr},
    {"filters", nullptr},
    {"frame", on_project<frame>},
    {"frameShapes", on_project<frame_shapes>},
    {"chromaKey", nullptr},
    {"mask", nullptr},
    {"glyphworksCaptions", on_project<glyphworks_captions>},
    {"heardCaptions", on_project<heard_captions>},
    {"downloadedContent", on_project<downloaded_content>},
    {"glyphworks", on_project<glyphworks>},
    {"effects", on_project<effects>},
    {"animatedStickers", on_project<animated_stickers>},
    {"librarySticker", on_project<library_sticker>},
    {"reverse", on_project<reverse>},
    {"clipAnimations", nullptr},
    {"adjustLayers", on_project<adjust_layers>},
    {"effectMasks", on_project<effect_masks>},
    {"effectKeys", nullptr},
    {"speedRange", on_project<speed_range>},
    {"voiceChanger", on_project<voice_changer>},
    {"captionSplit", on_project<caption_split>},
    {"qmFilters", nullptr},
    {"qmEffects", on_project<qm_effects>},
    {"soundChain", on_project<sound_chain>},
    {"stabilize", on_project<stabilize>},
    {"frameRate", on_project<frame_rate>},
    {"maskShapes", nullptr},
    {"textExtras", on_project<text_extras>},
    {"colorTools", nullptr},
    {"webFootage", on_project<web_footage>},
    {"footageLibrary", on_project<footage_library>},
    {"trackVolume", on_project<track_volume>},
    {"clipOff", on_project<clip_off>},
    {"binFolders", on_project<bin_folders>},
    {"binAudio", on_project<bin_audio>},
    {"binRange", on_project<bin_range>},
    {"strokeStyles", on_project<stroke_styles>},
    {"textCurve", on_project<text_curve>},
    {"textSpans", on_project<text_spans>},
    {"charts", on_project<charts>},
    {"ownStickers", on_project<own_stickers>},
    {"motionBlur", on_project<motion_blur>},
    {"layerSpeed", on_project<layer_speed>},
    {"frameBlend", on_project<frame_blend>},
    {"polish", on_project<polish>},
    {"pictureDenoise", on_project<picture_denoise>},
    {"skinProtect", on_project<skin_protect>},
    {"beatEdits", on_project<beat_edits>},
    {"voiceSettings", on_project<voice_settings>},
    {"effectParams", on_project<effect_params>},
    {"transitionParams", on_project<transition_params>},
    {"clipLoops", nullptr},
    {"shapeStyles", on_project<shape_styles>},
    {"libraryFonts", nullptr},
    {"ownFonts", on_project<own_fonts>},
    {"highFrameRate", on_project<high_frame_rate>},
    {"layerStyle", on_project<layer_style>},
    {"deflicker", on_project<deflicker>},
    {"soundPan", on_project<sound_pan>},
    {"moreKeys", on_project<more_keys>},
    {"enhance", on_project<enhance>},
    {"voiceEnhance", on_project<voice_enhance>},
    {"customFrame", on_project<custom_frame>},
    {"logWheels", on_project<log_wheels>},
    {"keyGraph", on_project<key_graph>},
    {"multicam9", on_project<multicam9>},
    {"soundClean", on_project<sound_clean>},
    {"animRecipes", on_project<anim_recipes>},
    {"captionLanguages", on_project<caption_languages>},
    {"timelines", on_project<timelines>},
    {"isolateVoice", on_project<isolate_voice>},
    {"screenRecord", on_project<screen_record>},
    {"personCutout", on_project<person_cutout>},
    {"cutCanvas", on_project<cut_canvas>},
    {"linkedMedia", on_project<linked_media>},
    {"textKeys", on_project<text_keys>},
    {"brilliance", on_project<brilliance>},
}};

}  // namespace

std::span<const FeatureEntry> detectors() { return TABLE; }

// ---- Shared tests -----------------------------------------------------------------------------------

bool truthy(const Value* v) {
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
            return v->get_double() != 0 && !std::isnan(v->get_double());
        case boost::json::kind::string:
            return !v->get_string().empty();
        case boost::json::kind::array:
        case boost::json::kind::object:
            return true;
    }
    return false;
}

bool sound_params(const Value* holder) {
    const Object* h = obj(holder);
    return h != nullptr && sound_params_in(*h);
}

bool has_clean_step(const Value* holder) {
    const Object* h = obj(holder);
    return h != nullptr && clean_step_in(*h);
}

bool uses_polish(const Object& entry) {
    // The key under "keys" is "adjust." and the control's name; spelled out so no key is composed per entry.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> CONTROLS = {{
        {"backlight", "adjust.backlight"},
        {"colorBoost", "adjust.colorBoost"},
        {"dehaze", "adjust.dehaze"},
        {"soften", "adjust.soften"},
        {"detail", "adjust.detail"},
    }};
    const Object* adjust = obj(get(entry, "adjust"));
    const Object* keys = obj(get(entry, "keys"));
    if (adjust == nullptr && keys == nullptr) return false;
    return std::any_of(CONTROLS.begin(), CONTROLS.end(), [&](const auto& c) {
        return truthy(get(adjust, c.first)) || arr(get(keys, c.second)) != nullptr;
    });
}

bool is_downloaded_id(const Value* v) {
    auto s = str(v);
    if (!s || !s->starts_with("dl:")) return false;
    std::string_view uuid = s->substr(3);
    if (uuid.size() != 36) return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        char c = uuid[i];
        bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        bool ok = dash_place ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok) return false;
    }
    return true;
}

}  // namespace kavro_core::requires_
