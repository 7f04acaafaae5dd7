/*
 * Gives the plan's records their text forms, deep copies, comparisons and lists of sources. Layer
 * and FramePlan own their samples and transition through unique pointers, so copying clones what
 * is pointed to and equality compares contents. The text forms nest: a plan prints its layers, a
 * layer its source, and a live source its draw, whose text is also hashed into its serial. Source
 * lists hold pointers into the plan, so they last only while the plan lives and its layers stay
 * where they are.
 */
#include "kavro_core/hash.h"
#include "kavro_render/live.h"
#include "kavro_render/plan.h"
#include "kavro_render/rects.h"

#include <fmt/format.h>
#include <cmath>
#include <sstream>

namespace kavro_render {

namespace rects {

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << fmt::format("Rect {{ x: {}, y: {}, w: {}, h: {} }}", r.x, r.y, r.w, r.h);
}

}  // namespace rects

namespace live {

// This text feeds serial(), so a field left out would no longer affect the serial, and any change
// of wording changes every serial. Floating-point values print in the shortest form that reads
// back the same, so nearby times stay distinct.
std::string LiveDraw::text_form() const {
    std::string out = fmt::format("LiveDraw {{ id: \"{}\", what: {}(", id, static_cast<int>(what.kind));
    out += what.payload ? what.payload->text_form() : "None";
    out += fmt::format(
        "), rest: ({}, {}), t: {}, duration: {}, place: [{}, {}, {}, {}, {}, {}], box_w: {}, frame: ({}, {}), clip: ",
        rest.first, rest.second, t, duration, place[0], place[1], place[2], place[3], place[4], place[5], box_w,
        frame.first, frame.second);
    if (clip) {
        out += "Some([";
        for (std::size_t i = 0; i < 4; ++i)
            out += fmt::format("{}({}, {})", i ? ", " : "", (*clip)[i].first, (*clip)[i].second);
        out += "])";
    } else {
        out += "None";
    }
    out += " }";
    return out;
}

// Hashed afresh on each call. Since t and the place are in the text, the serial follows the moment
// and position of the draw as well as its id.
std::uint64_t LiveDraw::serial() const { return kavro_core::hash::text_key(text_form()); }

std::optional<LivePicture> LiveDraw::picture() const {
    if (!what.payload) return std::nullopt;
    return what.payload->picture(*this);
}

}  // namespace live

namespace plan {

namespace {

// Halves away from zero, printed without decimals.
long long whole(double v) { return std::llround(v); }

// Gives the layer's own source first, then the live sources among its samples; samples of other
// kinds are left out, and samples of samples are not followed.
void add_layer_sources(const Layer& layer, std::vector<const Source*>& out) {
    if (layer.shadow_only) return;  // its picture is never read
    out.push_back(&layer.source);
    if (!layer.samples) return;
    for (const Layer& s : layer.samples->layers) {
        if (std::holds_alternative<LiveSource>(s.source.v)) out.push_back(&s.source);
    }
}

// Black, clear and plain colour grounds have no source and add nothing.
void add_ground_source(const Ground& g, std::vector<const Source*>& out) {
    if (const auto* img = std::get_if<GroundImage>(&g)) out.push_back(&img->source);
    if (const auto* blur = std::get_if<GroundBlur>(&g)) out.push_back(&blur->source);
}

// Joins several lambdas into one visitor. There is no catch-all among those used here, so a new
// alternative in a variant fails to compile until its visits handle it.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string ground_text(const Ground& g) {
    return std::visit(Overloaded{
                          [](const GroundBlack&) { return std::string("Black"); },
                          [](const GroundClear&) { return std::string("Clear"); },
                          [](const GroundColor& c) { return fmt::format("Color({}, {}, {})", c.r, c.g, c.b); },
                          [](const GroundImage& i) {
                              std::ostringstream s;
                              s << "Image { source: " << Source(i.source) << ", size: (" << i.size.first << ", "
                                << i.size.second << ") }";
                              return s.str();
                          },
                          [](const GroundBlur& b) {
                              std::ostringstream s;
                              // The cast prints the level as a number; a byte-sized integer would
                              // stream as a character.
                              s << "Blur { level: " << int(b.level) << ", source: " << b.source << ", size: ("
                                << b.size.first << ", " << b.size.second << ") }";
                              return s.str();
                          },
                      },
                      g);
}

std::string who_text(const Who& w) {
    return std::visit(Overloaded{
                          [](const WhoCut& c) { return fmt::format("Cut({})", c.index); },
                          [](const WhoOverlay& o) { return fmt::format("Overlay(\"{}\")", o.id); },
                          [](const WhoGround&) { return std::string("Ground"); },
                          [](const WhoCaptions&) { return std::string("Captions"); },
                      },
                      w);
}

}  // namespace

