// Rendering a frame plan: the frame targets, the picture cache by source key, the order of the passes and the
// read-back.

#include <cmath>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "kavro_render/screen.h"

namespace kavro_render::gpu {
namespace {

using Clock = std::chrono::steady_clock;

// Sources not in any of this many consecutive plans lose their textures.
constexpr std::uint64_t KEEP_RENDERS = 30;

// A layer drawn without a pose or samples: the only use whose drawn size the plan states.
bool plain(const plan::Layer& layer) { return !layer.pose && !layer.samples; }

// The keys whose pictures need mip levels, before their sizes are known: a key used other than by plain layers
// (ground, pose, samples, top layer) has an unknown drawn size. A transition side's layer is drawn into a side target
// of the frame's size just as a frame layer is, so a plain one states its size too; a library program that reads a
// full-frame side straight from its upload then reads the same single level a side target has. `drawn` gets the
// smallest width and height at which a plain layer draws each key, and `varied` the keys a plain layer draws through a
// corner pin or a stabilising transform, whose drawn size varies over the picture: when they have levels, they
// have them all.
std::set<std::string> keys_needing_mips(const plan::FramePlan& plan, const std::vector<std::string>& keys,
                                        std::map<std::string, std::array<double, 2>>& drawn,
                                        std::set<std::string>& varied,
                                        std::map<std::string, std::array<double, 2>>& live_shrink) {
    std::map<std::string, std::size_t> plain_count, total_count;
    std::vector<const plan::Layer*> layers;
    for (const auto& layer : plan.layers) layers.push_back(&layer);
    if (plan.transition) {
        for (const plan::Side* side : {&plan.transition->from, &plan.transition->to})
            if (side->layer) layers.push_back(&*side->layer);
    }
    for (const auto* each : layers) {
        const auto& layer = *each;
        if (!plain(layer)) continue;
        if (const auto* live = std::get_if<plan::LiveSource>(&layer.source.v)) {
            // A live picture laid scaled (`live_scale`) is drawn at its own size times that scale.
            if (const auto scale = live_scale(*live, layer, plan.width, plan.height)) {
                const auto key = layer.source.key();
                const std::array shrink{std::abs((*scale)[0]), std::abs((*scale)[1])};
                auto [it, fresh] = live_shrink.try_emplace(key, shrink);
                if (!fresh) it->second = {std::min(it->second[0], shrink[0]), std::min(it->second[1], shrink[1])};
                ++plain_count[key];
                continue;
            }
        }
        const auto key = layer.source.key();
        const std::array size{layer.picture.w * std::abs(layer.scale.first),
                              layer.picture.h * std::abs(layer.scale.second)};
        auto [it, fresh] = drawn.try_emplace(key, size);
        if (!fresh) it->second = {std::min(it->second[0], size[0]), std::min(it->second[1], size[1])};
        if ((layer.style && layer.style->pin) || layer.inner) varied.insert(key);
        ++plain_count[key];
    }
    for (const auto& key : keys) ++total_count[key];
    std::set<std::string> out;
    for (const auto& [key, n] : total_count) {
        if (n > plain_count[key]) out.insert(key);
    }
    return out;
}

// The mip levels a picture of tw × th texels needs where plain layers draw it no smaller than `drawn`: those the
// sampler reads at the level of detail of that shrink, log2 of the larger of its two ratios, and one more, so that
// each pixel comes out as from the whole chain; the whole chain when that is as long.
std::uint32_t levels_read(std::uint32_t tw, std::uint32_t th, const std::array<double, 2>& drawn) {
    const std::uint32_t all = full_chain(tw, th);
    if (!(drawn[0] > 0) || !(drawn[1] > 0)) return all;
    const double detail = std::log2(std::max(tw / drawn[0], th / drawn[1]));
    if (!std::isfinite(detail)) return all;
    return static_cast<std::uint32_t>(std::clamp(std::ceil(std::max(detail, 0.0)) + 2, 1.0, double(all)));
}

Colour ground_colour(const plan::Ground& ground) {
    if (std::holds_alternative<plan::GroundClear>(ground)) return {0, 0, 0, 0};
    if (const auto* c = std::get_if<plan::GroundColor>(&ground)) return {c->r / 255.0, c->g / 255.0, c->b / 255.0, 1};
    return {0, 0, 0, 1};
}

Timings minus(const Timings& a, const Timings& b) {
    return {a.upload_secs - b.upload_secs, a.gpu_secs - b.gpu_secs, a.copy_secs - b.copy_secs};
}

// The cache clock: marks the plan's sources as used now, then drops the textures of sources unused for
// KEEP_RENDERS renders and forgets those sources.
void mark_and_evict(Renderer::Parts& p, const std::vector<std::string>& keys) {
    const std::uint64_t now = ++p.renders;
    for (const auto& key : keys) p.last_used[key] = now;
    std::erase_if(p.textures, [&](const auto& entry) {
        auto it = p.last_used.find(entry.first);
        return it == p.last_used.end() || now - it->second >= KEEP_RENDERS;
    });
    std::erase_if(p.last_used, [&](const auto& entry) { return now - entry.second >= KEEP_RENDERS; });
}

// Asks the provider for each distinct source and uploads the pictures whose key or size changed.
FramePictures upload_plan(Renderer& r, Encoder& encoder, const plan::FramePlan& plan,
                          const std::vector<const plan::Source*>& sources, const std::vector<std::string>& keys,
                          const PictureProvider& provider) {
    auto& p = r.parts();
    const auto t0 = Clock::now();
    double provider_secs = 0;
    std::map<std::string, std::array<double, 2>> drawn;
    std::set<std::string> varied;
    std::map<std::string, std::array<double, 2>> live_shrink;
    const auto needs_mips = keys_needing_mips(plan, keys, drawn, varied, live_shrink);
    const std::uint32_t limit = p.g.properties.limits.maxImageDimension2D;
    FramePictures pictures;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& key = keys[i];
        if (pictures.sizes.contains(key)) continue;
        const auto asked = Clock::now();
        std::optional<Picture> picture;
        try {
            if (provider) picture = provider(*sources[i]);
        } catch (const std::exception& ex) {
            report_gpu_error(fmt::format("the picture of {} could not be made: {}", key, ex.what()));
        }
        provider_secs += secs_since(asked);
        if (!picture) continue;
        const auto d = drawn.find(key);
        const bool every = needs_mips.contains(key);
        const auto live = live_shrink.find(key);
        const bool live_shrunk =
            live != live_shrink.end() && std::min(live->second[0], live->second[1]) < LEAST_UNMIPPED;
        const bool mips =
            live_shrunk ||
            (!picture->origin && (every || (d != drawn.end() && d->second[0] < LEAST_UNMIPPED * picture->width)));
        const auto [tw, th] = texture_size(picture->width, picture->height, limit);
        // A picture only shrunk by plain layers gets the levels its sampling reads, kept while it is shown no
        // smaller; drawn smaller than its kept levels serve, it is made again with more.
        std::uint32_t levels = 1;
        if (live_shrunk) {
            levels = levels_read(tw, th, {live->second[0] * tw, live->second[1] * th});
        } else if (mips) {
            levels =
                every || d == drawn.end() || varied.contains(key) ? full_chain(tw, th) : levels_read(tw, th, d->second);
        }
        auto kept = p.textures.find(key);
        const bool same = kept != p.textures.end() && kept->second.key == picture->key && kept->second.width() == tw &&
                          kept->second.height() == th && kept->second.levels() >= levels;
        if (!same) {
            Tex tex = r.upload(encoder, *picture, levels, kept != p.textures.end() ? &kept->second : nullptr);
            p.textures.insert_or_assign(key, std::move(tex));
        }
        pictures.sizes[key] = {picture->width, picture->height};
        if (picture->origin) pictures.origins[key] = *picture->origin;
    }
    p.timings.upload_secs += std::max(secs_since(t0) - provider_secs, 0.0);
    return pictures;
}

// The two sides of a transition drawn into their targets, then mixed into the frame.
// The steps that mix the two sides: the classic transition's, a dissolve for a library program that cannot be
// drawn, or a cut at the middle.
transition::ClassicDraw classic_steps_of(const plan::TransitionPlan& tr, std::uint32_t w, std::uint32_t h) {
    transition::ClassicDraw steps;
    if (std::holds_alternative<plan::MixLab>(tr.mix)) {
        // A library program that cannot be drawn shows as a dissolve.
        steps = transition::classic_draw("dissolve", tr.progress, w, h);
    } else if (std::holds_alternative<plan::MixClassic>(tr.mix)) {
        steps = transition::classic_draw(tr.kind, tr.progress, w, h);
    } else {
        transition::ClassicStep only;
        only.side = tr.progress >= 0.5 ? 1 : 0;
        steps.steps = {only};
    }
    return steps;
}

// The steps drawn into the frame over their background from sides a and b, a blurred step through t1 and t2.
void draw_classic_steps(Renderer& r, Encoder& e, const Target& frame, const transition::ClassicDraw& steps,
                        const std::array<Target, 4>& sides, std::uint32_t w, std::uint32_t h) {
    const auto& [a, b, t1, t2] = sides;
    const auto& bg = steps.background;
    r.clear_pass(e, frame, {bg[0], bg[1], bg[2], 1});
    for (const auto& step : steps.steps) {
        const Target& side = step.side == 0 ? a : b;
        if (step.blur > 0) {
            const Target* source = &side;
            if (!step.identity()) {
                transition::ClassicStep placement = step;
                placement.opacity = 1;
                placement.blur = 0;
                placement.clip = transition::ClipNone{};
                r.put(e, t1, side.tex(), placement, false, w, h, Colour{0, 0, 0, 0});
                source = &t1;
            }
            r.blur_pass(e, *source, t2, {1, 0}, step.blur);
            r.blur_pass(e, t2, t1, {0, 1}, step.blur);
            r.put(e, frame, t1.tex(), step, true, w, h);
        } else {
            r.put(e, frame, side.tex(), step, step.identity(), w, h);
        }
    }
}

void draw_transition(Renderer& r, Encoder& e, const Target& frame, const Target& under, const plan::TransitionPlan& tr,
                     const FramePictures& pictures, std::uint32_t w, std::uint32_t h, std::int64_t frame_number) {
    auto& p = r.parts();
    if (!p.sides || p.sides->front().width != w || p.sides->front().height != h) {
        p.sides = std::array{r.target(e, w, h), r.target(e, w, h), r.target(e, w, h), r.target(e, w, h)};
    }
    const auto& [a, b, t1, t2] = *p.sides;
    auto paint_side = [&](const Target& target, const plan::Side& side) {
        r.clear_pass(e, target, {0, 0, 0, 0});
        if (side.ground) r.paint_ground(e, target, *side.ground, pictures, w, h, true);
        if (side.layer) r.paint_layer(e, target, &under, *side.layer, pictures, w, h, frame_number);
    };
    // A side that is one plain opaque picture over the whole frame is that picture: a library program reads it as
    // uploaded, sparing the clear and the draw that would copy it into a side target.
    auto own_texture = [&](const plan::Side& side) -> std::optional<Tex> {
        if (!side.layer || !plan::plain_full_frame(*side.layer, w, h)) return std::nullopt;
        const Tex* tex = r.texture_of(side.layer->source.key());
        if (tex == nullptr || !tex->opaque || tex->width() != w || tex->height() != h) return std::nullopt;
        return *tex;
    };

    if (const auto* lab = std::get_if<plan::MixLab>(&tr.mix); lab != nullptr && lab->imp) {
        const auto from = own_texture(tr.from), to = own_texture(tr.to);
        if (!from) paint_side(a, tr.from);
        if (!to) paint_side(b, tr.to);
        if (r.lab(e, frame, from ? *from : a.tex(), to ? *to : b.tex(), *lab->imp, lab->uniforms, tr.progress, w, h,
                  false))
            return;
        if (from) paint_side(a, tr.from);
        if (to) paint_side(b, tr.to);
    } else {
        paint_side(a, tr.from);
        paint_side(b, tr.to);
    }
    draw_classic_steps(r, e, frame, classic_steps_of(tr, w, h), *p.sides, w, h);
}

// Top layers (captions) are pictures laid out in frame space: drawn at their origin, unscaled.
void draw_top(Renderer& r, Encoder& e, const Target& frame, const Target& under, const plan::FramePlan& plan,
              const FramePictures& pictures, std::uint32_t w, std::uint32_t h) {
    for (const auto& layer : plan.top) {
        const auto key = layer.source.key();
        const Tex* tex = r.texture_of(key);
        const auto origin = pictures.origins.find(key);
        const auto size = pictures.sizes.find(key);
        if (!tex || origin == pictures.origins.end() || size == pictures.sizes.end()) continue;
        auto d = LayerDraw::frame_filling(
            w, h,
            {double(origin->second[0]), double(origin->second[1]), double(size->second[0]), double(size->second[1])});
        d.opacity = layer.opacity;
        d.blend = layer.blend;
        r.draw(e, frame, &under, *tex, d, w, h);
    }
}

// A picture drawn on the CPU already placed in the frame, which the renderer only lays over what is below.
bool placed_picture(const plan::Layer& layer) {
    return std::holds_alternative<plan::LiveSource>(layer.source.v) && !layer.samples;
}

// Everything the drawing of the ground and of the first `lead` layers depends on: the pictures by their uploaded
// content, where they are laid and how.
std::string ground_key(Renderer& r, const plan::FramePlan& plan, std::size_t lead, const FramePictures& pictures,
                       std::uint32_t w, std::uint32_t h) {
    std::string key = fmt::format("{}x{}", w, h);
    const auto picture = [&](const plan::Source& source) {
        const auto k = source.key();
        const Tex* tex = r.texture_of(k);
        const auto size = pictures.sizes.find(k);
        const auto origin = pictures.origins.find(k);
        key += fmt::format("|{}#{}", k, tex ? tex->key : 0);
        if (size != pictures.sizes.end()) key += fmt::format("@{}x{}", size->second[0], size->second[1]);
        if (origin != pictures.origins.end()) key += fmt::format("+{},{}", origin->second[0], origin->second[1]);
    };
    std::visit(
        [&](const auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, plan::GroundColor>) {
                key += fmt::format("|colour {},{},{}", g.r, g.g, g.b);
            } else if constexpr (std::is_same_v<G, plan::GroundImage>) {
                key += fmt::format("|image {},{}", g.size.first, g.size.second);
                picture(g.source);
            } else if constexpr (std::is_same_v<G, plan::GroundBlur>) {
                key += fmt::format("|blur {} {},{}", int(g.level), g.size.first, g.size.second);
                picture(g.source);
            } else if constexpr (std::is_same_v<G, plan::GroundBlack>) {
                key += "|black";
            } else {
                key += "|clear";
            }
        },
        plan.ground);
    for (std::size_t i = 0; i < lead; ++i) {
        const auto& layer = plan.layers[i];
        const auto& at = layer.picture;
        key += fmt::format("|layer {} {} at {},{},{},{}", layer.opacity, static_cast<int>(layer.blend), at.x, at.y,
                           at.w, at.h);
        picture(layer.source);
    }
    return key;
}

