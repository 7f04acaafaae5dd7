// The built-in fonts and the system's fonts, found through fontconfig.
#include "kavro_text/fonts/source.h"

#include "detail/files.h"
#include "detail/fontconfig.h"
#include "detail/title_faces.h"
#include "fonts/source_faces.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace kavro_text::fonts::source {

namespace json = kavro_core::json;
namespace fs = std::filesystem;
using face::Face;
using face::FaceWeight;

fs::path devanagari_file() { return "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf"; }

std::size_t load_ui(FontBook& book) {
    std::size_t added = 0;
    // The built-in Devanagari family comes from the Lohit Devanagari package, which has one weight: it serves
    // both the regular and the semibold face.
    if (auto bytes = detail::read_bounded(system_file(devanagari_file()), detail::MAX_FONT_FILE)) {
        for (float w : {400.0f, 600.0f}) {
            added += add_file(book, *bytes, 0, "Kavro Devanagari", face::Fixed{w}, false) ? 1 : 0;
        }
    }
    // The default title family, with all its weights, whatever the system has installed.
    for (const auto& f : detail::title_faces()) {
        added += add_file(book, f.bytes, 0, std::string(detail::TITLE_FAMILY), face::Fixed{f.weight}, f.italic) ? 1 : 0;
    }
    return added;
}

fs::path system_file(const fs::path& path) { return path; }

namespace {

using detail::fc_config;
using detail::fc_mutex;

/// The family fontconfig picks for a pattern ("sans-serif", or a language), when a font file backs it.
std::optional<std::string> matched_family(const char* family, const char* lang, bool color) {
    FcPattern* pat = FcPatternCreate();
    if (family) {
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    if (lang) {
        FcLangSet* ls = FcLangSetCreate();
        FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
        FcPatternAddLangSet(pat, FC_LANG, ls);
        FcLangSetDestroy(ls);
    }
    if (color) {
        FcPatternAddBool(pat, FC_COLOR, FcTrue);
    }
    FcConfigSubstitute(fc_config(), pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(fc_config(), pat, &result);
    FcPatternDestroy(pat);
    if (!match) {
        return std::nullopt;
    }
    std::optional<std::string> out;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        out = reinterpret_cast<const char*>(name);
    }
    // A language fallback only counts when the chosen font really covers the language.
    if (lang && out) {
        FcLangSet* have = nullptr;
        if (FcPatternGetLangSet(match, FC_LANG, 0, &have) != FcResultMatch ||
            FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>(lang)) == FcLangDifferentLang) {
            out.reset();
        }
    }
    if (color && out) {
        FcBool is_color = FcFalse;
        if (FcPatternGetBool(match, FC_COLOR, 0, &is_color) != FcResultMatch || !is_color) {
            out.reset();
        }
    }
    FcPatternDestroy(match);
    return out;
}

/// Files every face of a family fontconfig lists (named instances of variable fonts left out); the number added.
std::size_t load_family(FontBook& book, const std::string& family) {
    if (book.has_family(family)) {
        return 0;
    }
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_VARIABLE, nullptr);
    // Held by a guard: reading a face's file may fail for want of memory, which ends the source.
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(fc_config(), pat, os),
                                                                      FcFontSetDestroy);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!set) {
        return 0;
    }
    std::size_t added = 0;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        if (index >> 16 != 0) {
            continue;  // a named instance of a variable font: the font itself is listed too
        }
        FaceWeight weight = face::Fixed{400};
        FcRange* range = nullptr;
        double lo = 0, hi = 0, w = 0;
        if (FcPatternGetRange(p, FC_WEIGHT, 0, &range) == FcResultMatch && FcRangeGetDouble(range, &lo, &hi)) {
            weight = face::Range{static_cast<float>(FcWeightToOpenTypeDouble(lo)),
                                 static_cast<float>(FcWeightToOpenTypeDouble(hi))};
        } else if (FcPatternGetDouble(p, FC_WEIGHT, 0, &w) == FcResultMatch) {
            weight = face::Fixed{static_cast<float>(FcWeightToOpenTypeDouble(w))};
        } else {
            int wi = 0;
            if (FcPatternGetInteger(p, FC_WEIGHT, 0, &wi) == FcResultMatch) {
                weight = face::Fixed{static_cast<float>(FcWeightToOpenTypeDouble(wi))};
            }
        }
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        auto bytes = detail::read_bounded(system_file(reinterpret_cast<const char*>(file)), detail::MAX_FONT_FILE);
        if (bytes && add_file(book, *bytes, static_cast<std::uint32_t>(index & 0xFFFF), family, weight,
                              slant != FC_SLANT_ROMAN)) {
            ++added;
        }
    }
    return added;
}

}  // namespace

std::size_t load_system(FontBook& book) {
    std::lock_guard lock(fc_mutex());
    std::size_t added = 0;
    struct Generic {
        const char* name;
        const char* fc;
    } generics[] = {{"sans-serif", "sans-serif"}, {"serif", "serif"}, {"monospace", "monospace"}};
    std::optional<std::string> sans;
    for (const auto& g : generics) {
        if (auto family = matched_family(g.fc, nullptr, false)) {
            added += load_family(book, *family);
            if (book.has_family(*family)) {
                book.set_generic(g.name, *family);
                if (std::string_view(g.name) == "sans-serif") {
                    sans = family;
                }
            }
        }
    }
    if (sans) {
        book.set_generic("system-ui", *sans);
        book.set_generic("-apple-system", *sans);
        book.set_generic("system font", *sans);
    }
    // Fallbacks for the scripts a title or caption may mix in, in a fixed order, then colour emoji.
    std::vector<std::string> fallbacks;
    auto fallback = [&](std::optional<std::string> family) {
        if (!family || std::find(fallbacks.begin(), fallbacks.end(), *family) != fallbacks.end()) {
            return;
        }
        added += load_family(book, *family);
        if (book.has_family(*family)) {
            fallbacks.push_back(*family);
        }
    };
    if (sans) {
        fallback(sans);
    }
    for (const char* lang : {"ar", "he", "hi", "zh-cn", "ja", "ko", "th", "el", "ru"}) {
        fallback(matched_family(nullptr, lang, false));
    }
    fallback(matched_family("emoji", nullptr, true));
    for (const auto& f : fallbacks) {
        book.add_fallback(f);
    }
    return added;
}

}  // namespace kavro_text::fonts::source
