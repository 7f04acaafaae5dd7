/*
 * Turns text into positioned glyphs, and glyphs into outlines, through HarfBuzz, with a
 * process-wide cache in front of each. shape splits the text into runs by face, puts the runs in
 * visual order and shapes them one after another, handing a single pen position along. outline
 * lets HarfBuzz draw a glyph into a Pen, which flips the y axis and builds a Path. Each cache has
 * its own mutex, held for the lookup and again for the insertion but not for the work between
 * them.
 */
#include "kavro_text/fonts/shape.h"

#include "detail/unicode.h"

#include <hb.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace kavro_text::fonts::shape {
namespace {

/// Characters that need no glyph of their own: variation selectors, soft hyphen, joiners and marks of
/// direction, invisible operators, the byte-order mark, and the white space other than the ordinary space.
bool needs_no_glyph(char32_t c) {
    if ((c >= 0xFE00 && c <= 0xFE0F) || c == 0x00AD || c == 0x034F || (c >= 0x200B && c <= 0x200F) ||
        (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF) {
        return true;
    }
    return c != 0x20 && detail::is_white_space(c);
}

// A grapheme made only of characters that need no glyph counts as covered by any face, so it goes
// to the first face of the stack.
bool covers(const FaceUse& use, std::string_view grapheme) {
    for (std::size_t at = 0; at < grapheme.size();) {
        auto d = detail::decode(grapheme, at);
        if (!needs_no_glyph(d.c) && !use.face->has(d.c)) {
            return false;
        }
        at = d.next;
    }
    return true;
}

// A byte range of the text, `end` excluded, and the index in Shaped::uses of the face that draws
// it.
struct Run {
    std::size_t use;
    std::size_t start;
    std::size_t end;
};

/// hb_font for a face use: the face's own font, or a sub-font with "wght" set. Owned by the caller when made.
struct FontRef {
    hb_font_t* font;
    bool owned;
    ~FontRef() {
        if (owned) {
            hb_font_destroy(font);
        }
    }
};

FontRef font_of(const FaceUse& use) {
    if (!use.wght) {
        return {use.face->font(), false};
    }
    // A font of its own rather than a sub-font: a sub-font asks its parent for advances and outlines, and the
    // parent knows nothing of the variation.
    hb_font_t* sub = hb_font_create(use.face->hb_face());
    hb_variation_t v{HB_TAG('w', 'g', 'h', 't'), *use.wght};
    hb_font_set_variations(sub, &v, 1);
    // Built directly in the caller's variable, without a copy. A copied FontRef that owns its font
    // would destroy it twice.
    return {sub, true};
}

}  // namespace

namespace {

// Runs of graphemes one face of the stack draws: each grapheme goes to the first face that covers it.
std::vector<Run> face_runs(const std::vector<FaceUse>& uses, std::string_view text,
                           const std::vector<std::size_t>& starts) {
    auto grapheme_end = [&](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1] : text.size(); };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::string_view g = text.substr(starts[i], grapheme_end(i) - starts[i]);
        // Stays 0 when no face covers the grapheme, so the first face draws it all the same. The
        // stack must not be empty; shape returns early when it is.
        std::size_t pick = 0;
        for (std::size_t u = 0; u < uses.size(); ++u) {
            if (covers(uses[u], g)) {
                pick = u;
                break;
            }
        }
        // Neighbours with the same face are merged, so that HarfBuzz sees them together and can
        // kern and join letters across them.
        if (!runs.empty() && runs.back().use == pick) {
            runs.back().end = grapheme_end(i);
        } else {
            runs.push_back({pick, starts[i], grapheme_end(i)});
        }
    }
    return runs;
}

// Graphemes between two byte positions: index of the grapheme holding b minus that of the one holding a.
struct GraphemeCount {
    std::size_t text_size;
    // Held by reference: the vector has to outlive this object, as it does in shape.
    const std::vector<std::size_t>& starts;
    // A position inside a grapheme gives that grapheme's index, and the end of the text gives one
    // past the last. With starts {0, 1, 4} and 6 bytes of text, byte 2 gives 1 and byte 6 gives 3.
    std::ptrdiff_t index_of(std::size_t b) const {
        if (b >= text_size) {
            return static_cast<std::ptrdiff_t>(starts.size());
        }
        return std::upper_bound(starts.begin(), starts.end(), b) - starts.begin() - 1;
    }
    float between(std::size_t a, std::size_t b) const { return static_cast<float>(index_of(b) - index_of(a)); }
};

