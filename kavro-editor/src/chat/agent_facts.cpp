/*
 * Turns a project into plain facts about its lines, cuts, pictures, transitions and captions,
 * without changing the project. One path describes the whole project; the other describes a single
 * cut and takes its candidates from pools that the caller builds beforehand. Both paths share one
 * numbering of slots: phrases come first, then line parts, so the code that builds the pools and
 * the code that looks one up must agree on it. Extra JSON fields are read leniently, and a missing
 * or wrongly typed one becomes a default or an absent value instead of an error. Cut and line
 * numbers in the results count from 1, while the lists behind them count from 0.
 */
#include "kavro_editor/chat/agent_facts.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "kavro_ai/jstext.h"
#include "kavro_core/transitions.h"
#include "kavro_render/lab/library.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::chat::agent_facts {

namespace bj = boost::json;
namespace jv = kavro_core::json;
using kavro_ai::facts::CutFact;
using kavro_ai::facts::LineFact;
using kavro_ai::facts::PictureFact;
using kavro_ai::facts::round2;
using kavro_ai::jstext::slice;

namespace {

// A no from may_hold ends the search without calling get; a yes is not proof, so the key is still
// looked up and the result can be null.
const jv::Value* kept(const jv::Kept& k, std::string_view key) {
    if (!k.may_hold(key)) return nullptr;
    return k.get().if_contains(key);
}

// The view points into the JSON string, so it must not outlive v. Null, a non-object, a missing
// key and a non-string value all give none, which lets callers chain fallbacks without checking
// first.
std::optional<std::string_view> text_in(const jv::Value* v, std::string_view key) {
    if (v == nullptr || !v->is_object()) return std::nullopt;
    const auto* m = v->get_object().if_contains(key);
    if (m == nullptr || !m->is_string()) return std::nullopt;
    return std::string_view(m->get_string());
}

// A missing key, a value that is not a string and an empty string all come back as empty text, so
// callers cannot tell them apart.
std::string non_empty(const jv::Kept& k, std::string_view key) {
    const auto* v = kept(k, key);
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

// The whole part of a kept number, negative values as 0.
std::optional<std::size_t> index_in(const jv::Kept& k, std::string_view key) {
    const auto* v = kept(k, key);
    if (v == nullptr) return std::nullopt;
    const auto n = jv::as_number(*v);
    if (!n) return std::nullopt;
    // Written as a negated comparison so that NaN also lands here; converting NaN to an integer
    // would be undefined.
    if (!(*n > 0)) return 0;
    // The cap keeps the conversion within range for huge or infinite numbers. A fraction is
    // rounded down, so 2.7 gives 2.
    return static_cast<std::size_t>(std::min(std::floor(*n), 1e15));
}

const jv::Array* list_in(const jv::Kept& k, std::string_view key) {
    const auto* v = kept(k, key);
    return v != nullptr && v->is_array() ? &v->get_array() : nullptr;
}

std::string num_text(double x) {
    if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 1e21) return kavro_ai::jstext::num(x);
    return kavro_ai::jstext::num(x);
}

// Anything but an array gives an empty pool, which still fills its slot and keeps the pools after
// it at the right index. Entries that cannot be read as a visual are skipped, so a position in the
// pool may differ from the one in the JSON.
std::vector<Visual> pool_of(const jv::Value& v) {
    std::vector<Visual> out;
    if (!v.is_array()) return out;
    for (const auto& e : v.get_array()) {
        auto visual = kavro_core::model::read_visual(jv::Value(e));
        if (visual) out.push_back(std::move(*visual));
    }
    return out;
}

constexpr std::string_view SITES[] = {"web",     "nasa",    "dvids",   "local",    "pexels",    "pixabay",
                                      "youtube", "archive", "library", "unsplash", "openverse", "dailymotion"};

}  // namespace

