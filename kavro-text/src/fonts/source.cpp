#include "kavro_text/fonts/source.h"

#include "detail/files.h"
#include "detail/fontconfig.h"
#include "detail/title_faces.h"
#include "kavro_text/fonts/own.h"

#include <kavro_core/json.h>
#include <kavro_core/project_fonts.h>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <zip.h>

#include <charconv>
#include <exception>
#include <map>
#include <mutex>
#include <new>

namespace kavro_text::fonts::source {

namespace json = kavro_core::json;
namespace fs = std::filesystem;
using face::Face;
using face::FaceWeight;

namespace {

// A face's stored weight: a number, or a [low, high] range of a variable face; 400 for anything else.
FaceWeight weight_from(const boost::json::value* w) {
    if (w) {
        if (auto n = json::as_number(*w)) {
            return face::Fixed{static_cast<float>(*n)};
        }
        if (w->is_array() && w->as_array().size() == 2) {
            auto lo = json::as_number(w->as_array()[0]).value_or(400);
            auto hi = json::as_number(w->as_array()[1]).value_or(400);
            return face::Range{static_cast<float>(lo), static_cast<float>(hi)};
        }
    }
    return face::Fixed{400};
}

FaceWeight weight_of(const boost::json::object& o) { return weight_from(o.if_contains("weight")); }

bool italic_from(std::optional<std::string_view> style) { return style == std::optional<std::string_view>("italic"); }

bool italic_of(const boost::json::object& o) { return italic_from(json::str_of(o, "style")); }

bool add_file(FontBook& book, std::span<const std::uint8_t> bytes, std::uint32_t index, std::string family,
              FaceWeight weight, bool italic) {
    auto f = Face::create(bytes, index, std::move(family), weight, italic);
    if (!f) {
        return false;
    }
    book.add(*f);
    return true;
}

}  // namespace

OwnLoaded load_own(FontBook& book, const fs::path& folder, const OwnBounds& bounds) {
    OwnLoaded loaded;
    std::size_t held = 0;
    const auto stop = [&] {
        loaded.stopped = fmt::format(
            "Only {} of your own fonts were loaded: the rest would pass the {} faces or {} MB one start takes.",
            loaded.added, bounds.faces, bounds.bytes >> 20);
    };
    for (const auto& e : own::list_own_fonts(folder)) {
        auto family = json::str_of(e, "family");
        auto file = own::file_of(folder, e);
        if (!family || !file) {
            continue;
        }
        if (loaded.added == bounds.faces) {
            stop();
            break;
        }
        auto bytes = detail::read_bounded(*file, own::MAX_OWN_FONT);
        if (!bytes) {
            continue;
        }
        auto face = Face::create(*bytes, 0, std::string(*family), weight_of(e), italic_of(e));
        if (!face) {
            continue;
        }
        // Checked on the unpacked data the face keeps, which is what stays in memory.
        if ((*face)->data->size() > bounds.bytes - held) {
            stop();
            break;
        }
        held += (*face)->data->size();
        book.add(*face);
        ++loaded.added;
    }
    return loaded;
}

std::size_t load_project_fonts(FontBook& book, const fs::path& project, const boost::json::value& fonts) {
    if (!fonts.is_array()) {
        return 0;
    }
    std::size_t added = 0;
    for (const auto& element : fonts.as_array()) {
        if (!element.is_object()) {
            continue;
        }
        auto family = kavro_core::project_fonts::family_of(element);
        if (!family || book.has_family(*family)) {
            continue;
        }
        const auto* faces = kavro_core::project_fonts::faces_of(element);
        if (!faces) {
            continue;
        }
        for (const auto& fv : *faces) {
            if (!fv.is_object()) {
                continue;
            }
            const auto face = kavro_core::project_fonts::face_of(fv.as_object());
            const auto file = face.file;
            if (!file || file->size() < 12 || !file->starts_with("media/fonts/") ||
                file->find("..") != std::string_view::npos) {
                continue;
            }
            auto bytes = detail::read_bounded(project / std::string(*file), detail::MAX_FONT_FILE);
            if (bytes &&
                add_file(book, *bytes, 0, std::string(*family), weight_from(face.weight), italic_from(face.style))) {
                ++added;
            }
        }
    }
    return added;
}

namespace {

struct ZipFree {
    void operator()(zip_t* z) const { zip_discard(z); }
};

/// A member of an open archive read whole, when it exists and is at most `max` bytes.
std::optional<std::vector<std::uint8_t>> member(zip_t* z, const char* name, std::size_t max) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > max) {
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(st.size));
    zip_int64_t n = zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::size_t load_pack(FontBook& book, std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        return 0;
    }
    std::unique_ptr<zip_t, ZipFree> z(zip_open_from_source(src, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);
        return 0;
    }
    auto manifest = member(z.get(), "font.json", 1u << 20);
    if (!manifest) {
        return 0;
    }
    auto value = json::parse(std::string_view(reinterpret_cast<const char*>(manifest->data()), manifest->size()));
    if (!value || !value->is_object()) {
        return 0;
    }
    const auto& o = value->as_object();
    std::string family(json::str_of(o, "family").value_or(""));
    const auto* faces = o.if_contains("faces");
    if (!faces || !faces->is_array()) {
        return 0;
    }
    std::size_t added = 0;
    for (const auto& fv : faces->as_array()) {
        if (!fv.is_object()) {
            continue;
        }
        auto file = json::str_of(fv.as_object(), "file");
        if (!file) {
            continue;
        }
        auto data = member(z.get(), std::string(*file).c_str(), detail::MAX_FONT_FILE);
        if (data && add_file(book, *data, 0, family, weight_of(fv.as_object()), italic_of(fv.as_object()))) {
            ++added;
        }
    }
    return added;
}