// Names what a source reads, not the moment it is read: a clip's or sticker's `at` is left out, so
// different times of one clip share a key. A live source goes by its draw's id alone, or by a bare
// prefix when it has no draw.
std::string Source::key() const {
    return std::visit(Overloaded{
                          [](const PictureSource& p) { return p.path.path.string(); },
                          [](const ClipSource& c) {
                              std::string k = c.path.path.string();
                              // A mix that is set adds its suffix even when it holds default
                              // values. Blend on with denoise 0.5 adds "#mix-1-50-" and then the
                              // cutout; denoise is rounded to hundredths, so 0.499 and 0.501 share
                              // a key.
                              if (c.mix) {
                                  k += fmt::format("#mix-{}-{}-{}", c.mix->blend ? 1 : 0, whole(c.mix->denoise * 100),
                                                   c.mix->cutout);
                              }
                              if (c.apart) k += "#apart";
                              return k;
                          },
                          [](const LiveSource& l) { return "live:" + (l.draw ? l.draw->id : std::string()); },
                          [](const StickerSource& s) {
                              // The start is kept to the millisecond: 1.25 gives "#sticker-1250".
                              return fmt::format("{}#sticker-{}", s.path.path.string(), whole(s.start * 1000));
                          },
                      },
                      v);
}

// The special members are defined here because destroying the samples pointer needs the complete
// Samples type, which itself holds layers.
Layer::Layer() = default;
Layer::~Layer() = default;
// Being noexcept lets a growing vector of layers move them instead of cloning their samples.
Layer::Layer(Layer&&) noexcept = default;
Layer& Layer::operator=(Layer&&) noexcept = default;

// The list is written by hand because the unique pointer rules out a default copy. A new field
// must be added here and to operator==, or copies silently lose it and comparisons overlook it.
Layer::Layer(const Layer& o)
    : who(o.who),
      source(o.source),
      size(o.size),
      box_w(o.box_w),
      box_h(o.box_h),
      centre(o.centre),
      scale(o.scale),
      rotation(o.rotation),
      picture(o.picture),
      kept(o.kept),
      flip(o.flip),
      mask(o.mask),
      opacity(o.opacity),
      blend(o.blend),
      underlay(o.underlay),
      inner(o.inner),
      look(o.look),
      pose(o.pose),
      samples(o.samples ? std::make_unique<Samples>(*o.samples) : nullptr),
      style(o.style),
      shadow_only(o.shadow_only) {}

Layer& Layer::operator=(const Layer& o) {
    // The copy is finished before anything here is replaced, so a failed copy leaves this layer as
    // it was, and `o` may even be one of this layer's own samples.
    if (this != &o) *this = Layer(o);
    return *this;
}

bool Layer::operator==(const Layer& o) const {
    // Two absent samples are equal, one absent is not, and two present ones are compared by
    // content instead of by address.
    const bool same_samples = samples ? (o.samples && *samples == *o.samples) : !o.samples;
    return who == o.who && source == o.source && size == o.size && box_w == o.box_w && box_h == o.box_h &&
           centre == o.centre && scale == o.scale && rotation == o.rotation && picture == o.picture && kept == o.kept &&
           flip == o.flip && mask == o.mask && opacity == o.opacity && blend == o.blend && underlay == o.underlay &&
           inner == o.inner && look == o.look && pose == o.pose && same_samples && style == o.style &&
           shadow_only == o.shadow_only;
}

