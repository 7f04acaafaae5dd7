#include "kavro_editor/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "detail/fonts.h"
#include "detail/resources.h"
#include "detail/stand_ins.h"
#include "kavro_os/folders.h"

namespace kavro_editor::fonts {
namespace {

// Each family is rasterised once at this pixel size and scaled when painted.
constexpr float FONT_PX = 24.0f;

constexpr std::array<std::uint16_t, 5> JK_WEIGHTS{400, 500, 600, 700, 800};

// The system files the editor reads when present (their absence is normal on Linux), then the faces that take
// their place here.
struct SystemFace {
    const char* name;
    const char* path;
};
// Faces whose symbols (arrows, check marks, stars, key symbols) fill what the interface typeface lacks; those
// not on this system are skipped.
constexpr std::array<SystemFace, 3> SYMBOL_FACES{{
    {"sym-sf", "/System/Library/Fonts/SFNS.ttf"},
    {"sym-apple", "/System/Library/Fonts/Apple Symbols.ttf"},
    {"sym-dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
}};
constexpr std::array<SystemFace, 4> SCRIPT_FACES{{
    {"script-arabic", "/System/Library/Fonts/GeezaPro.ttc"},
    {"script-devanagari", "/System/Library/Fonts/Kohinoor.ttc"},
    {"script-bangla", "/System/Library/Fonts/KohinoorBangla.ttc"},
    {"script-wide", "/System/Library/Fonts/Supplemental/Arial Unicode.ttf"},
}};
constexpr const char* SF_FILE = "/System/Library/Fonts/SFNS.ttf";
// On Linux the editor's system face is Inter.
constexpr std::array<const char*, 2> INTER_FILES{"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf",
                                                 "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"};

bool readable(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> inter_file() {
    for (const char* p : INTER_FILES) {
        if (readable(p)) {
            return std::string(p);
        }
    }
    return std::nullopt;
}

std::optional<std::string> sf_file() {
    if (readable(SF_FILE)) {
        return std::string(SF_FILE);
    }
    return inter_file();
}

// Installed fonts by family name, kept with the GUI context they belong to (in its user data slot).
struct Registry {
    std::map<std::string, ImFont*, std::less<>> families;
};
std::vector<std::unique_ptr<Registry>>& all_registries() {
    static std::vector<std::unique_ptr<Registry>> all;
    return all;
}
Registry* registry() {
    return ImGui::GetCurrentContext() != nullptr ? static_cast<Registry*>(ImGui::GetIO().UserData) : nullptr;
}

const ImWchar* glyph_ranges() {
    static const ImWchar ranges[] = {
        0x0020, 0x024F,  // Latin and its extensions
        0x0300, 0x036F,  // combining marks
        0x0370, 0x03FF,  // Greek
        0x0400, 0x04FF,  // Cyrillic
        0x1E00, 0x1EFF,  // Latin additions
        0x2000, 0x206F,  // punctuation ("…", "’", "·")
        0x20A0, 0x20CF,  // currency
        0x2100, 0x214F,  // letter-like symbols
        0x2190, 0x21FF,  // arrows
        0x2200, 0x22FF,  // mathematical operators ("×", "−")
        0x2300, 0x23FF,  // technical symbols: the keys of shortcut labels ("⌘", "⌥", "⌃", "⌫", "⏎")
        0x25A0, 0x25FF,  // geometric shapes
        0x2600, 0x27BF,  // symbols and dingbats ("☆", "✓", "✕", "⚠")
        0x2B00, 0x2BFF,  // more arrows and shapes
        0,
    };
    return ranges;
}

// Adds one face to the atlas (merged into the previous font when `merge`); returns the font or null.
ImFont* add_face(ImFontAtlas& atlas, const Face& face, bool merge, unsigned builder_flags) {
    ImFontConfig cfg;
    cfg.MergeMode = merge;
    cfg.FontBuilderFlags = builder_flags;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    if (face.source.rfind("builtin:jk", 0) == 0) {
        const auto blob = resources::jakarta(std::atoi(face.source.c_str() + 10));
        if (blob.size == 0) {
            return nullptr;
        }
        cfg.FontDataOwnedByAtlas = false;
        return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(blob.data), static_cast<int>(blob.size), FONT_PX,
                                          &cfg, glyph_ranges());
    }
    if (!readable(face.source.c_str())) {
        return nullptr;
    }
    return atlas.AddFontFromFileTTF(face.source.c_str(), FONT_PX, &cfg, glyph_ranges());
}

// A text field holds an emoji as a private-use stand-in while it is edited (detail/stand_ins.h): the first
// stand-ins are blank glyphs as wide as the emoji's picture, which the field draws over them, and the joiners and
// selectors that go between an emoji's parts take no room (the faces draw no glyph for them).
void add_emoji_rooms(ImFontAtlas& atlas, ImFont* font) {
    const float room = widgets::detail::STAND_IN_ROOM * FONT_PX;
    for (std::uint32_t i = 0; i < widgets::detail::ROOMY_STAND_INS; ++i) {
        atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(widgets::detail::LAST_STAND_IN - i), 1, 1, room);
    }
    for (const ImWchar joiner : {ImWchar{0x200D}, ImWchar{0xFE0E}, ImWchar{0xFE0F}, ImWchar{0x20E3}}) {
        atlas.AddCustomRectFontGlyph(font, joiner, 1, 1, 0);
    }
}

bool in_ranges(const ImWchar* ranges, unsigned codepoint) {
    for (const ImWchar* r = ranges; r != nullptr && r[0] != 0 && r[1] != 0; r += 2) {
        if (codepoint >= r[0] && codepoint <= r[1]) return true;
    }
    return false;
}

// The atlas's builder keeps each glyph's advance hinted to whole pixels at the size it rasterises (the 24-pixel
// line is about 19 pixels to the em), and every text is drawn scaled from there, so the rounding grows with the
// size: the interface face's space (3.39 pixels) became 3 while letters were rounded up, and words ran together.
// The faces' own advances at that size are put back after the build; the pictures of the glyphs stay as built.
void exact_advances(ImFontAtlas& atlas, const ImFont* skip) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    // The first face of a font that has a character gave its glyph (merged faces never replace one); the emoji
    // rooms and joiners keep the advance they were given.
    std::map<ImFont*, std::set<unsigned>> given;
    for (const ImFontAtlasCustomRect& r : atlas.CustomRects) {
        if (r.Font != nullptr) given[r.Font].insert(r.GlyphID);
    }
    for (const ImFontConfig& cfg : atlas.ConfigData) {
        ImFont* font = cfg.DstFont;
        if (font == nullptr || font == skip) continue;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(cfg.FontData), cfg.FontDataSize, cfg.FontNo,
                               &face) != 0) {
            continue;
        }
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, static_cast<FT_Long>(cfg.SizePixels) * 64, 0, 0};
        if (FT_Request_Size(face, &request) == 0) {
            std::set<unsigned>& done = given[font];
            const ImWchar* ranges = cfg.GlyphRanges != nullptr ? cfg.GlyphRanges : atlas.GetGlyphRangesDefault();
            for (ImFontGlyph& glyph : font->Glyphs) {
                const unsigned c = glyph.Codepoint;
                if (c == '\t' || done.count(c) != 0 || !in_ranges(ranges, c)) continue;
                const FT_UInt index = FT_Get_Char_Index(face, c);
                if (index == 0) continue;
                done.insert(c);
                if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
                if ((cfg.FontBuilderFlags & ImGuiFreeTypeBuilderFlags_Bold) != 0) FT_GlyphSlot_Embolden(face->glyph);
                glyph.AdvanceX = static_cast<float>(face->glyph->advance.x) / 64.0f + cfg.GlyphExtraSpacing.x;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    for (ImFont* font : atlas.Fonts) {
        if (font != skip) font->BuildLookupTable();  // the tab and the fallback follow the space and "?"
    }
}

// Texts are drawn at about half the size the atlas is baked at, and a glyph only a pixel or two wide in the atlas
// (the apostrophe, "|", "l" of some faces) is then a picture narrower than one screen pixel: where it falls
// between two pixels' centres the screen draws nothing of it, and "a clip's" read "a clip s". Such a glyph's
// picture takes in the empty pixel of padding on each side, so that it always reaches a pixel's centre.
void widen_thin_glyphs(ImFontAtlas& atlas, const ImFont* skip) {
    if (atlas.TexGlyphPadding < 1 || atlas.TexWidth <= 0) return;
    constexpr float THIN = 3.0f;
    const float u = 1.0f / static_cast<float>(atlas.TexWidth);
    for (ImFont* font : atlas.Fonts) {
        if (font == skip) continue;
        for (ImFontGlyph& glyph : font->Glyphs) {
            if (!glyph.Visible || glyph.X1 - glyph.X0 >= THIN || glyph.U1 <= glyph.U0) continue;
            glyph.X0 -= 1;
            glyph.X1 += 1;
            glyph.U0 -= u;
            glyph.U1 += u;
        }
    }
}

// What identifies an atlas's input: each family's name and its faces' names and sources, and for each face read
// from a file, the file's size and time.
struct AtlasKey {
    std::vector<std::string> names;
    std::vector<std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamps;
    bool operator==(const AtlasKey&) const = default;
};

AtlasKey key_of(const std::vector<Family>& defs) {
    AtlasKey key;
    for (const auto& family : defs) {
        key.names.push_back(family.name);
        for (const auto& face : family.faces) {
            key.names.push_back(face.name + '\0' + face.source);
            if (face.source.rfind("builtin:", 0) == 0) continue;
            std::error_code ec;
            const auto size = std::filesystem::file_size(face.source, ec);
            const auto time = std::filesystem::last_write_time(face.source, ec);
            key.stamps.emplace_back(ec ? 0 : size, ec ? std::filesystem::file_time_type{} : time);
        }
    }
    return key;
}

// The last atlas built in this process, after its advances were made exact. Rasterising the eight families with
// their fallbacks and measuring every glyph again costs a third of a second under the sanitizers; every GUI context
// after the first one that asks for the same faces (a test's window per case, a second window) copies this instead.
struct BuiltAtlas {
    AtlasKey key;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> alpha;
    ImVec2 uv_scale;
    ImVec2 uv_white;
    std::array<ImVec4, IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1> uv_lines{};
    std::vector<ImFontAtlasCustomRect> rects;
    std::vector<int> rect_fonts;  // index into `fonts` of each rectangle's font, -1 for none
    int pack_cursors = -1;
    int pack_lines = -1;
    std::vector<std::unique_ptr<ImFont>> fonts;
    std::vector<int> font_configs;    // index of each font's first configuration
    std::vector<int> font_fallbacks;  // index of each font's fallback glyph, -1 for none
    std::size_t config_count = 0;
};

std::mutex& built_mutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<BuiltAtlas>& built_atlas() {
    static std::unique_ptr<BuiltAtlas> kept;
    return kept;
}

int index_of(const ImFontAtlas& atlas, const ImFont* font) {
    for (int i = 0; i < atlas.Fonts.Size; ++i) {
        if (atlas.Fonts[i] == font) return i;
    }
    return -1;
}

std::unique_ptr<BuiltAtlas> keep_built(const ImFontAtlas& atlas, AtlasKey key) {
    if (atlas.TexPixelsAlpha8 == nullptr || atlas.TexPixelsRGBA32 != nullptr) return nullptr;
    auto kept = std::make_unique<BuiltAtlas>();
    kept->key = std::move(key);
    kept->width = atlas.TexWidth;
    kept->height = atlas.TexHeight;
    kept->alpha.assign(atlas.TexPixelsAlpha8,
                       atlas.TexPixelsAlpha8 + static_cast<std::size_t>(atlas.TexWidth) * atlas.TexHeight);
    kept->uv_scale = atlas.TexUvScale;
    kept->uv_white = atlas.TexUvWhitePixel;
    std::copy(std::begin(atlas.TexUvLines), std::end(atlas.TexUvLines), kept->uv_lines.begin());
    for (const ImFontAtlasCustomRect& r : atlas.CustomRects) {
        kept->rects.push_back(r);
        kept->rect_fonts.push_back(index_of(atlas, r.Font));
    }
    kept->pack_cursors = atlas.PackIdMouseCursors;
    kept->pack_lines = atlas.PackIdLines;
    for (const ImFont* font : atlas.Fonts) {
        kept->fonts.push_back(std::make_unique<ImFont>(*font));
        kept->font_configs.push_back(
            font->ConfigData != nullptr ? static_cast<int>(font->ConfigData - atlas.ConfigData.Data) : -1);
        kept->font_fallbacks.push_back(
            font->FallbackGlyph != nullptr ? static_cast<int>(font->FallbackGlyph - font->Glyphs.Data) : -1);
    }
    kept->config_count = static_cast<std::size_t>(atlas.ConfigData.Size);
    return kept;
}

// Gives `atlas`, whose faces and rectangles were just added as for `kept`, the glyphs and pixels `kept` holds; false
// when the two do not match, the atlas then being built as usual.
bool restore_built(ImFontAtlas& atlas, const BuiltAtlas& kept) {
    ImFontAtlasBuildInit(&atlas);  // the cursor and line rectangles, as a build adds them
    if (static_cast<std::size_t>(atlas.Fonts.Size) != kept.fonts.size() ||
        static_cast<std::size_t>(atlas.CustomRects.Size) != kept.rects.size() ||
        static_cast<std::size_t>(atlas.ConfigData.Size) != kept.config_count ||
        atlas.PackIdMouseCursors != kept.pack_cursors || atlas.PackIdLines != kept.pack_lines) {
        return false;
    }
    atlas.ClearTexData();
    atlas.TexWidth = kept.width;
    atlas.TexHeight = kept.height;
    atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(kept.alpha.size()));
    std::copy(kept.alpha.begin(), kept.alpha.end(), atlas.TexPixelsAlpha8);
    atlas.TexUvScale = kept.uv_scale;
    atlas.TexUvWhitePixel = kept.uv_white;
    std::copy(kept.uv_lines.begin(), kept.uv_lines.end(), std::begin(atlas.TexUvLines));
    for (std::size_t i = 0; i < kept.rects.size(); ++i) {
        atlas.CustomRects[static_cast<int>(i)] = kept.rects[i];
        atlas.CustomRects[static_cast<int>(i)].Font =
            kept.rect_fonts[i] >= 0 ? atlas.Fonts[kept.rect_fonts[i]] : nullptr;
    }
    for (std::size_t i = 0; i < kept.fonts.size(); ++i) {
        ImFont& font = *atlas.Fonts[static_cast<int>(i)];
        font = *kept.fonts[i];
        font.ContainerAtlas = &atlas;
        font.ConfigData = kept.font_configs[i] >= 0 ? &atlas.ConfigData[kept.font_configs[i]] : nullptr;
        font.FallbackGlyph = kept.font_fallbacks[i] >= 0 ? &font.Glyphs[kept.font_fallbacks[i]] : nullptr;
    }
    atlas.TexReady = true;
    return true;
}

