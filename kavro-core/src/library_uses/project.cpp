#include "kavro_core/library_uses/project.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kavro_core::library_uses {
namespace {

using Counts = std::vector<std::pair<std::string, std::uint32_t>>;

const json::Object* object_at(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

const json::Array* array_at(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_array() ? &v->get_array() : nullptr;
}

// A member that is non-empty text; any other value counts as absent.
std::optional<std::string_view> text_at(const json::Object* o, std::string_view key) {
    if (o == nullptr) return std::nullopt;
    const auto* v = o->if_contains(key);
    if (v == nullptr || !v->is_string() || v->get_string().empty()) return std::nullopt;
    return std::string_view(v->get_string());
}

bool is_true(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

bool is_library_filter(std::string_view id) {
    return id.starts_with("qm:") || id.starts_with("kavro:") || id.starts_with("dl:");
}

// The filter id of a clip or layer that is counted as a use: any but the user's own.
std::optional<std::string_view> counted_filter(const json::Object& o) {
    auto id = text_at(object_at(o, "filter"), "id");
    if (id && id->starts_with("own:")) return std::nullopt;
    return id;
}

const json::Object* graphic_of(const json::Object& layer) {
    const auto* visual = object_at(layer, "visual");
    return visual != nullptr ? object_at(*visual, "graphic") : nullptr;
}

// The sticker a layer's graphic is, when it is one the library keeps.
std::optional<std::string> sticker_of(const json::Object& g) {
    const auto kind = text_at(&g, "kind");
    if (!kind) return std::nullopt;
    if (*kind == "shape") {
        if (const auto shape = text_at(&g, "shape")) return fmt::format("shape:{}", *shape);
    } else if (*kind == "sticker") {
        if (const auto emoji = text_at(&g, "emoji")) return "emoji:" + emoji_key(*emoji);
    } else if (*kind == "animated") {
        if (text_at(&g, "set") == "noto") {
            if (const auto c = text_at(&g, "codepoint")) return fmt::format("noto:{}", *c);
            return std::nullopt;
        }
        if (const auto id = text_at(&g, "id")) return std::string(*id);
    } else if (*kind == "glyphworks-shape" && !g.contains("label")) {
        const auto shape = text_at(&g, "shape");
        if (!shape) return std::nullopt;
        if (*shape == "rect") {
            const auto* r = g.if_contains("radius");
            const bool rounded = r != nullptr && r->is_number() && r->to_number<double>() > 0;
            return rounded ? "shape:rounded" : "shape:square";
        }
        if (*shape == "ellipse") return "shape:circle";
        if (*shape == "path") return is_true(g, "closed") ? std::nullopt : std::optional<std::string>("shape:line");
        if (*shape == "star" || *shape == "heart" || *shape == "arrow" || *shape == "triangle") {
            return fmt::format("shape:{}", *shape);
        }
    }
    return std::nullopt;
}

// The font family of a text mask ("mask"."shape" "text"): its "font", or `fallback` when it names none.
std::optional<std::string_view> mask_family(const json::Object& o, std::optional<std::string_view> fallback) {
    const auto* mask = object_at(o, "mask");
    if (text_at(mask, "shape") != "text") return std::nullopt;
    if (const auto font = text_at(mask, "font")) return font;
    return fallback;
}

class Counter {
  public:
    void add(std::string_view kind, std::optional<std::string_view> id) {
        if (!id || id->empty()) return;
        auto key = fmt::format("{}:{}", kind, *id);
        if (const auto at = where_.find(key); at != where_.end()) {
            ++counts_[at->second].second;
            return;
        }
        where_.emplace(key, counts_.size());
        counts_.emplace_back(std::move(key), 1);
    }
    Counts take() { return std::move(counts_); }

  private:
    Counts counts_;
    std::unordered_map<std::string, std::size_t> where_;
};

void add_font(Counter& counter, const FontIdOf& font_id, std::optional<std::string_view> family) {
    if (!family || !font_id) return;
    if (const auto id = font_id(*family)) counter.add("font", *id);
}

void clip_animations(Ordered& out, const json::Object& clip) {
    const auto* anim = object_at(clip, "animation");
    if (anim == nullptr) return;
    for (const std::string_view slot : {"in", "out", "combo", "loop"}) {
        if (const auto type = text_at(object_at(*anim, slot), "type"))
            out.add("animation", "anim:clip:" + std::string(*type));
    }
}

void clip_part(Ordered& out, const json::Object& clip) {
    if (const auto id = text_at(object_at(clip, "filter"), "id"); id && is_library_filter(*id)) out.add("filter", *id);
    clip_animations(out, clip);
}

// The code points of UTF-8 text; a byte that starts no valid sequence counts as U+FFFD.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1f) : n == 3 ? (b & 0x0f) : (b & 0x07);
        bool ok = n != 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            ok = (t & 0xc0) == 0x80;
            c = (c << 6) | (t & 0x3f);
        }
        out.push_back(ok ? c : U'\ufffd');
        i += ok ? n : 1;
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

bool same_without_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

void Ordered::add(std::string_view kind, std::string_view id) {
    if (id.empty()) return;
    ItemPair pair{std::string(kind), std::string(id)};
    if (seen_.insert(pair).second) pairs.push_back(std::move(pair));
}

std::vector<const json::Object*> shown_captions(const json::Object& project) {
    std::vector<const json::Object*> out;
    const auto keep = [&](const json::Object* doc) {
        if (doc != nullptr && is_true(*doc, "on")) out.push_back(doc);
    };
    keep(object_at(project, "captions"));
    if (const auto* languages = array_at(project, "captionLanguages")) {
        for (const auto& language : *languages) {
            if (language.is_object()) keep(object_at(language.get_object(), "captions"));
        }
    }
    return out;
}

Counts use_counts(const json::Object& project, const FontIdOf& font_id, const FamilyOf& family_of) {
    Counter counter;
    if (const auto* items = array_at(project, "items")) {
        for (const auto& v : *items) {
            if (!v.is_object() || is_true(v.get_object(), "gap")) continue;
            const auto& item = v.get_object();
            counter.add("transition", text_at(object_at(item, "transitionIn"), "type"));
            counter.add("filter", counted_filter(item));
            add_font(counter, font_id, mask_family(item, std::nullopt));
        }
    }
    if (const auto* effects = array_at(project, "effects")) {
        for (const auto& v : *effects) {
            if (!v.is_object()) continue;
            const auto& clip = v.get_object();
            const auto kind = text_at(&clip, "kind");
            if (!kind) {
                counter.add("effect", text_at(&clip, "effect"));
            } else if (*kind == "filter") {
                counter.add("filter", counted_filter(clip));
            }
        }
    }
    for (const auto* doc : shown_captions(project)) {
        counter.add("caption", text_at(doc, "template"));
        counter.add("text", text_at(doc, "textLook"));
        if (doc->contains("fontFamily")) {
            add_font(counter, font_id, text_at(doc, "fontFamily"));
        } else if (const auto css = text_at(doc, "font"); css && family_of) {
            if (const auto family = family_of(*css)) add_font(counter, font_id, *family);
        }
    }
    if (const auto* overlays = array_at(project, "overlays")) {
        for (const auto& v : *overlays) {
            if (!v.is_object()) continue;
            const auto& layer = v.get_object();
            const auto* g = graphic_of(layer);
            const bool titled = g != nullptr && text_at(g, "kind") == "glyphworks";
            counter.add("filter", counted_filter(layer));
            if (titled) counter.add("text", text_at(g, "lookId"));
            if (g != nullptr) {
                if (const auto sticker = sticker_of(*g)) counter.add("sticker", *sticker);
            }
            if (titled) add_font(counter, font_id, text_at(object_at(*g, "typography"), "fontFamily"));
            add_font(counter, font_id, mask_family(layer, std::nullopt));
        }
    }
    return counter.take();
}

std::vector<ItemPair> uses_between(const Counts& before, const Counts& after) {
    std::unordered_map<std::string_view, std::uint32_t> earlier;
    for (const auto& [key, n] : before) earlier.emplace(key, n);
    std::vector<ItemPair> out;
    for (const auto& [key, n] : after) {
        const auto at = earlier.find(key);
        if (n <= (at == earlier.end() ? 0 : at->second)) continue;
        const auto colon = key.find(':');
        if (colon == std::string::npos) continue;
        out.emplace_back(key.substr(0, colon), key.substr(colon + 1));
    }
    return out;
}

std::vector<ItemPair> used_keys(const json::Object& project) {
    Ordered out;
    if (const auto* items = array_at(project, "items")) {
        for (const auto& v : *items) {
            if (!v.is_object()) continue;
            const auto& item = v.get_object();
            if (const auto type = text_at(object_at(item, "transitionIn"), "type")) out.add("transition", *type);
            clip_part(out, item);
        }
    }
    if (const auto* effects = array_at(project, "effects")) {
        for (const auto& v : *effects) {
            if (!v.is_object()) continue;
            const auto& clip = v.get_object();
            const auto kind = text_at(&clip, "kind");
            if (!kind) {
                if (const auto effect = text_at(&clip, "effect")) out.add("effect", *effect);
            } else if (*kind == "filter") {
                const auto id = text_at(object_at(clip, "filter"), "id");
                if (id && is_library_filter(*id)) out.add("filter", *id);
            }
        }
    }
    for (const auto* doc : shown_captions(project)) {
        if (const auto t = text_at(doc, "template")) out.add("caption", *t);
        if (const auto look = text_at(doc, "textLook")) out.add("text", *look);
        const auto* anim = object_at(*doc, "anim");
        for (const std::string_view slot : {"in", "out", "loop", "word"}) {
            const auto a = text_at(anim, slot);
            if (a && *a != "none") out.add("animation", "anim:caption:" + std::string(*a));
        }
    }
    if (const auto* overlays = array_at(project, "overlays")) {
        for (const auto& v : *overlays) {
            if (!v.is_object()) continue;
            const auto& layer = v.get_object();
            const auto* g = graphic_of(layer);
            const auto kind = text_at(g, "kind");
            if (kind == "glyphworks") {
                if (const auto look = text_at(g, "lookId")) out.add("text", *look);
            }
            if (kind == "glyphworks" || kind == "glyphworks-shape") {
                for (const std::string_view slot : {"in", "loop", "out"}) {
                    if (const auto id = text_at(object_at(*g, slot), "id")) {
                        out.add("animation", "anim:text:" + std::string(*id));
                    }
                }
            }
            clip_part(out, layer);
        }
    }
    return std::move(out.pairs);
}

std::vector<std::string> used_font_families(const json::Object& project) {
    std::vector<std::string> out;
    const auto add = [&](std::optional<std::string_view> family) {
        if (!family) return;
        const auto name = trimmed(*family);
        if (name.empty()) return;
        if (std::any_of(out.begin(), out.end(), [&](const std::string& f) { return same_without_case(f, name); })) {
            return;
        }
        out.emplace_back(name);
    };
    constexpr std::string_view MONTSERRAT = "Montserrat";
    if (const auto* items = array_at(project, "items")) {
        for (const auto& v : *items) {
            if (v.is_object()) add(mask_family(v.get_object(), MONTSERRAT));
        }
    }
    if (const auto* overlays = array_at(project, "overlays")) {
        for (const auto& v : *overlays) {
            if (!v.is_object()) continue;
            const auto& layer = v.get_object();
            if (const auto* g = graphic_of(layer)) {
                const auto kind = text_at(g, "kind");
                if (kind == "chart") {
                    add(text_at(g, "font").value_or(MONTSERRAT));
                } else if (kind == "glyphworks") {
                    add(text_at(object_at(*g, "typography"), "fontFamily"));
                    if (const auto* spans = array_at(*g, "spans")) {
                        for (const auto& span : *spans) {
                            if (span.is_object()) add(text_at(&span.get_object(), "font"));
                        }
                    }
                }
            }
            add(mask_family(layer, MONTSERRAT));
        }
    }
    for (const auto* doc : shown_captions(project)) add(text_at(doc, "fontFamily"));
    return out;
}

std::string emoji_key(std::string_view text) {
    std::string out;
    for (const char32_t c : code_points(text)) {
        out += fmt::format("{}{:x}", out.empty() ? "" : "_", static_cast<std::uint32_t>(c));
    }
    return out;
}

}  // namespace kavro_core::library_uses