std::size_t load_kept(FontBook& book, const fs::path& kept) {
    std::error_code ec;
    fs::directory_iterator it(kept / "font", ec);
    if (ec) {
        return 0;
    }
    std::map<std::string, std::pair<std::uint32_t, fs::path>> newest;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::string name = it->path().filename().string();
        if (!name.ends_with(".file")) {
            continue;
        }
        std::string stem = name.substr(0, name.size() - 5);
        auto at = stem.rfind('@');
        if (at == std::string::npos) {
            continue;
        }
        std::string id = stem.substr(0, at);
        std::string_view v = std::string_view(stem).substr(at + 1);
        if (v.starts_with('+')) {
            v.remove_prefix(1);
        }
        std::uint32_t version = 0;
        auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), version);
        if (err != std::errc() || end != v.data() + v.size()) {
            version = 0;
        }
        auto found = newest.find(id);
        if (found == newest.end() || version > found->second.first) {
            newest[id] = {version, it->path()};
        }
    }
    std::size_t added = 0;
    for (const auto& [id, kept_file] : newest) {
        if (auto bytes = detail::read_bounded(kept_file.second, detail::MAX_FONT_FILE)) {
            added += load_pack(book, *bytes);
        }
    }
    return added;
}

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

namespace {

// Runs one source. Its failure (memory running out part-way) is said in one sentence; the faces it added stay and
// the later sources still run, so that a bad font folder costs its own fonts and never the program.
template <class Load>
void guarded(std::string_view what, std::vector<std::string>& problems, Load load) {
    try {
        load();
    } catch (const std::bad_alloc&) {
        problems.push_back(fmt::format("{} could not be loaded: there was not enough memory.", what));
    } catch (const std::exception&) {
        problems.push_back(fmt::format("{} could not be loaded.", what));
    }
}

}  // namespace

Built build_book(const Places& places) {
    Built built{std::make_shared<FontBook>(), {}};
    FontBook& book = *built.book;
    auto& problems = built.problems;
    if (!places.own_folder.empty()) {
        guarded("Your own fonts", problems, [&] {
            if (auto stopped = load_own(book, places.own_folder).stopped) {
                problems.push_back(std::move(*stopped));
            }
        });
    }
    if (!places.project_folder.empty()) {
        guarded("The project's fonts", problems,
                [&] { load_project_fonts(book, places.project_folder, places.project_fonts); });
    }
    if (!places.kept_folder.empty()) {
        guarded("The downloaded font packs", problems, [&] { load_kept(book, places.kept_folder); });
    }
    guarded("The built-in fonts", problems, [&] { load_ui(book); });
    guarded("The system's fonts", problems, [&] { load_system(book); });
    return built;
}

}  // namespace kavro_text::fonts::source