PictureFact picture_of(const Visual& visual) {
    PictureFact p;
    p.id = visual.id;
    // Any kind other than "video" is reported as a photo.
    p.kind = visual.kind == "video" ? "video" : "photo";
    const auto source = non_empty(visual.extra, "source");
    // A source that is missing or not in SITES is reported as "pexels", so the site is never
    // empty.
    p.site = std::find(std::begin(SITES), std::end(SITES), source) != std::end(SITES) ? source : "pexels";
    p.by = non_empty(visual.extra, "creatorName");
    p.query = non_empty(visual.extra, "query");
    p.url = non_empty(visual.extra, "thumbnailUrl");
    p.page = non_empty(visual.extra, "sourceUrl");
    // Each field is taken only if it has the expected type; a wrong one leaves that fact at its
    // default and the others are still read.
    if (const auto* vision = kept(visual.extra, "vision"); vision != nullptr && vision->is_object()) {
        const auto& o = vision->get_object();
        if (const auto* s = o.if_contains("score")) p.score = jv::as_number(*s);
        if (const auto* t = o.if_contains("tier"); t != nullptr && t->is_string() && !t->get_string().empty())
            p.tier = std::string(t->get_string());
        if (const auto* k = o.if_contains("keep"); k != nullptr && k->is_bool()) p.keep = k->get_bool();
        if (const auto* h = o.if_contains("hasText"); h != nullptr && h->is_bool()) p.has_text = h->get_bool();
        if (const auto* r = o.if_contains("reason"); r != nullptr && r->is_string())
            p.reason = std::string(r->get_string());
    }
    if (const auto name = text_in(kept(visual.extra, "license"), "name"); name && !name->empty()) {
        p.license = slice(*name, 100);
    }
    return p;
}

// Finds the line part an item was made for. Null means the item has no usable itemIndex, the
// project has no lineParts, or the index is past the end: with 3 parts, index 3 gives null.
// Callers then fall back to the item's own data.
const jv::Value* part_of(const Project& project, const Item& item) {
    const auto x = index_in(item.extra, "itemIndex");
    const auto* parts = list_in(project.extra, "lineParts");
    if (!x || parts == nullptr || parts->size() <= *x) return nullptr;
    return &(*parts)[*x];
}

// Gives the item's slot in the layout of ordered_pools. With 4 phrases and itemIndex 2 the slot is
// 4 + 2 = 6; without an itemIndex it is the phrase index itself. The result is not checked against
// the number of pools, so the caller must do that.
std::size_t part_index(const Project& project, const Item& item) {
    if (const auto x = index_in(item.extra, "itemIndex")) return project.phrases->size() + *x;
    return static_cast<std::size_t>(item.shot().phrase_index);
}

// The loaded library is asked first, then the classic transitions. An id known to neither, or a
// library that is not loaded, still gives a name.
std::string transition_name(std::string_view id) {
    if (const auto lib = kavro_render::lab::library()) {
        if (const auto* t = lib->kept(id)) return t->title;
    }
    if (const auto c = kavro_core::transitions::classic(id)) return c->name;
    return "Dissolve";
}

std::optional<std::string> transition_label(const Item& item) {
    const auto t = kavro_core::model::transition_in(item);
    if (!t) return std::nullopt;
    return fmt::format("{} {} s", transition_name(t->type), num_text(t->duration));
}

// Counts equal labels in order of first appearance. The label includes the duration, so one
// transition at two lengths gives two entries: 5 items with "Dissolve 0.5 s" on two and "Dissolve
// 1 s" on one read "Dissolve 0.5 s on 2, Dissolve 1 s on 1 of 4 cut points".
std::string transition_summary(const kavro_core::lists::List<Item>& items) {
    const std::size_t n = items.size();
    if (n <= 1) return "no cut points";
    std::vector<std::pair<std::string, std::size_t>> counts;
    // Starts at 1 because a cut point lies between two items; a transition kept on the first item
    // has nothing before it and is not counted.
    for (std::size_t i = 1; i < n; ++i) {
        const auto l = transition_label(items[i]);
        if (!l) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == *l; });
        if (it == counts.end()) {
            counts.emplace_back(*l, 1);
        } else {
            ++it->second;
        }
    }
    if (counts.empty()) return fmt::format("none on {} cut points", n - 1);
    std::string out;
    for (const auto& [l, c] : counts) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} on {}", l, c);
    }
    return fmt::format("{} of {} cut points", out, n - 1);
}