// Clears the frame and paints its ground, then the placed pictures that lead its layers; gives how many layers it
// painted. A ground that stays the same from frame to frame (a device frame on its backdrop while nothing moves
// it) is drawn once into a kept target and copied into each frame; one seen only once is painted as it is, so a
// ground that changes every frame costs nothing more.
std::size_t paint_frame_ground(Renderer& r, Encoder& e, const Target& frame, const Target& under,
                               const plan::FramePlan& plan, const FramePictures& pictures, std::uint32_t w,
                               std::uint32_t h) {
    auto& p = r.parts();
    // A clip zoomed in past every edge of the frame, all of its pixels opaque, hides the ground: it is not drawn
    // (or copied from the kept one) only to be covered.
    if (plan.main_looks.empty() && !plan.layers.empty()) {
        const auto& first = plan.layers.front();
        const Tex* tex = r.texture_of(first.source.key());
        if (std::holds_alternative<plan::ClipSource>(first.source.v) && tex != nullptr && tex->opaque &&
            pictures.sizes.contains(first.source.key()) && screen::covers_frame(first, w, h)) {
            r.clear_pass(e, frame, {0, 0, 0, 1});
            return 0;
        }
    }
    // The main-track looks act on what lies under the first layer; a plan with them is drawn in its order.
    std::size_t lead = 0;
    if (plan.main_looks.empty()) {
        while (lead < plan.layers.size() && placed_picture(plan.layers[lead])) ++lead;
    }
    const auto paint = [&](const Target& target) {
        r.clear_pass(e, target, ground_colour(plan.ground));
        r.paint_ground(e, target, plan.ground, pictures, w, h, false);
        for (std::size_t i = 0; i < lead; ++i)
            r.paint_layer(e, target, &under, plan.layers[i], pictures, w, h, plan.frame);
    };
    const bool worth = lead > 0 || std::holds_alternative<plan::GroundImage>(plan.ground);
    if (!worth) {
        p.ground_seen.clear();
        paint(frame);
        return lead;
    }
    auto key = ground_key(r, plan, lead, pictures, w, h);
    const bool held =
        p.ground_target && p.ground_target->width == w && p.ground_target->height == h && p.ground_key == key;
    if (!held) {
        if (p.ground_seen != key) {
            p.ground_seen = std::move(key);
            paint(frame);
            return lead;
        }
        if (!p.ground_target || p.ground_target->width != w || p.ground_target->height != h)
            p.ground_target = r.target(e, w, h);
        paint(*p.ground_target);
        p.ground_key = std::move(key);
    }
    r.copy(e, *p.ground_target, frame);
    return lead;
}

