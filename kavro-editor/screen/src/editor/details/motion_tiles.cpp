/*
 * Decides which animation tiles the page shows and draws their pictures pixel by pixel. tiles()
 * narrows a side's list by category, then search, then chip. For a picture, draw_tile() asks
 * preview_pose() for the pose at one frame, and posed() paints a square crop of the clip's
 * thumbnail, or the built-in landscape, in that pose. make_shelf() hands draw_tile() to the shelf
 * the page asks for tiles by tile_key(), so whatever changes a drawing has to be in both the
 * TileItem and the key.
 */
#include "kavro_editor/editor/details/motion_tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "kavro_core/anim_recipe.h"

namespace kavro_editor::editor::motion_tiles {
namespace {

namespace anim = kavro_core::animation;

// The first entry must stay first: categories() always offers it, and its empty key is what
// tiles() reads as no category filter.
constexpr std::array<Category, 10> CATEGORIES{{{"", "Every kind"},
                                               {"basic", "Basic"},
                                               {"slide", "Slide"},
                                               {"zoom", "Zoom"},
                                               {"rotate", "Rotate"},
                                               {"3d", "3D"},
                                               {"mask", "Mask"},
                                               {"vibration", "Vibration"},
                                               {"blur", "Blur"},
                                               {"camera", "Camera"}}};

// Slides are labelled by an edge, which depends on the side: slide-up reads "To top" on Out and
// "From top" on the others.
struct SlideLabel {
    std::string_view id;
    std::string_view out;
    std::string_view other;
};
constexpr std::array<SlideLabel, 4> SLIDES{{{"slide-up", "To top", "From top"},
                                            {"slide-down", "To bottom", "From bottom"},
                                            {"slide-left", "To left", "From left"},
                                            {"slide-right", "To right", "From right"}}};

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for most negative values,
    // which bytes of non-ASCII text become where char is signed.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : lower(text)) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has no promised content, so it is cleared before the next word.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

bool contains(const std::vector<std::string>* list, std::string_view id) {
    // A null list counts as empty.
    return list != nullptr && std::find(list->begin(), list->end(), id) != list->end();
}

// Bilinear sample of a picture at (u, v) in 0–1, edges clamped; straight-alpha RGBA.
std::array<float, 4> sample(const Picture& p, double u, double v) {
    // Pixel centres lie at half steps, hence the 0.5: with width 4, u = 0.5 gives x = 1.5, an even
    // mix of columns 1 and 2. A zero width or height would wrap in the unsigned subtraction, so
    // posed() turns such pictures away first.
    const double x = std::clamp(u * p.width - 0.5, 0.0, static_cast<double>(p.width - 1));
    const double y = std::clamp(v * p.height - 0.5, 0.0, static_cast<double>(p.height - 1));
    const auto x0 = static_cast<std::uint32_t>(x), y0 = static_cast<std::uint32_t>(y);
    const std::uint32_t x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    const double fx = x - x0, fy = y - y0;
    std::array<float, 4> out{};
    for (std::size_t c = 0; c < 4; ++c) {
        auto at = [&](std::uint32_t px, std::uint32_t py) {
            return static_cast<double>(p.rgba[(std::size_t{py} * p.width + px) * 4 + c]);
        };
        const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
        const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
        out[c] = static_cast<float>(top * (1 - fy) + bottom * fy);
    }
    return out;
}

// Whether box point (x, y) of a `w`-wide box lies in the revealed region.
bool revealed(const std::optional<std::pair<anim::RevealFrom, double>>& reveal, double w, double x, double y) {
    // No reveal, or a complete one, shows everything. The box is square, so `w` serves as its
    // height too. HCentre opens from the middle: with w = 100 and p = 0.5 it shows x from 25 to
    // 75.
    if (!reveal) return true;
    const double p = std::clamp(reveal->second, 0.0, 1.0);
    if (p >= 1) return true;
    switch (reveal->first) {
        case anim::RevealFrom::Left:
            return x <= w * p;
        case anim::RevealFrom::Right:
            return x >= w * (1 - p);
        case anim::RevealFrom::Top:
            return y <= w * p;
        case anim::RevealFrom::Bottom:
            return y >= w * (1 - p);
        case anim::RevealFrom::HCentre:
            return x >= w * (1 - p) / 2 && x <= w * (1 + p) / 2;
        case anim::RevealFrom::VCentre:
            return y >= w * (1 - p) / 2 && y <= w * (1 + p) / 2;
        case anim::RevealFrom::Circle: {
            // As p nears 1 the radius nears half the diagonal, so the circle grows right into the
            // corners.
            const double r = w * p * std::numbers::sqrt2 / 2;
            return std::hypot(x - w / 2, y - w / 2) <= r;
        }
    }
    return true;
}

// The sample landscape, made once.
Picture make_sample() {
    constexpr std::uint32_t N = 144;
    Picture p{N, N, std::vector<std::uint8_t>(std::size_t{N} * N * 4)};
    // The hills' outline: two quadratic curves sampled at t = k / 40.
    std::vector<std::pair<double, double>> hills;
    auto curve = [&](std::array<double, 6> c, int first) {
        for (int k = first; k <= 40; ++k) {
            const double t = k / 40.0, a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, d = t * t;
            hills.emplace_back(a * c[0] + b * c[2] + d * c[4], a * c[1] + b * c[3] + d * c[5]);
        }
    };
    curve({0, 1.0, 0.3, 0.5, 0.62, 0.8}, 0);
    // Starts at k = 1 because the first curve already ended on (0.62, 0.8); repeating that point
    // would add a zero-width segment.
    curve({0.62, 0.8, 0.85, 0.62, 1.0, 0.72}, 1);
    auto hill_at = [&](double u) {
        // The last segment is the fallback when none spans u.
        std::size_t k = hills.size() - 2;
        for (std::size_t i = 0; i + 1 < hills.size(); ++i) {
            if (hills[i].first <= u && u <= hills[i + 1].first) {
                k = i;
                break;
            }
        }
        const auto [x0, y0] = hills[k];
        const auto [x1, y1] = hills[k + 1];
        return x1 == x0 ? y0 : y0 + (y1 - y0) * (u - x0) / (x1 - x0);
    };
    for (std::uint32_t j = 0; j < N; ++j) {
        for (std::uint32_t i = 0; i < N; ++i) {
            const double u = (i + 0.5) / N, v = (j + 0.5) / N;
            std::array<double, 3> c{};
            if (v < 0.6) {
                const double a = v / 0.6;
                // Both gradients give (249, 115, 22) at v = 0.6, so the two bands meet without a
                // seam.
                c = {29 + 220 * a, 78 + 37 * a, 216 - 194 * a};
            } else {
                const double g = (v - 0.6) / 0.4;
                c = {std::min(249 + 4 * g, 255.0), 115 + 115 * g, 22 + 116 * g};
            }
            if (std::hypot(u - 0.66, v - 0.45) < 0.125) c = {254, 243, 199};
            // v grows downwards, so a v beyond the outline is inside the hills.
            if (v > hill_at(u)) c = {20, 83, 45};
            std::uint8_t* px = &p.rgba[(std::size_t{j} * N + i) * 4];
            for (std::size_t k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(std::min(c[k], 255.0));
            px[3] = 255;
        }
    }
    return p;
}

}  // namespace

// Keeps the table's order and drops kinds that no animation on this side has. The page clears a
// chosen category missing from this result, so switching sides does not leave an unseen filter on.
std::vector<Category> categories(AnimSide side) {
    const auto entries = anim::side_list(side);
    std::vector<Category> out{CATEGORIES[0]};
    for (std::size_t i = 1; i < CATEGORIES.size(); ++i) {
        const bool used = std::any_of(entries.begin(), entries.end(), [&](const AnimEntry* e) {
            return anim::category_of(e->id) == CATEGORIES[i].key;
        });
        if (used) out.push_back(CATEGORIES[i]);
    }
    return out;
}

std::string tile_label(const AnimEntry& entry, AnimSide side) {
    for (const SlideLabel& s : SLIDES) {
        if (s.id == entry.id) return std::string(side == AnimSide::Out ? s.out : s.other);
    }
    return std::string(entry.name);
}

Tiles tiles(AnimSide side, const Filter& filter) {
    std::vector<const AnimEntry*> list = anim::side_list(side);
    if (!filter.category.empty()) {
        std::erase_if(list, [&](const AnimEntry* e) { return anim::category_of(e->id) != filter.category; });
    }
    const auto words = words_of(filter.search);
    if (!words.empty()) {
        // Every word must occur in the label or the name, in any order and also as part of a
        // longer word: "top fr" finds "From top".
        std::erase_if(list, [&](const AnimEntry* e) {
            const std::string text = lower(tile_label(*e, side) + " " + std::string(e->name));
            return !std::all_of(words.begin(), words.end(),
                                [&](const std::string& w) { return text.find(w) != std::string::npos; });
        });
    }
    Tiles out;
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const AnimEntry* e : list) ids.emplace_back(e->id);
    // The positions index `list` as filtered above, so it is moved away only in the branch without
    // an order. That branch alone offers the None tile; a chip whose order is empty gives no tiles
    // at all.
    if (const auto order = chip_order(filter.chip, ids, filter.favourites, filter.recent)) {
        for (const std::size_t k : *order) out.entries.push_back(list[k]);
    } else {
        out.none = true;
        out.entries = std::move(list);
    }
    return out;
}

// Returns positions in `keys`. No value means the chip sets no order, which is not the same as an
// empty order. With keys a, b, c and recent c, a, CHIP_RECENT gives 2, 0, while CHIP_USED gives 0,
// 2 because it keeps the order of `keys`. Listed ids that are not in `keys`, such as those a
// filter removed, are dropped.
std::optional<std::vector<std::size_t>> chip_order(std::size_t chip, std::span<const std::string> keys,
                                                   const std::vector<std::string>* favourites,
                                                   const std::vector<std::string>* recent) {
    std::vector<std::size_t> out;
    auto in_order_of = [&](const std::vector<std::string>* listed) {
        if (listed == nullptr) return;
        for (const std::string& key : *listed) {
            const auto it = std::find(keys.begin(), keys.end(), key);
            if (it != keys.end()) out.push_back(static_cast<std::size_t>(it - keys.begin()));
        }
    };
    switch (chip) {
        case CHIP_FAVOURITES:
            in_order_of(favourites);
            break;
        case CHIP_RECENT:
            in_order_of(recent);
            break;
        case CHIP_USED:
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (contains(recent, keys[k])) out.push_back(k);
            }
            break;
        case CHIP_NEW:
        case CHIP_POPULAR:
            break;
        default:
            return std::nullopt;
    }
    return out;
}