std::string caption_summary(const jv::Value* captions) {
    if (captions == nullptr) return "Off";
    const auto settings = kavro_text::captions::settings::read_settings(captions);
    if (!settings || !settings->on) return "Off";
    std::vector<std::string> parts;
    // These stand if the template is not found: the text then shows "Plain" beside the id exactly
    // as the settings give it.
    std::string name = "Plain", id = settings->template_id;
    if (const auto world = kavro_text::live::world()) {
        const auto& t = world->captions->find(settings->template_id);
        if (t) {
            name = t->name;
            id = t->id;
        }
    } else {
        // Used when there is no live world. Being static, it is built on the first such call and
        // reused afterwards.
        static const kavro_text::captions::templates::CaptionLibrary plain;
        const auto& t = plain.find(settings->template_id);
        if (t) {
            name = t->name;
            id = t->id;
        }
    }
    parts.push_back(fmt::format("On · {} ({})", name, id));
    // Size is kept as a factor and y, below, already as a percentage, so only size is multiplied:
    // 1.25 becomes "size 125 %", while a y of 82.4 becomes 82.
    if (settings->size) parts.push_back(fmt::format("size {} %", num_text(std::floor(*settings->size * 100 + 0.5))));
    if (settings->y)
        parts.push_back(fmt::format("position {} % from the top", num_text(std::floor(*settings->y + 0.5))));
    if (settings->text_color) parts.push_back(fmt::format("text {}", *settings->text_color));
    if (settings->highlight_color) parts.push_back(fmt::format("highlight {}", *settings->highlight_color));
    // The animation is read from the raw JSON, not from the parsed settings, so the types have to
    // be checked again here.
    const auto* anim = captions->is_object() ? captions->get_object().if_contains("anim") : nullptr;
    if (anim != nullptr && anim->is_object()) {
        const auto& a = anim->get_object();
        for (const char* key : {"in", "out", "loop", "word"}) {
            const auto* v = a.if_contains(key);
            if (v == nullptr || !v->is_string() || v->get_string().empty()) continue;
            parts.push_back(fmt::format("{} {}", key, std::string_view(v->get_string())));
        }
        const std::pair<const char*, const char*> numbers[] = {
            {"inLength", "in length {} s"}, {"outLength", "out length {} s"}, {"loopSpeed", "loop speed {}\u00d7"}};
        for (const auto& [key, form] : numbers) {
            const auto* v = a.if_contains(key);
            const auto n = v != nullptr ? jv::as_number(*v) : std::nullopt;
            // The format text comes from a table at run time, so it needs fmt::runtime to get past
            // the compile-time format check.
            if (n) parts.push_back(fmt::format(fmt::runtime(form), num_text(*n)));
        }
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += " · ";
        out += p;
    }
    return out;
}

kavro_ai::facts::Facts facts_of(const Project& project) {
    kavro_ai::facts::Facts f;
    f.source = "live";
    const auto& o = project.options;
    // An explicit frame wins over the orientation. Without one, "portrait" gives 9:16 and any
    // other orientation gives 16:9.
    const std::string frame = o.frame ? *o.frame : o.orientation == "portrait" ? "9:16" : "16:9";
    f.format = fmt::format("{} · {}", frame, o.quality);
    const auto& phrases = *project.phrases;
    f.lines.reserve(phrases.size());
    // The lines must all exist before the cuts are walked, since each cut adds its number to its
    // line. A phrase without text still gets an empty line, so line numbers keep matching phrase
    // indexes.
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        LineFact l;
        l.line = static_cast<double>(i + 1);
        l.text = slice(text_in(&phrases[i], "text").value_or(""), 200);
        f.lines.push_back(std::move(l));
    }
    const auto& items = project.items;
    f.cuts.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        const auto& shot = item.shot();
        CutFact c;
        c.cut = static_cast<double>(k + 1);
        if (shot.phrase_index < f.lines.size()) {
            f.lines[static_cast<std::size_t>(shot.phrase_index)].cuts.push_back(static_cast<std::uint32_t>(k + 1));
        }
        // Takes the number as it is kept, without the rounding and clamping that index_in applies
        // for lookups.
        if (const auto* v = kept(item.extra, "itemIndex"); v != nullptr && v->is_number()) c.part = jv::as_number(*v);
        const bool gap = kavro_core::model::is_gap(item);
        if (!gap && shot.visual) c.picture = picture_of(*shot.visual);
        const auto* part = part_of(project, item);
        const auto* shown = kept(item.extra, "item");
        // The words come from the line part if it has text, then from the item's own "item"
        // object, then from the shot's keyword. The kind below follows the same order, except that
        // a gap outranks both and "line" is the last resort.
        if (const auto t = text_in(part, "text")) {
            c.words = slice(*t, 300);
        } else if (const auto t2 = text_in(shown, "text")) {
            c.words = slice(*t2, 300);
        } else {
            c.words = slice(shot.keyword, 300);
        }
        if (gap) {
            c.kind = "gap";
        } else if (const auto kind = text_in(part, "kind")) {
            c.kind = std::string(*kind);
        } else if (const auto kind2 = text_in(shown, "kind")) {
            c.kind = std::string(*kind2);
        } else {
            c.kind = "line";
        }
        // The first cut gets no transition, in step with the count in transition_summary.
        if (k > 0) c.transition_in = transition_label(item);
        c.line = static_cast<double>(shot.phrase_index) + 1;
        c.start = round2(item.start);
        c.end = round2(item.end);
        if (!gap) {
            if (const auto* w = kept(item.extra, "weak"); w != nullptr && w->is_bool()) c.weak = w->get_bool();
        }
        f.cuts.push_back(std::move(c));
    }
    f.transitions = transition_summary(items);
    f.captions = caption_summary(kept(o.extra, "captions"));
    f.duration = round2(project.duration);
    return f;
}

