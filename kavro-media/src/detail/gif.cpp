#include "detail/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace kavro_media::detail::gif {

namespace {

using picture::Picture;

struct Memory {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

int read_memory(GifFileType* f, GifByteType* out, int n) {
    auto* m = static_cast<Memory*>(f->UserData);
    const std::size_t k = std::min(static_cast<std::size_t>(std::max(n, 0)), m->bytes.size() - m->at);
    if (k > 0) std::memcpy(out, m->bytes.data() + m->at, k);
    m->at += k;
    return static_cast<int>(k);
}

struct GifClose {
    void operator()(GifFileType* f) const {
        int error = 0;
        DGifCloseFile(f, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifClose>;

// The file's reader, positioned after the screen descriptor; `memory` must outlive it.
GifPtr open(Memory& memory) {
    int error = 0;
    return GifPtr(DGifOpen(&memory, read_memory, &error));
}

// What the graphic control extension before an image says about it.
struct Control {
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    double delay_ms = 0;
};

// Reads one extension record, keeping a graphic control block in `control`. False on damage.
bool read_extension(GifFileType* f, Control& control) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(f, &code, &block) == GIF_ERROR) return false;
    GraphicsControlBlock gcb;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control = Control{gcb.DisposalMode, gcb.TransparentColor, gcb.DelayTime * 10.0};
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(f, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Passes over an image's pixel data without decoding it. False on damage.
bool skip_pixels(GifFileType* f) {
    int code_size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(f, &code_size, &block) == GIF_ERROR) return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(f, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Walks the records up to the trailer, the first damaged record or `most` images. `image` is called after each
// image's header with the control that applies to it; it reads or skips the pixel data, false on damage.
// The number of images read whole.
template <class Image>
std::size_t walk(GifFileType* f, std::size_t most, Image&& image) {
    Control control;
    std::size_t images = 0;
    while (images < most) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(f, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!read_extension(f, control)) break;
            continue;
        }
        // The header alone, not DGifGetImageDesc, which keeps a copy of every image's description for the file.
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageHeader(f) == GIF_ERROR || !image(control)) break;
        ++images;
        control = Control{};
    }
    return images;
}

// The part of an image's rectangle inside the screen.
Rect visible(const GifImageDesc& d, std::uint32_t screen_width, std::uint32_t screen_height) {
    const auto x = static_cast<std::uint32_t>(d.Left), y = static_cast<std::uint32_t>(d.Top);
    if (x >= screen_width || y >= screen_height || d.Width <= 0 || d.Height <= 0) return {};
    return {x, y, std::min(static_cast<std::uint32_t>(d.Width), screen_width - x),
            std::min(static_cast<std::uint32_t>(d.Height), screen_height - y)};
}

bool empty(const Rect& r) { return r.width == 0 || r.height == 0; }

Rect unite(const Rect& a, const Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    const std::uint32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

// The canvas covers `area` of the screen; the rows of `r` (a part of `area`) as byte ranges of it.
class Canvas {
  public:
    explicit Canvas(const Rect& area)
        : area_(area),
          picture_{std::vector<std::uint8_t>(std::size_t{area.width} * area.height * 4, 0), area.width, area.height} {}
    [[nodiscard]] const Picture& picture() const { return picture_; }
    [[nodiscard]] std::uint8_t* row(const Rect& r, std::uint32_t y) {
        return &picture_.rgba[(std::size_t{y - area_.y} * area_.width + (r.x - area_.x)) * 4];
    }
    void clear(const Rect& r) {
        for (std::uint32_t y = r.y; y < r.y + r.height; ++y) std::memset(row(r, y), 0, std::size_t{r.width} * 4);
    }
    void save(const Rect& r, std::vector<std::uint8_t>& out) {
        out.resize(std::size_t{r.width} * r.height * 4);
        for (std::uint32_t y = 0; y < r.height; ++y) {
            std::memcpy(&out[std::size_t{y} * r.width * 4], row(r, r.y + y), std::size_t{r.width} * 4);
        }
    }
    void restore(const Rect& r, const std::vector<std::uint8_t>& in) {
        for (std::uint32_t y = 0; y < r.height; ++y) {
            std::memcpy(row(r, r.y + y), &in[std::size_t{y} * r.width * 4], std::size_t{r.width} * 4);
        }
    }

  private:
    Rect area_;
    Picture picture_;
};

// The rows of an image in the order its data holds them; false as soon as `row` is.
template <class Row>
bool each_row(int height, bool interlaced, Row&& row) {
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            if (!row(y)) return false;
        }
        return true;
    }
    for (const auto& [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = first; y < height; y += step) {
            if (!row(y)) return false;
        }
    }
    return true;
}

// The RGBA of every index a frame can hold: its palette's colours, and transparent black past the palette.
using Rgba = std::array<std::array<std::uint8_t, 4>, 256>;

Rgba rgba_of(const ColorMapObject& colours) {
    Rgba out{};
    for (int i = 0; i < std::min(colours.ColorCount, 256); ++i) {
        const GifColorType& c = colours.Colors[i];
        out[static_cast<std::size_t>(i)] = {c.Red, c.Green, c.Blue, 255};
    }
    return out;
}

// Decodes the current image and draws its visible part `v` onto the canvas: transparent pixels leave what is
// there. False on damage.
bool draw(GifFileType* f, const ColorMapObject& colours, int transparent, const Rect& v, Canvas& canvas,
          std::vector<GifPixelType>& line) {
    const GifImageDesc& d = f->Image;
    if (d.Width <= 0 || d.Height <= 0) return skip_pixels(f);
    line.resize(static_cast<std::size_t>(d.Width));
    const Rgba rgba = rgba_of(colours);
    return each_row(d.Height, d.Interlace, [&](int row) {
        if (DGifGetLine(f, line.data(), d.Width) == GIF_ERROR) return false;
        const auto y = static_cast<std::uint32_t>(d.Top + row);
        if (empty(v) || y < v.y || y >= v.y + v.height) return true;
        std::uint8_t* out = canvas.row(v, y);
        for (std::uint32_t x = 0; x < v.width; ++x, out += 4) {
            if (line[x] != transparent) std::memcpy(out, rgba[line[x]].data(), 4);
        }
        return true;
    });
}

}  // namespace

std::optional<Outline> outline(std::span<const std::uint8_t> bytes) {
    Memory memory{bytes};
    const GifPtr f = open(memory);
    if (!f) return std::nullopt;
    Outline o;
    o.width = static_cast<std::uint32_t>(f->SWidth);
    o.height = static_cast<std::uint32_t>(f->SHeight);
    o.frames = walk(f.get(), std::numeric_limits<std::size_t>::max(), [&](const Control&) {
        if (!skip_pixels(f.get())) return false;
        const GifImageDesc& d = f->Image;
        o.pixels += static_cast<std::uint64_t>(d.Width) * static_cast<std::uint64_t>(d.Height);
        o.drawn = unite(o.drawn, visible(d, o.width, o.height));
        return true;
    });
    if (o.frames == 0) return std::nullopt;
    return o;
}

bool play(std::span<const std::uint8_t> bytes, const Outline& outline, const FrameSink& sink) {
    Memory memory{bytes};
    const GifPtr f = open(memory);
    if (!f) return false;
    Canvas canvas(outline.drawn);
    std::vector<std::uint8_t> saved;  // what lies under an image that puts it back afterwards
    std::vector<GifPixelType> line;
    const std::size_t played = walk(f.get(), outline.frames, [&](const Control& c) {
        const ColorMapObject* colours = f->Image.ColorMap != nullptr ? f->Image.ColorMap : f->SColorMap;
        if (colours == nullptr) return false;
        const Rect v = visible(f->Image, outline.width, outline.height);
        if (c.disposal == DISPOSE_PREVIOUS) canvas.save(v, saved);
        if (!draw(f.get(), *colours, c.transparent, v, canvas, line) || !sink(canvas.picture(), c.delay_ms)) {
            return false;
        }
        if (c.disposal == DISPOSE_BACKGROUND) canvas.clear(v);
        if (c.disposal == DISPOSE_PREVIOUS) canvas.restore(v, saved);
        return true;
    });
    return played == outline.frames;
}

}  // namespace kavro_media::detail::gif