// Draws the plan on the renderer's current device. A lost device is thrown on (vk::DeviceLostError); other
// failures are reported and give a frame of zero bytes.
Frame draw_plan(Renderer& r, const plan::FramePlan& plan, const PictureProvider& provider) {
    auto& p = r.parts();
    Frame out;
    out.width = std::max(plan.width, 1u);
    out.height = std::max(plan.height, 1u);
    const std::uint32_t W = out.width, H = out.height;
    try {
        auto encoder = r.begin();
        if (!p.frame_targets || p.frame_targets->first.width != W || p.frame_targets->first.height != H) {
            p.frame_targets = std::pair{r.target(encoder, W, H), r.target(encoder, W, H)};
        }
        const auto [frame, under] = *p.frame_targets;

        const auto sources = plan.sources();
        std::vector<std::string> keys;
        keys.reserve(sources.size());
        for (const auto* s : sources) keys.push_back(s->key());
        mark_and_evict(p, keys);
        const auto pictures = upload_plan(r, encoder, plan, sources, keys, provider);

        // A transition writes every pixel of the frame (its program, or its own clear before the steps): the frame's
        // ground would only be drawn over.
        std::size_t painted = 0;
        if (plan.transition) {
            draw_transition(r, encoder, frame, under, *plan.transition, pictures, W, H, plan.frame);
        } else {
            painted = paint_frame_ground(r, encoder, frame, under, plan, pictures, W, H);
        }

        // The main-track looks act on what lies under the first layer that is not a main-track cut.
        bool main_done = false;
        for (std::size_t i = painted; i < plan.layers.size(); ++i) {
            const auto& layer = plan.layers[i];
            if (!main_done && !std::holds_alternative<plan::WhoCut>(layer.who)) {
                r.frame_passes(encoder, frame, plan.main_looks, W, H, plan.frame);
                main_done = true;
            }
            r.paint_layer(encoder, frame, &under, layer, pictures, W, H, plan.frame);
        }
        if (!main_done) r.frame_passes(encoder, frame, plan.main_looks, W, H, plan.frame);
        r.frame_passes(encoder, frame, plan.all_looks, W, H, plan.frame);
        draw_top(r, encoder, frame, under, plan, pictures, W, H);

        out.rgba = r.finish_read(std::move(encoder), frame);
    } catch (const vk::DeviceLostError&) {
        throw;
    } catch (const std::exception& ex) {
        // Resources the device refuses (out of memory) end the frame; the caller still gets one.
        report_gpu_error(ex.what());
        out.rgba.assign(std::size_t{W} * H * 4, 0);
    }
    return out;
}

}  // namespace