// As with Layer, each field is listed by hand and must also appear in operator==. The transition
// is cloned, so the copy shares no transition with the original.
FramePlan::FramePlan(const FramePlan& o)
    : width(o.width),
      height(o.height),
      ground(o.ground),
      layers(o.layers),
      missing(o.missing),
      frame(o.frame),
      main_looks(o.main_looks),
      all_looks(o.all_looks),
      top(o.top),
      transition(o.transition ? std::make_unique<TransitionPlan>(*o.transition) : nullptr) {}

FramePlan& FramePlan::operator=(const FramePlan& o) {
    if (this != &o) *this = FramePlan(o);
    return *this;
}

bool FramePlan::operator==(const FramePlan& o) const {
    // Worked out ahead of the chain below, with the same rule as a layer's samples: both absent,
    // or both present with equal contents.
    const bool same_transition = transition ? (o.transition && *transition == *o.transition) : !o.transition;
    return width == o.width && height == o.height && frame == o.frame && ground == o.ground && layers == o.layers &&
           missing == o.missing && main_looks == o.main_looks && all_looks == o.all_looks && top == o.top &&
           same_transition;
}

std::vector<const Source*> layer_sources(const Layer& layer) {
    std::vector<const Source*> out;
    add_layer_sources(layer, out);
    return out;
}

// The order is fixed: layers, top layers, the transition's two sides, then the grounds. Nothing is
// merged, so a file shown by two layers appears twice; callers that want each once can compare
// keys.
std::vector<const Source*> FramePlan::sources() const {
    std::vector<const Source*> out;
    for (const Layer& l : layers) add_layer_sources(l, out);
    for (const Layer& l : top) add_layer_sources(l, out);
    if (transition) {
        if (transition->from.layer) add_layer_sources(*transition->from.layer, out);
        if (transition->to.layer) add_layer_sources(*transition->to.layer, out);
    }
    add_ground_source(ground, out);
    if (transition) {
        if (transition->from.ground) add_ground_source(*transition->from.ground, out);
        if (transition->to.ground) add_ground_source(*transition->to.ground, out);
    }
    return out;
}

// Unlike key(), this prints the time as well. Streaming a filesystem path puts it in quotes and
// escapes quotes and backslashes inside it.
std::ostream& operator<<(std::ostream& out, const Source& s) {
    std::visit(Overloaded{
                   [&](const PictureSource& p) { out << "Picture(" << p.path.path << ")"; },
                   [&](const ClipSource& c) {
                       out << "Clip { path: " << c.path.path << ", at: " << c.at << ", mix: ";
                       if (c.mix) {
                           out << "Some(Mix { blend: " << c.mix->blend << ", denoise: " << c.mix->denoise
                               << ", cutout: " << int(c.mix->cutout) << " })";
                       } else {
                           out << "None";
                       }
                       out << ", apart: " << c.apart << " }";
                   },
                   [&](const LiveSource& l) { out << "Live(" << (l.draw ? l.draw->text_form() : "None") << ")"; },
                   [&](const StickerSource& st) {
                       out << "Sticker { path: " << st.path.path << ", at: " << st.at << ", once: " << st.once
                           << ", start: " << st.start << " }";
                   },
               },
               s.v);
    return out;
}