// Builds the pools so that slot i belongs to phrase i and the line parts follow after the last
// phrase. The part form is used only if both lists are present, non-empty and equally long;
// otherwise the phrase candidates are used, with item pools added when the project has them.
Pools ordered_pools(const Project& project) {
    Pools pools;
    const auto* line_parts = list_in(project.extra, "lineParts");
    const auto* by_part = list_in(project.extra, "candidatesByPart");
    const std::size_t phrases = project.phrases->size();
    if (line_parts != nullptr && !line_parts->empty() && by_part != nullptr && by_part->size() == line_parts->size()) {
        // The phrase slots stay empty here and only hold the place. With 3 phrases and 2 parts
        // there are 5 pools, and part 0 sits at index 3, where part_index looks for it.
        pools.resize(phrases);
        for (const auto& e : *by_part) pools.push_back(pool_of(e));
    } else {
        for (const auto& e : *project.candidates_by_phrase) pools.push_back(pool_of(e));
        const auto* line_items = list_in(project.extra, "lineItems");
        const auto* by_item = list_in(project.extra, "candidatesByItem");
        bool any_index = false;
        for (std::size_t k = 0; k < project.items.size() && !any_index; ++k) {
            any_index =
                project.items[k].extra.may_hold("itemIndex") && project.items[k].extra.get().contains("itemIndex");
        }
        if (line_items != nullptr && !line_items->empty() && by_item != nullptr &&
            by_item->size() == line_items->size() && !project.items.empty() && any_index) {
            // Pads or trims the phrase pools to exactly the phrase count, so that the first item
            // pool lands right behind them even if the candidate list had another length.
            pools.resize(phrases);
            for (const auto& e : *by_item) pools.push_back(pool_of(e));
        }
    }
    // The saved order applies as a whole or not at all: a different pool count, a wrongly typed
    // entry or an id that is not in its pool returns the pools unsorted.
    const auto* order = list_in(project.extra, "candidateOrder");
    if (order == nullptr || order->size() != pools.size()) return pools;
    Pools ordered(pools.size());
    for (std::size_t i = 0; i < pools.size(); ++i) {
        const auto& entry = (*order)[i];
        if (!entry.is_array()) return pools;
        for (const auto& id : entry.get_array()) {
            if (!id.is_string()) return pools;
            const auto it = std::find_if(pools[i].begin(), pools[i].end(),
                                         [&](const Visual& v) { return v.id == std::string_view(id.get_string()); });
            if (it == pools[i].end()) return pools;
            // Copied, not moved, because a later mismatch still has to return the untouched pools.
            // A candidate the order does not name is left out of the sorted result.
            ordered[i].push_back(*it);
        }
    }
    return ordered;
}

// Expects a cut number counted from 1 and pools in the layout of ordered_pools for the same
// project. Cut 0 or one past the last item gives none.
std::optional<kavro_ai::facts::CutDetail> cut_detail(const Project& project, const Pools& pools, std::uint32_t cut) {
    if (cut < 1 || cut > project.items.size()) return std::nullopt;
    const Item& item = project.items[cut - 1];
    kavro_ai::facts::CutDetail d;
    const std::size_t part = part_index(project, item);
    const auto* line_part = part_of(project, item);
    d.brief = kavro_ai::facts::brief_of(line_part);
    d.words = slice(text_in(line_part, "text").value_or(item.shot().keyword), 300);
    d.kind = std::string(text_in(line_part, "kind").value_or("line"));
    if (item.shot().visual) d.picture = picture_of(*item.shot().visual);
    // An index past the pools leaves the candidate list empty; the rest of the detail is still
    // returned. At most the first six candidates are included, in pool order.
    if (part < pools.size()) {
        for (std::size_t i = 0; i < pools[part].size() && i < 6; ++i)
            d.candidates.push_back(picture_of(pools[part][i]));
    }
    d.cut = cut;
    d.line = static_cast<double>(item.shot().phrase_index) + 1;
    return d;
}

}  // namespace kavro_editor::chat::agent_facts