tl::expected<std::unique_ptr<Renderer>, RenderError> Renderer::make(std::shared_ptr<const Gpu> gpu) {
    for (int losses = 0;;) {
        try {
            return std::make_unique<Renderer>(gpu);
        } catch (const vk::DeviceLostError& ex) {
            gpu->impl().lost = true;
            report_gpu_error(ex.what());
            if (++losses >= 2) return tl::make_unexpected(RenderError{std::string(DEVICE_LOST_TWICE)});
            auto next = Gpu::renew(gpu);
            if (!next) return tl::make_unexpected(next.error());
            gpu = std::move(*next);
        } catch (const std::exception& ex) {
            return tl::make_unexpected(RenderError{fmt::format("No GPU device: {}", ex.what())});
        }
    }
}

namespace {

// Runs `draw` on the renderer's device. A lost device is made anew once per call (the renderer's caches and targets
// go with it) and `draw` runs again; a second loss ends the call.
template <class Draw>
auto on_device(std::unique_ptr<Renderer::Parts>& parts, const Draw& draw)
    -> tl::expected<decltype(draw()), RenderError> {
    for (int losses = 0;;) {
        try {
            if (parts->gpu->lost()) {
                auto next = Gpu::renew(parts->gpu);
                if (!next) return tl::make_unexpected(next.error());
                auto fresh = std::make_unique<Renderer::Parts>(std::move(*next));
                fresh->timings = parts->timings;
                fresh->renders = parts->renders;
                fresh->canvas_maker = parts->canvas_maker;
                parts = std::move(fresh);
            }
            return draw();
        } catch (const vk::DeviceLostError& ex) {
            parts->g.lost = true;
            report_gpu_error(ex.what());
            if (++losses >= 2) return tl::make_unexpected(RenderError{std::string(DEVICE_LOST_TWICE)});
        } catch (const std::exception& ex) {
            // The renderer's own pipelines could not be made on the new device.
            return tl::make_unexpected(RenderError{fmt::format("No GPU device: {}", ex.what())});
        }
    }
}

}  // namespace