// One run shaped with its face into `out`'s glyphs from `pen` on, `spacing` added between graphemes.
void shape_run(hb_buffer_t* buf, const Run& run, std::string_view text, const GraphemeCount& count, bool rtl,
               float spacing, Shaped& out, float& pen) {
    // Used only when spacing is set: a ligature would fuse letters that the spacing is meant to
    // part.
    static const hb_feature_t no_ligatures[2] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    const FaceUse& use = out.uses[run.use];
    FontRef font = font_of(use);
    // This also unsets the script and language of the previous run. The guess below fills in only
    // what is unset, so without the clearing a Latin run's script would stay for an Arabic one.
    hb_buffer_clear_contents(buf);
    int len = static_cast<int>(run.end - run.start);
    // The run is passed as a text of its own, so HarfBuzz counts clusters from the start of the
    // run and sees no neighbouring text; letters do not join across two runs.
    hb_buffer_add_utf8(buf, text.data() + run.start, len, 0, len);
    hb_buffer_guess_segment_properties(buf);
    // Set after the guess, so that the caller's direction wins over the one derived from the
    // script.
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(font.font, buf, spacing != 0 ? no_ligatures : nullptr, spacing != 0 ? 2 : 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    // Turns font units into the requested size: at size 20 with 1000 units per em, an advance of
    // 500 becomes 10.
    float scale = out.size / use.face->units_per_em;
    for (unsigned i = 0; i < n; ++i) {
        std::size_t cluster = run.start + info[i].cluster;
        // Right-to-left glyphs come in visual order, with clusters falling towards the run's
        // start. A cluster therefore reaches up to the one output before it, and the first reaches
        // to the run's end. The space goes in before the glyph, on its left. Three two-byte
        // letters give clusters 4, 2 and 0, each with one spacing.
        if (spacing != 0 && rtl) {
            if (i == 0) {
                pen += spacing * count.between(cluster, run.end);
            } else if (info[i].cluster != info[i - 1].cluster) {
                pen += spacing * count.between(cluster, run.start + info[i - 1].cluster);
            }
        }
        ShapedGlyph g;
        g.use_index = run.use;
        g.cluster = cluster;
        g.id = info[i].codepoint;
        g.x = pen + static_cast<float>(pos[i].x_offset) * scale;
        // HarfBuzz measures y upwards, while the glyphs here have y growing downwards.
        g.y = -static_cast<float>(pos[i].y_offset) * scale;
        g.advance = static_cast<float>(pos[i].x_advance) * scale;
        out.glyphs.push_back(g);
        pen += g.advance;
        if (spacing != 0 && !rtl) {
            if (i + 1 < n) {
                // Glyphs that share a cluster, such as a base and its mark, stay together. The
                // space follows the cluster's last glyph, once for each grapheme in it, so one
                // glyph standing for three graphemes is followed by three spacings.
                if (info[i + 1].cluster != info[i].cluster) {
                    pen += spacing * count.between(cluster, run.start + info[i + 1].cluster);
                }
            } else {
                // The last cluster gets its space too. It parts this run from the next one, and
                // after the final run it counts in the width.
                pen += spacing * count.between(cluster, run.end);
            }
        }
    }
}

}  // namespace

Shaped shape(const FontBook& book, const FontSpec& spec, std::string_view text, Direction dir, float spacing) {
    Shaped out;
    out.uses = book.stack(spec);
    out.size = spec.size;
    if (text.empty() || out.uses.empty()) {
        return out;
    }
    const std::vector<std::size_t> starts = detail::grapheme_starts(text);
    std::vector<Run> runs = face_runs(out.uses, text, starts);
    bool rtl = dir == Direction::Rtl;
    if (rtl) {
        // The pen moves from left to right whatever the direction, so the run that comes last in
        // the text has to be placed first.
        std::reverse(runs.begin(), runs.end());
    }
    const GraphemeCount count{text.size(), starts};
    float pen = 0;
    hb_buffer_t* buf = hb_buffer_create();
    for (const Run& run : runs) shape_run(buf, run, text, count, rtl, spacing, out, pen);
    hb_buffer_destroy(buf);
    out.width = pen;
    return out;
}

namespace {

using ShapeKey = std::tuple<std::uint64_t, std::string, std::string, std::uint32_t, std::uint32_t, std::uint32_t, bool>;
using OutlineKey = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>;

// Both limits are tested before an insertion, so the map can grow to 4001 entries; the next
// insertion then empties it whole instead of picking old entries to drop.
constexpr std::size_t MAX_SHAPES = 4000;
constexpr std::size_t MAX_OUTLINES = 20000;

struct ShapeCache {
    std::mutex mutex;
    // Values are shared, so a result that a caller still holds outlives the clearing of the map.
    std::map<ShapeKey, std::shared_ptr<const Shaped>> map;
};
struct OutlineCache {
    std::mutex mutex;
    std::map<OutlineKey, std::shared_ptr<const Path>> map;
};

ShapeCache& shapes() {
    static ShapeCache* cache = new ShapeCache();  // lives for the whole process, also during exit
    return *cache;
}
OutlineCache& outlines() {
    static OutlineCache* cache = new OutlineCache();
    return *cache;
}

std::string joined(const std::vector<std::string>& families) {
    std::string s;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (i) {
            s.push_back(',');
        }
        s += families[i];
    }
    return s;
}