std::string_view empty_line(std::size_t chip, bool searching) {
    // A search takes precedence, since the words typed may be what emptied the grid and the chip's
    // hint would then mislead.
    if (searching || chip == CHIP_ALL) return "No animation matches";
    switch (chip) {
        case CHIP_NEW:
            return "Nothing new in the last 7 days.";
        case CHIP_POPULAR:
            return "No one has used these yet.";
        case CHIP_USED:
            return "You haven’t used any of these yet.";
        case CHIP_FAVOURITES:
            return "Star a tile (☆) to keep it here.";
        default:
            return "What you use shows here.";
    }
}

// Takes off the 28 that tile_grid() adds to its width, then fits columns of 72 or more with gaps
// of 8. A width of 300 leaves 272: floor(280 / 80) = 3 columns, each (272 - 16) / 3 = 85.3 wide.
// The minimum of two columns lets tiles shrink below 72 in a narrow panel.
std::pair<std::size_t, float> grid(float width) {
    const float inner = width - 28;
    const auto columns = static_cast<std::size_t>(std::max(std::floor((inner + 8) / 80), 2.0f));
    const float side = (inner - static_cast<float>(columns - 1) * 8) / static_cast<float>(columns);
    return {columns, side};
}

// Loops every 75 frames and holds the last preview frame until the loop restarts: with 60 preview
// frames, counts 60 to 74 all show frame 59 and count 75 shows frame 0.
std::int64_t hover_frame(double seconds) {
    const auto frame = static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0) * PREVIEW_FPS));
    return std::min<std::int64_t>(frame % 75, PREVIEW_FRAMES - 1);
}