void build(const std::vector<Family>& defs) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    auto owned = std::make_unique<Registry>();
    Registry& reg = *owned;
    ImFont* fallback_default = atlas.AddFontDefault();
    for (const auto& family : defs) {
        ImFont* font = nullptr;
        for (const auto& face : family.faces) {
            // Without weight axes in the rasteriser the heaviest system face is emboldened instead.
            const unsigned flags = face.name == "sf590" ? ImGuiFreeTypeBuilderFlags_Bold : 0;
            ImFont* added = add_face(atlas, face, font != nullptr, flags);
            if (font == nullptr) {
                font = added;
            }
        }
        reg.families.emplace(family.name, font != nullptr ? font : fallback_default);
    }
    std::vector<ImFont*> roomed;
    for (const auto& [name, font] : reg.families) {
        if (std::find(roomed.begin(), roomed.end(), font) != roomed.end()) continue;
        add_emoji_rooms(atlas, font);
        roomed.push_back(font);
    }
    AtlasKey key = key_of(defs);
    {
        const std::lock_guard lock(built_mutex());
        const auto& kept = built_atlas();
        if (kept == nullptr || !(kept->key == key) || !restore_built(atlas, *kept)) {
            atlas.Build();
            exact_advances(atlas, fallback_default);
            widen_thin_glyphs(atlas, fallback_default);
            built_atlas() = keep_built(atlas, std::move(key));
        }
    }
    ImGui::GetIO().FontDefault = reg.families.count("jk500") ? reg.families["jk500"] : fallback_default;
    ImGui::GetIO().UserData = owned.get();
    all_registries().push_back(std::move(owned));
}

}  // namespace