// hb draw callbacks feeding a Pen.
void draw_move(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
    static_cast<Pen*>(pen)->move_to(x, y);
}
void draw_line(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
    static_cast<Pen*>(pen)->line_to(x, y);
}
void draw_quad(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
    static_cast<Pen*>(pen)->quad_to(cx, cy, x, y);
}
void draw_cubic(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
                float y, void*) {
    static_cast<Pen*>(pen)->curve_to(c1x, c1y, c2x, c2y, x, y);
}
void draw_close(hb_draw_funcs_t*, void* pen, hb_draw_state_t*, void*) { static_cast<Pen*>(pen)->close(); }

hb_draw_funcs_t* draw_funcs() {
    // Made once, on the first call, and then frozen. Threads can share it because the Pen being
    // drawn into is passed separately with each drawing.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, draw_move, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, draw_line, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, draw_quad, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, draw_cubic, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, draw_close, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

}  // namespace

std::shared_ptr<const Shaped> shape_cached(const FontBook& book, const FontSpec& spec, std::string_view text,
                                           Direction dir, float spacing) {
    // Floats enter the key by their bit patterns, which gives the map a strict order even for NaN
    // and makes a hit depend on identical values.
    ShapeKey k{book.serial(),
               std::string(text),
               joined(spec.families),
               std::bit_cast<std::uint32_t>(spec.weight) ^ (spec.italic ? 1u : 0u),
               std::bit_cast<std::uint32_t>(spec.size),
               std::bit_cast<std::uint32_t>(spacing),
               dir == Direction::Rtl};
    auto& cache = shapes();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.map.find(k); it != cache.map.end()) {
            return it->second;
        }
    }
    // Shaping runs without the lock, so a long text does not hold up other threads. Two threads
    // that miss the same key both shape it; the later one replaces the map entry, and each returns
    // its own result.
    auto value = std::make_shared<const Shaped>(shape(book, spec, text, dir, spacing));
    std::lock_guard lock(cache.mutex);
    if (cache.map.size() > MAX_SHAPES) {
        cache.map.clear();
    }
    cache.map.insert_or_assign(std::move(k), value);
    return value;
}

std::shared_ptr<const Path> outline(const FaceUse& use, std::uint32_t glyph) {
    // The weight is part of the key because it changes the outline. Size is not, since the glyph
    // is drawn at the font's own scale.
    OutlineKey k{use.face->serial(), glyph, use.wght ? std::bit_cast<std::uint32_t>(*use.wght) : 0u};
    auto& cache = outlines();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.map.find(k); it != cache.map.end()) {
            return it->second;
        }
    }
    Pen pen;
    {
        FontRef font = font_of(use);
        hb_font_get_glyph_shape(font.font, glyph, draw_funcs(), &pen);
    }
    std::shared_ptr<const Path> result;
    // A glyph without ink, such as a space, leaves too few points and gives null, which callers
    // must expect. The null is cached as well, and since the lookup tests for the entry and not
    // for the pointer, the glyph is not drawn again.
    if (pen.path().points.size() >= 2 && pen.path().finite_bounds()) {
        result = std::make_shared<const Path>(std::move(pen.path()));
    }
    std::lock_guard lock(cache.mutex);
    if (cache.map.size() > MAX_OUTLINES) {
        cache.map.clear();
    }
    cache.map.insert_or_assign(std::move(k), result);
    return result;
}

CacheSizes cache_sizes() {
    CacheSizes s;
    {
        std::lock_guard lock(shapes().mutex);
        s.shapes = shapes().map.size();
    }
    // The first lock is already released here, so the two are not held together and the counts may
    // stem from slightly different moments.
    std::lock_guard lock(outlines().mutex);
    s.outlines = outlines().map.size();
    return s;
}

void Pen::move_to(float x, float y) {
    Point p{x, -y};
    // A move straight after another replaces it, so moves without a segment between them leave no
    // empty contours behind.
    if (!path_.verbs.empty() && path_.verbs.back() == canvas::Verb::Move) {
        path_.points.back() = p;
    } else {
        path_.verbs.push_back(canvas::Verb::Move);
        path_.points.push_back(p);
    }
    start_ = p;
    closed_ = false;
}

// Lets drawing go on after a close without a new move: line, close, line is stored as Line, Close,
// Move, Line, with the Move going back to the contour's start. Each segment method calls this
// before adding its own verb.
void Pen::begin_segment() {
    if (closed_) {
        path_.verbs.push_back(canvas::Verb::Move);
        path_.points.push_back(start_);
        closed_ = false;
    }
}

void Pen::line_to(float x, float y) {
    begin_segment();
    path_.line_to({x, -y});
}

void Pen::quad_to(float cx, float cy, float x, float y) {
    begin_segment();
    path_.quad_to({cx, -cy}, {x, -y});
}

void Pen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    begin_segment();
    path_.cubic_to({c1x, -c1y}, {c2x, -c2y}, {x, -y});
}

void Pen::close() {
    if (path_.verbs.empty() || path_.verbs.back() != canvas::Verb::Close) {
        path_.verbs.push_back(canvas::Verb::Close);
    }
    // The Move back to start_ is left to the next segment, so a path that ends here gets no stray
    // Move after its Close.
    closed_ = true;
}

}  // namespace kavro_text::fonts::shape