// These number the same preview that hover_frame() runs through, so a still and the hovered frame
// of that number share one key.
std::int64_t still_frame(AnimSide side) {
    switch (side) {
        case AnimSide::In:
            return 12;
        case AnimSide::Out:
            return 48;
        default:
            return 20;
    }
}

// A recipe entry can be found with no recipe behind it. That does not count as kept, and the page
// then downloads the animation before using it.
bool kept(std::string_view id) {
    if (anim::builtin_entry(id) != nullptr) return true;
    const auto recipe = kavro_core::anim_recipe::recipe_entry(id);
    return recipe && recipe->recipe != nullptr;
}

// Puts the animation alone on a clip of PREVIEW_FRAMES, so no other part affects the pose. Loop
// animations go in the combo part, just as Combo ones do.
std::optional<ClipPose> preview_pose(AnimSide side, std::string_view id, std::int64_t frame) {
    anim::ClipAnimation clip;
    switch (side) {
        case AnimSide::In:
            clip.in = anim::AnimPart{std::string(id), 1.2};
            break;
        case AnimSide::Out:
            clip.out = anim::AnimPart{std::string(id), 1.2};
            break;
        default:
            clip.combo = anim::AnimPart{std::string(id), 2.0};
    }
    return anim::animation_pose(clip, 0, PREVIEW_FRAMES, anim::PoseBox{}, kept, static_cast<double>(frame),
                                PREVIEW_FPS);
}

// Built on the first call and then shared. The language runs this initialisation once even when
// several threads call together.
const Picture& sample_picture() {
    static const Picture sample = make_sample();
    return sample;
}

