// Debug text forms of the item model: every field by name in declaration order, so distinct items never share a
// form (they key the layout cache and the live pictures).
#include "kavro_text/charts.h"
#include "kavro_text/model.h"
#include "kavro_text/model/shape.h"

#include <fmt/format.h>

#include <iterator>
#include <variant>

namespace kavro_text::model {

namespace {

// Appends to a string owned by the caller. field() writes a key and hands the value to the value()
// overload for its type; a struct's overload calls open(), one field() for each member, then
// close(), so nesting is plain recursion. A Stop at 0.5 begins as Stop { at: 0.5, color: and ends
// with a space and a brace. open() sets first_, so the first key follows a space and later ones a
// comma.
class Form {
  public:
    explicit Form(std::string& out) : out_(out) {}
    void open(std::string_view name) {
        out_ += name;
        out_ += " {";
        first_ = true;
    }
    // One flag serves every depth: the enclosing struct has already written the key that led here,
    // so its next key needs a comma whatever the inner struct did.
    void close() {
        out_ += " }";
        first_ = false;
    }
    void key(std::string_view k) {
        out_ += first_ ? " " : ", ";
        first_ = false;
        out_ += k;
        out_ += ": ";
    }
    // The default format gives the shortest text that reads back as the same double, so close but
    // unequal numbers keep different forms. An int would match double, bool and std::size_t
    // equally well and not compile, so an integer member of another type needs its own overload.
    void value(double x) { fmt::format_to(std::back_inserter(out_), "{}", x); }
    void value(bool b) { out_ += b ? "true" : "false"; }
    void value(std::size_t n) { fmt::format_to(std::back_inserter(out_), "{}", n); }
    // Quotes and backslashes are escaped so that text typed by a user cannot look like the end of
    // the string and the start of another field: a"b is written as "a\"b".
    void value(std::string_view s) {
        out_ += '"';
        for (const char c : s) {
            if (c == '"' || c == '\\') out_ += '\\';
            // The cast matters where char is signed: bytes of 0x80 and above would be negative
            // there and be taken for control characters. With it, UTF-8 text passes through
            // unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                fmt::format_to(std::back_inserter(out_), "\\u{:04x}", static_cast<unsigned>(c));
                continue;
            }
            out_ += c;
        }
        out_ += '"';
    }
    void value(const std::string& s) { value(std::string_view(s)); }
    // Writes bare names without quotes. A string literal given to value() would pick the bool
    // overload, because pointer to bool is a standard conversion and string_view needs a
    // user-defined one.
    void word(std::string_view w) { out_ += w; }
    // The wrapper keeps an unset value apart from one set to a default: None against Some(false)
    // or Some(""). The inner call also finds overloads declared further down, since member bodies
    // see the whole class.
    template <class T>
    void value(const std::optional<T>& v) {
        if (!v) {
            out_ += "None";
            return;
        }
        out_ += "Some(";
        value(*v);
        out_ += ')';
    }
    // Separators go by index and not by first_, which elements that are structs change for
    // themselves. An empty list is [], and the same elements in another order give another form.
    template <class T>
    void value(const std::vector<T>& list) {
        out_ += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out_ += ", ";
            value(list[i]);
        }
        out_ += ']';
    }
    void value(const std::pair<double, double>& p) {
        out_ += '(';
        value(p.first);
        out_ += ", ";
        value(p.second);
        out_ += ')';
    }
    void value(Align a) { word(a == Align::Left ? "Left" : a == Align::Right ? "Right" : "Center"); }
    // The names are indexed by the enumerator's number, so they must follow the enum's order,
    // counted from 0; the same holds for the tables below. A plain value of None and an optional
    // holding it still differ: None against Some(None).
    void value(TextCase c) {
        constexpr std::string_view names[] = {"None", "Upper", "Lower", "Title"};
        word(names[static_cast<int>(c)]);
    }
    void value(Vertical v) {
        constexpr std::string_view names[] = {"Top", "Middle", "Bottom"};
        word(names[static_cast<int>(v)]);
    }
    void value(MotionTarget t) {
        constexpr std::string_view names[] = {"Object", "Line", "Word", "Char"};
        word(names[static_cast<int>(t)]);
    }
    void value(StaggerOrder o) {
        constexpr std::string_view names[] = {"Forward", "Reverse", "Ltr", "Rtl", "CenterOut", "EdgesIn", "Random"};
        word(names[static_cast<int>(o)]);
    }
    void value(StrokeStyle s) {
        constexpr std::string_view names[] = {"Dashed", "Dotted", "GlowOut", "GlowIn"};
        word(names[static_cast<int>(s)]);
    }
    void value(const Stop& s) {
        open("Stop");
        field("at", s.at);
        field("color", s.color);
        close();
    }
    // The leading word names the kind of paint, so a linear and a radial gradient with equal stops
    // do not share a form.
    void value(const Paint& p) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // T must be decayed, because v is a const reference; without that no comparison
                // would match and each paint would reach the last branch.
                if constexpr (std::is_same_v<T, PaintNone>) {
                    word("None");
                } else if constexpr (std::is_same_v<T, PaintSolid>) {
                    word("Solid(");
                    value(v.color);
                    word(")");
                } else if constexpr (std::is_same_v<T, PaintLinear>) {
                    open("Linear");
                    field("angle", v.angle);
                    field("stops", v.stops);
                    close();
                } else {
                    // This branch takes whatever the tests above left over, so a new kind of paint
                    // needs its own test before it.
                    open("Radial");
                    field("cx", v.cx);
                    field("cy", v.cy);
                    field("radius", v.radius);
                    field("stops", v.stops);
                    close();
                }
            },
            p);
    }
    void value(const StrokeLayer& s) {
        open("StrokeLayer");
        field("color", s.color);
        field("width", s.width);
        field("opacity", s.opacity);
        field("style", s.style);
        close();
    }
    void value(const ShadowLayer& s) {
        open("ShadowLayer");
        field("color", s.color);
        field("opacity", s.opacity);
        field("blur", s.blur);
        field("x", s.x);
        field("y", s.y);
        close();
    }
    void value(const GlowLayer& g) {
        open("GlowLayer");
        field("color", g.color);
        field("blur", g.blur);
        field("opacity", g.opacity);
        field("strength", g.strength);
        close();
    }
    void value(const Extrude& e) {
        open("Extrude");
        field("depth", e.depth);
        field("angle", e.angle);
        field("color", e.color);
        field("end_color", e.end_color);
        field("fade", e.fade);
        close();
    }
    void value(const Bevel& b) {
        open("Bevel");
        field("size", b.size);
        field("highlight", b.highlight);
        field("shadow", b.shadow);
        field("opacity", b.opacity);
        close();
    }
    void value(const TextureLayer& t) {
        open("TextureLayer");
        field("id", t.id);
        field("opacity", t.opacity);
        field("blend", t.blend);
        field("scale", t.scale);
        close();
    }
    void value(const Shine& s) {
        open("Shine");
        field("color", s.color);
        field("width", s.width);
        field("angle", s.angle);
        field("opacity", s.opacity);
        field("position", s.position);
        close();
    }
    void value(const GlitchLook& g) {
        open("GlitchLook");
        field("split", g.split);
        field("slices", g.slices);
        field("offset", g.offset);
        field("color_a", g.color_a);
        field("color_b", g.color_b);
        close();
    }
    void value(const TextBackground& b) {
        open("TextBackground");
        field("paint", b.paint);
        field("opacity", b.opacity);
        field("radius", b.radius);
        field("pad_x", b.pad_x);
        field("pad_y", b.pad_y);
        field("lines", b.lines);
        field("stroke", b.stroke);
        field("shadow", b.shadow);
        close();
    }
    // Lists and optional layers need no special care here: field() picks the overload by the
    // member's type, down to the innermost value.
    void value(const TextLook& l) {
        open("TextLook");
        field("fill", l.fill);
        field("opacity", l.opacity);
        field("strokes", l.strokes);
        field("shadows", l.shadows);
        field("glows", l.glows);
        field("extrude", l.extrude);
        field("bevel", l.bevel);
        field("texture", l.texture);
        field("shine", l.shine);
        field("glitch", l.glitch);
        field("background", l.background);
        close();
    }
    // Written the same way inside an item as by text_form(Typography) alone, since no state from
    // outside alters the text between open() and close().
    void value(const Typography& t) {
        open("Typography");
        field("font_family", t.font_family);
        field("font_size", t.font_size);
        field("font_weight", t.font_weight);
        field("italic", t.italic);
        field("underline", t.underline);
        field("align", t.align);
        field("letter_spacing", t.letter_spacing);
        field("line_height", t.line_height);
        field("text_case", t.text_case);
        field("vertical", t.vertical);
        field("curve", t.curve);
        field("path", t.path);
        close();
    }
    void value(const StaggerSpec& s) {
        open("StaggerSpec");
        field("order", s.order);
        field("amount", s.amount);
        close();
    }
    void value(const PhaseSlot& s) {
        open("PhaseSlot");
        field("id", s.id);
        field("duration", s.duration);
        field("target", s.target);
        field("stagger", s.stagger);
        field("intensity", s.intensity);
        field("cursor", s.cursor);
        field("cursor_blink", s.cursor_blink);
        close();
    }
    void value(const LoopSlot& s) {
        open("LoopSlot");
        field("id", s.id);
        field("speed", s.speed);
        field("intensity", s.intensity);
        field("target", s.target);
        field("order", s.order);
        close();
    }
    void value(const TextSpan& s) {
        open("TextSpan");
        field("start", s.start);
        field("end", s.end);
        field("color", s.color);
        field("scale", s.scale);
        field("font", s.font);
        field("bold", s.bold);
        field("italic", s.italic);
        field("underline", s.underline);
        close();
    }
    // A member added to this struct needs a line here. Otherwise two items that differ in it alone
    // would give the same text, though ItemPayload::equals() compares the items and not their
    // forms.
    void value(const GlyphworksGraphic& g) {
        open("GlyphworksGraphic");
        field("text", g.text);
        field("typography", g.typography);
        field("look", g.look);
        field("look_id", g.look_id);
        field("wrap", g.wrap);
        // These three slots are also what the graphic reader in world.cpp tests to decide whether
        // a text moves.
        field("in_", g.in_);
        field("loop_", g.loop_);
        field("out", g.out);
        field("bubble", g.bubble);
        field("spans", g.spans);
        close();
    }
    void value(const ShapeStroke& s) {
        open("ShapeStroke");
        field("color", s.color);
        field("width", s.width);
        field("style", s.style);
        field("opacity", s.opacity);
        field("start", s.start);
        field("end", s.end);
        close();
    }
    void value(const ShapeTexture& t) {
        open("ShapeTexture");
        field("pattern", t.pattern);
        field("color", t.color);
        field("back", t.back);
        field("scale", t.scale);
        field("angle", t.angle);
        close();
    }
    void value(const ShapeShadow& s) {
        open("ShapeShadow");
        field("color", s.color);
        field("opacity", s.opacity);
        field("angle", s.angle);
        field("distance", s.distance);
        field("blur", s.blur);
        close();
    }
    void value(const GlyphworksShapeGraphic& g) {
        open("GlyphworksShapeGraphic");
        field("shape", g.shape);
        field("points", g.points);
        field("closed", g.closed);
        field("paint", g.paint);
        field("texture", g.texture);
        field("fill_opacity", g.fill_opacity);
        field("opacity", g.opacity);
        field("radius", g.radius);
        field("stroke", g.stroke);
        field("shadow", g.shadow);
        field("label", g.label);
        field("in_", g.in_);
        field("loop_", g.loop_);
        field("out", g.out);
        close();
    }
    void value(const charts::ChartRow& r) {
        open("ChartRow");
        field("label", r.label);
        field("values", r.values);
        close();
    }
    // Holds the chart's own data and settings but no time or place, which reach the payload
    // separately in each LiveDraw.
    void value(const charts::ChartGraphic& c) {
        open("ChartGraphic");
        field("chart_type", c.chart_type);
        field("title", c.title);
        field("columns", c.columns);
        field("rows", c.rows);
        field("theme", c.theme);
        field("labels", c.labels);
        field("background", c.background);
        field("font", c.font);
        field("anim", c.anim);
        field("anim_length", c.anim_length);
        close();
    }
    // The static type of v selects the overload, and a type that none fits stops the build instead
    // of dropping the field from the form.
    template <class T>
    void field(std::string_view k, const T& v) {
        key(k);
        value(v);
    }

  private:
    // A reference, so the string must outlive the Form; form_of() declares it first for that
    // reason.
    std::string& out_;
    bool first_ = true;
};

// Takes anything value() accepts, a bare list as well as a struct. Each call starts with a fresh
// string and a fresh first_.
template <class T>
std::string form_of(const T& v) {
    std::string out;
    Form f(out);
    f.value(v);
    return out;
}

}  // namespace

std::string text_form(const GlyphworksGraphic& g) { return form_of(g); }
std::string text_form(const Typography& t) { return form_of(t); }
// The list stands without a name or key, so no spans at all gives just [].
std::string text_form(const std::vector<TextSpan>& spans) { return form_of(spans); }
std::string text_form(const GlyphworksShapeGraphic& s) { return form_of(s); }

}  // namespace kavro_text::model

namespace kavro_text::charts {

// The template sits in an unnamed namespace inside model, so it can be reached by this qualified
// name from within this source file alone.
std::string text_form(const ChartGraphic& c) { return model::form_of(c); }

}  // namespace kavro_text::charts