tl::expected<Frame, RenderError> Renderer::render(const plan::FramePlan& plan, const PictureProvider& provider) {
    const Timings before = parts_->timings;
    return on_device(parts_, [&] {
        Frame out = draw_plan(*this, plan, provider);
        out.spent = minus(parts_->timings, before);
        return out;
    });
}

tl::expected<std::vector<std::uint8_t>, RenderError> Renderer::qm_picture(
    const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
    const std::vector<kavro_qm::effects::ResolvedItem>& items, double time, double duration, double fps) {
    const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
    // Bytes the picture lacks are transparent black; bytes past it are not read.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{w} * h * 4, 0);
    std::copy_n(rgba.begin(), std::min(rgba.size(), bytes->size()), bytes->begin());
    const Picture picture{0, std::move(bytes), w, h, std::nullopt};
    return on_device(parts_, [&] {
        auto encoder = begin();
        // The uploaded picture is only read: it serves as the source the items draw from.
        const Tex uploaded = upload(encoder, picture, 1);
        const Target source{uploaded.texture, uploaded.width(), uploaded.height()};
        const Target out = target(encoder, w, h);
        (void)qm_items(encoder, source, out, items, QmMoment{time, duration, fps, {}}, w, h);
        return unpremultiplied(finish_read(std::move(encoder), out));
    });
}

std::vector<std::uint8_t> unpremultiplied(std::vector<std::uint8_t> rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (std::size_t c = 0; c < 3; ++c)
            rgba[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255U, (rgba[i + c] * 255U + a / 2) / a));
    }
    return rgba;
}

}  // namespace kavro_render::gpu