FontId jk(std::uint16_t weight, float size) {
    std::uint16_t best = JK_WEIGHTS[0];
    for (const auto w : JK_WEIGHTS) {
        const int d = std::abs(static_cast<int>(w) - static_cast<int>(weight));
        const int bd = std::abs(static_cast<int>(best) - static_cast<int>(weight));
        if (d < bd) {  // a tie keeps the lower weight found first
            best = w;
        }
    }
    static constexpr std::array<std::string_view, 5> NAMES{"jk400", "jk500", "jk600", "jk700", "jk800"};
    return {size, NAMES[static_cast<std::size_t>((best - 400) / 100)]};
}

FontId sf(std::uint16_t weight, float size) {
    if (weight <= 450) {
        return {size, "sf400"};
    }
    if (weight <= 550) {
        return {size, "sf510"};
    }
    return {size, "sf590"};
}

std::vector<Family> definitions() {
    std::vector<Face> fallbacks;
    for (const auto& f : SYMBOL_FACES) {
        if (readable(f.path)) {
            fallbacks.push_back({f.name, f.path});
        }
    }
    if (fallbacks.empty()) {
        if (auto inter = inter_file()) {
            fallbacks.push_back({"sym-inter", *inter});
        }
    }
    for (const auto& f : SCRIPT_FACES) {
        if (readable(f.path)) {
            fallbacks.push_back({f.name, f.path});
        }
    }
    std::vector<Family> families;
    for (const auto w : JK_WEIGHTS) {
        Family fam{"jk" + std::to_string(w), {}};
        fam.faces.push_back({fam.name, "builtin:" + fam.name});
        fam.faces.insert(fam.faces.end(), fallbacks.begin(), fallbacks.end());
        families.push_back(std::move(fam));
    }
    const auto sf = sf_file();
    for (const auto& [name, weight] : {std::pair{"sf400", 400}, std::pair{"sf510", 510}, std::pair{"sf590", 590}}) {
        (void)weight;
        Family fam{name, {}};
        if (sf) {
            fam.faces.push_back({name, *sf});
        } else {
            fam.faces.push_back({"jk400", "builtin:jk400"});
        }
        fam.faces.insert(fam.faces.end(), fallbacks.begin(), fallbacks.end());
        families.push_back(std::move(fam));
    }
    return families;
}

void install(ui::Gui& gui) {
    auto defs = definitions();
    gui.window().rebuild_fonts([defs = std::move(defs)] { build(defs); });
}

bool installed() { return registry() != nullptr; }

namespace detail {

ImFont* font_for(const FontId& id) {
    if (const Registry* reg = registry()) {
        if (const auto it = reg->families.find(id.family); it != reg->families.end()) {
            return it->second;
        }
    }
    return ImGui::GetFont();
}

void forget_built_atlas() {
    const std::lock_guard lock(built_mutex());
    built_atlas().reset();
}

}  // namespace detail
}  // namespace kavro_editor::fonts