Picture centred_square(const kavro_media::picture::Picture& picture) {
    // Zero sizes and buffers too short for their size give a 0 × 0 picture, which draw_tile()
    // answers with the landscape. Widening to size_t before multiplying keeps a large size from
    // wrapping in 32 bits.
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgba.size() < std::size_t{picture.width} * picture.height * 4) {
        return {};
    }
    const std::uint32_t n = std::min(picture.width, picture.height);
    // 1920 × 1080 gives n = 1080, x0 = 420 and y0 = 0. An odd leftover pixel is cut from the right
    // or bottom.
    const std::uint32_t x0 = (picture.width - n) / 2, y0 = (picture.height - n) / 2;
    Picture out{n, n, std::vector<std::uint8_t>(std::size_t{n} * n * 4)};
    for (std::uint32_t y = 0; y < n; ++y) {
        const auto* from = &picture.rgba[(std::size_t{y0 + y} * picture.width + x0) * 4];
        std::copy(from, from + std::size_t{n} * 4, &out.rgba[std::size_t{y} * n * 4]);
    }
    return out;
}

// Walks the drawn pixels rather than the source ones, so an enlarged or turned picture gets no
// holes. Points that land outside the picture keep the zero fill and stay transparent. A missing
// pose is drawn as a default ClipPose.
Picture posed(const Picture& square, const std::optional<ClipPose>& pose, std::uint32_t side) {
    Picture out{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0)};
    if (square.width == 0 || square.height == 0) return out;
    const ClipPose p = pose.value_or(ClipPose{});
    const double w = side, half = w / 2;
    const double angle = p.rotate * std::numbers::pi / 180;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double sx = p.scale * p.sx, sy = p.scale * p.sy;
    const double alpha = std::clamp(p.alpha, 0.0, 1.0);
    // Keeps the divisions by sx and sy below away from zero. Negative scales pass, and mirror the
    // picture.
    if (std::abs(sx) < 1e-9 || std::abs(sy) < 1e-9 || alpha <= 0) return out;
    for (std::uint32_t j = 0; j < side; ++j) {
        for (std::uint32_t i = 0; i < side; ++i) {
            // Back from the drawn point to the picture point it shows: undo the move, the turn, then the scale.
            const double qx = i + 0.5 - half - w * p.dx, qy = j + 0.5 - half - w * p.dy;
            const double rx = qx * cs + qy * sn, ry = -qx * sn + qy * cs;
            // With side 100, scale 2 and no move or turn, column 99 has qx = 49.5 and px = 74.75,
            // so the right edge shows the picture about three quarters across.
            const double px = rx / sx + half, py = ry / sy + half;
            // The reveal is tested in picture coordinates, so its edge moves, turns and scales
            // with the picture.
            if (px < 0 || py < 0 || px > w || py > w || !revealed(p.reveal, w, px, py)) continue;
            const auto c = sample(square, px / w, py / w);
            std::uint8_t* o = &out.rgba[(std::size_t{j} * side + i) * 4];
            for (std::size_t k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::clamp(c[k], 0.0f, 255.0f));
            // Only the alpha byte carries the fade; colour stays unmultiplied, as in the source.
            o[3] = static_cast<std::uint8_t>(std::clamp(std::round(c[3] * alpha), 0.0, 255.0));
        }
    }
    return out;
}

// The still of slide-up on In, with no thumbnail, is "0/slide-up/12/sample". The page passes an
// empty `picture` until the thumbnail's pixels are in memory, so their arrival changes the key and
// a new tile is drawn. std::hash promises equal results only within one run, so these keys should
// not be compared across runs.
std::string tile_key(AnimSide side, std::string_view id, std::int64_t frame, std::string_view picture) {
    const std::string shown =
        picture.empty() ? std::string("sample") : fmt::format("{:016x}", std::hash<std::string_view>{}(picture));
    return fmt::format("{}/{}/{}/{}", static_cast<int>(side), id, frame, shown);
}

Picture draw_tile(const TileItem& item) {
    const auto pose = preview_pose(item.side, item.id, item.frame);
    // A thumbnail that yields no square falls through to the landscape, so a tile is drawn either
    // way.
    if (item.thumb) {
        if (const Picture square = centred_square(*item.thumb); square.width > 0) return posed(square, pose);
    }
    return posed(sample_picture(), pose);
}

std::shared_ptr<Shelf> make_shelf() {
    // The inner function ignores the key and draws from the item alone. It captures nothing, and
    // the item owns its id and shares its thumbnail, so drawing does not rely on anything from the
    // frame that asked.
    return std::make_shared<Shelf>(
        [] {
            return std::optional<Shelf::Draw>([](std::string_view, const TileItem& item) { return draw_tile(item); });
        },
        "anim-", tile_shelf::Pace{8, 12});
}

}  // namespace kavro_editor::editor::motion_tiles