// Meant for reading, not for comparing: a mask shows only its shape, and inner, look, pose and
// style show only whether they are set. Two layers with different looks can print the same text,
// so use operator== to tell them apart.
std::ostream& operator<<(std::ostream& out, const Layer& l) {
    out << "Layer { who: " << who_text(l.who) << ", source: " << l.source << ", size: (" << l.size.first << ", "
        << l.size.second << "), box_w: " << l.box_w << ", box_h: " << l.box_h << ", centre: (" << l.centre.first << ", "
        << l.centre.second << "), scale: (" << l.scale.first << ", " << l.scale.second << "), rotation: " << l.rotation
        << ", picture: " << l.picture << ", kept: " << l.kept << ", flip: (" << l.flip.first << ", " << l.flip.second
        << "), mask: " << (l.mask ? "Some(" + l.mask->shape + ")" : "None") << ", opacity: " << l.opacity
        << ", blend: " << kavro_core::looks::blend_name(l.blend) << ", underlay: " << l.underlay
        << ", inner: " << (l.inner ? "Some" : "None") << ", look: " << (l.look ? "Some" : "None")
        << ", pose: " << (l.pose ? "Some" : "None") << ", samples: ";
    if (l.samples) {
        out << "Some(Samples { layers: [";
        for (std::size_t i = 0; i < l.samples->layers.size(); ++i) out << (i ? ", " : "") << l.samples->layers[i];
        out << "], opacity: " << l.samples->opacity << " })";
    } else {
        out << "None";
    }
    return out << ", style: " << (l.style ? "Some" : "None") << " }";
}

// Looks are given as counts of passes and a transition's mix as its index in the variant. The
// transition's two sides are not printed.
std::ostream& operator<<(std::ostream& out, const FramePlan& p) {
    out << "FramePlan { width: " << p.width << ", height: " << p.height << ", ground: " << ground_text(p.ground)
        << ", layers: [";
    for (std::size_t i = 0; i < p.layers.size(); ++i) out << (i ? ", " : "") << p.layers[i];
    out << "], missing: [";
    for (std::size_t i = 0; i < p.missing.size(); ++i) out << (i ? ", " : "") << '"' << p.missing[i] << '"';
    out << "], frame: " << p.frame << ", main_looks: " << p.main_looks.size()
        << " passes, all_looks: " << p.all_looks.size() << " passes, top: [";
    for (std::size_t i = 0; i < p.top.size(); ++i) out << (i ? ", " : "") << p.top[i];
    out << "], transition: ";
    if (p.transition) {
        out << "Some(TransitionPlan { cut: " << p.transition->cut << ", kind: \"" << p.transition->kind
            << "\", progress: " << p.transition->progress << ", mix: " << p.transition->mix.index() << " })";
    } else {
        out << "None";
    }
    return out << " }";
}

// A fresh stream has six significant digits by default, so an opacity of 0.1234567 prints as
// 0.123457.
std::string debug_text(const FramePlan& p) {
    std::ostringstream s;
    s << p;
    return s.str();
}

// Copies the engine part into a blank look and compares the whole, so anything else that
// LayerLook's equality covers makes this false. The test of qm itself is needed because an
// entirely blank look would equal the blank one.
bool engine_only(const LayerLook& look) {
    LayerLook only;
    only.qm = look.qm;
    return look.qm && look == only;
}

// True only for a picture or clip that covers the frame exactly and has no effect of its own. The
// comparisons are exact, so a centre or scale off by a rounding error gives false.
bool plain_full_frame(const Layer& l, double w, double h) {
    const auto* clip = std::get_if<ClipSource>(&l.source.v);
    // A mix equal to the default one counts as no mix.
    const bool plain =
        std::holds_alternative<PictureSource>(l.source.v) || (clip != nullptr && (!clip->mix || *clip->mix == Mix{}));
    const rects::Rect frame{0, 0, w, h};
    return plain && l.size == Pair{w, h} && l.box_w == w && l.box_h == h && l.centre == Pair{w / 2, h / 2} &&
           l.scale == Pair{1, 1} && l.rotation == 0 && l.picture == frame && l.kept.x <= 0 && l.kept.y <= 0 &&
           l.kept.x + l.kept.w >= w && l.kept.y + l.kept.h >= h && !l.flip.first && !l.flip.second && !l.mask &&
           l.opacity == 1 && l.blend == kavro_core::looks::Blend::Normal && !l.inner && !l.look && !l.pose &&
           !l.samples && !l.style;
}

}  // namespace plan

}  // namespace kavro_render
