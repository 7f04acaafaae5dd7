/*
 * Writes a finished run as JSON in two shapes: the project object with all its data, and a smaller
 * "video" event with one row per cut and one card per line part. Both find a part's pictures at
 * the phrase count plus the part's index. Optional picture details are read from the picture's
 * loose `extra` object through small helpers, which fall back or give nothing when a field is
 * missing or has the wrong type.
 */
#include <kavro_core/json.h>
#include <kavro_core/requires.h>
#include <kavro_core/text.h>
#include <kavro_run/files.h>
#include <kavro_run/js.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_run::files {

namespace bj = boost::json;
using kavro_core::json::num_value;

namespace {

bj::value visual_json(const Visual& v) { return kavro_core::model::write_visual(v); }

// A null list gives an empty array, so a caller can pass null for an index that has no list.
bj::array visual_list(const std::vector<Visual>* list) {
    bj::array a;
    if (list != nullptr)
        for (const auto& v : *list) a.push_back(visual_json(v));
    return a;
}

std::string https_thumb(const Visual& v) {
    const auto t = s(v, "thumbnailUrl");
    return t && t->starts_with("https://") ? *t : std::string();
}

// A length of zero counts as unknown, and pictures of any other kind have none.
std::optional<double> clip_seconds(const Visual& v) {
    if (v.kind != "video") return std::nullopt;
    const auto* d = v.extra.if_contains("durationSeconds");
    if (d == nullptr || !d->is_number()) return std::nullopt;
    const double x = d->to_number<double>();
    return x != 0 ? std::optional(x) : std::nullopt;
}

// Hands back the stored JSON number itself, so an integer stays an integer; the conversion to
// double only serves the finite test.
bj::value size_of(const Visual& v, std::string_view key) {
    const auto* x = v.extra.if_contains(key);
    if (x != nullptr && x->is_number() && std::isfinite(x->to_number<double>())) return *x;
    return 0;
}

}  // namespace

// The fields are filled in first and the schema version last, since it is worked out from the
// finished object.
bj::object project_data(const ProjectHead& head, const run::Made& made) {
    bj::object o;
    // Overwritten near the end; setting it here gives the key its place at the front, as
    // Boost.JSON objects keep insertion order.
    o["schemaVersion"] = 1;
    o["id"] = head.id;
    o["name"] = head.name;
    o["createdAt"] = head.now;
    o["updatedAt"] = head.now;
    o["script"] = head.script;
    bj::object options;
    options["orientation"] = head.orientation;
    options["quality"] = head.quality;
    options["mix"] = head.mix;
    options["voice"] = head.voice;
    options["cutLengthMode"] = "locked";
    options["voiceService"] = head.voice_service;
    options["ai33"] = head.ai33;
    options["cutLength"] = bj::object{{"min", num_value(head.cut_min)}, {"max", num_value(head.cut_max)}};
    o["options"] = std::move(options);
    o["phrases"] = phrases::phrases_json(made.phrases);
    bj::array kws;
    for (const auto& k : made.keywords) kws.push_back(keywords::keyword_json(k));
    o["keywords"] = std::move(kws);
    o["words"] = timeline::words_json(made.voiced.words);
    bj::array by_phrase;
    // One empty list per phrase, so the array matches `phrases` in length; the pictures found go
    // into `candidatesByPart`.
    for (std::size_t i = 0; i < made.phrases.size(); ++i) by_phrase.emplace_back(bj::array{});
    o["candidatesByPhrase"] = std::move(by_phrase);
    o["lineItems"] = bj::array{};
    o["candidatesByItem"] = bj::array{};
    const std::size_t np = made.phrases.size();
    if (!made.parts.empty()) {
        bj::array parts, by_part, queries;
        for (std::size_t i = 0; i < made.parts.size(); ++i) {
            parts.push_back(parts::part_json(made.parts[i]));
            // With 4 phrases, part 2 has its pictures at index 6 of the found lists.
            const std::size_t idx = np + i;
            by_part.push_back(visual_list(idx < made.search.found.size() ? &made.search.found[idx] : nullptr));
            bj::array q;
            // A part without searched queries still gets an empty array, which keeps the three
            // arrays aligned by part.
            if (i < made.search.queries.size())
                for (const auto& t : made.search.queries[i]) q.emplace_back(t);
            queries.push_back(std::move(q));
        }
        o["lineParts"] = std::move(parts);
        o["candidatesByPart"] = std::move(by_part);
        o["searchedQueries"] = std::move(queries);
    }
    if (made.topic) o["topic"] = topic::topic_json(*made.topic);
    if (!made.search.topic_pictures.empty()) o["topicCandidates"] = visual_list(&made.search.topic_pictures);
    if (!made.parts.empty()) o["partsVersion"] = 9;
    o["seed"] = head.seed;
    bj::value items = timeline::cuts_json(made.built.cuts);
    // The written items are matched to the cuts by position. `chosen` is added only where the
    // picture's own flag is a real boolean true; otherwise the key is not added here.
    if (auto* arr = items.if_array()) {
        for (std::size_t k = 0; k < arr->size() && k < made.built.cuts.size(); ++k) {
            const auto& cut = made.built.cuts[k];
            if (!cut.visual) continue;
            const auto* chosen = cut.visual->extra.if_contains("chosen");
            if (chosen != nullptr && chosen->is_bool() && chosen->get_bool() && (*arr)[k].is_object())
                (*arr)[k].get_object()["chosen"] = true;
        }
    }
    o["items"] = std::move(items);
    o["duration"] = num_value(made.voiced.seconds);
    bj::object sources;
    sources["keywords"] = bj::object{{"script", made.script}, {"orientation", head.orientation}};
    sources["voiceover"] = made.voiced.voice;
    // `partial` is true when either service fell short: a Pixabay note is present or Pexels was
    // limited.
    sources["search"] = bj::object{{"mix", head.mix},
                                   {"orientation", head.orientation},
                                   {"quality", head.quality},
                                   {"partial", made.search.pixabay_note.has_value() || made.search.pexels_limited},
                                   {"pixabay", made.pixabay}};
    o["sources"] = std::move(sources);
    // Only the ids are kept, pool by pool and in pool order; without cuts the key is left out.
    if (!made.built.cuts.empty()) {
        bj::array order;
        for (const auto& pool : made.built.pools) {
            bj::array ids;
            for (const auto& v : pool) ids.emplace_back(v.id);
            order.push_back(std::move(ids));
        }
        o["candidateOrder"] = std::move(order);
    }
    // A copy of everything written so far. A field added after this point would not be seen when
    // the requirements and the schema version are worked out.
    const bj::value whole = o;
    const auto required = kavro_core::requires_::requires_of(whole, {});
    o["schemaVersion"] = kavro_core::requires_::schema_version_of(whole, required);
    if (!required.empty()) {
        bj::array r;
        for (const auto& n : required) r.emplace_back(n);
        o["requires"] = std::move(r);
    }
    return o;
}

// Returns its own copy of the text, so the result may outlive the picture.
std::optional<std::string> s(const Visual& picture, std::string_view key) {
    const auto t = kavro_core::json::str_of(picture.extra, key);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

// Gives nothing unless `license` is an object with a non-empty string `name`; the name is cut with
// a limit of 100.
std::optional<std::string> license(const Visual& picture) {
    const auto* l = picture.extra.if_contains("license");
    if (l == nullptr || !l->is_object()) return std::nullopt;
    const auto* name = l->get_object().if_contains("name");
    if (name == nullptr || !name->is_string() || name->get_string().empty()) return std::nullopt;
    return kavro_core::text::utf16_prefix(std::string_view(name->get_string()), 100);
}

// Returns a view into the static table, never into `source`, so callers can pass a temporary. A
// missing or unlisted source becomes "pexels".
std::string_view site_of(const std::optional<std::string>& source) {
    static constexpr std::array<std::string_view, 12> KNOWN = {"pexels",  "pixabay",     "openverse", "nasa",
                                                               "youtube", "dailymotion", "archive",   "unsplash",
                                                               "dvids",   "web",         "library",   "local"};
    if (source) {
        for (const auto k : KNOWN)
            if (*source == k) return k;
    }
    return "pexels";
}

bj::object video_event(const run::Made& made, std::string_view orientation, std::string_view quality) {
    bj::object o;
    o["type"] = "video";
    o["duration"] = num_value(made.voiced.seconds);
    o["lines"] = made.phrases.size();
    o["cuts"] = made.built.cuts.size();
    // A cut whose weak flag is unset counts as not weak.
    o["weak"] = static_cast<std::uint64_t>(
        std::ranges::count_if(made.built.cuts, [](const timeline::Cut& c) { return c.weak.value_or(false); }));
    // Anything other than "portrait" is shown as 16:9; portrait with the quality "high" reads
    // "9:16 · high".
    o["format"] = fmt::format("{} \u00b7 {}", orientation == "portrait" ? "9:16" : "16:9", quality);
    if (made.state.no_check) o["unchecked"] = true;
    bj::array shots;
    for (const auto& cut : made.built.cuts) {
        bj::object row;
        row["line"] = cut.phrase_index;
        // -1 marks a cut that belongs to no item.
        row["part"] = cut.item_index ? bj::value(*cut.item_index) : bj::value(-1);
        row["start"] = num_value(cut.start);
        row["end"] = num_value(cut.end);
        // Null for a cut without a picture. The row then still has its basic keys, filled with
        // empty strings, kind "image" and source "pexels", while the keys set under `if (v)` are
        // absent.
        const Visual* v = cut.visual ? &*cut.visual : nullptr;
        row["url"] = v ? https_thumb(*v) : std::string();
        row["kind"] = v ? v->kind : std::string("image");
        row["id"] = v ? v->id : std::string();
        row["query"] = v ? s(*v, "query").value_or("") : std::string();
        row["source"] = v ? site_of(s(*v, "source")) : std::string_view("pexels");
        row["by"] = v ? s(*v, "creatorName").value_or("") : std::string();
        row["page"] = v ? s(*v, "sourceUrl").value_or("") : std::string();
        if (v) {
            if (const auto secs = clip_seconds(*v)) row["seconds"] = *secs;
            if (const auto* vision = v->extra.if_contains("vision")) {
                const auto* vo = vision->if_object();
                // Only a number is kept: the chat record refuses any other score.
                const auto* score = vo ? vo->if_contains("score") : nullptr;
                if (score != nullptr && score->is_number()) row["score"] = *score;
                if (vo) {
                    if (const auto* tier = vo->if_contains("tier"); tier && tier->is_string()) row["tier"] = *tier;
                }
            }
            if (const auto l = license(*v)) row["license"] = *l;
            // An empty title is left out, and a long one is cut with a limit of 300.
            if (const auto t = s(*v, "title"); t && !t->empty()) row["title"] = kavro_core::text::utf16_prefix(*t, 300);
        }
        if (cut.weak.value_or(false)) row["weak"] = true;
        shots.push_back(std::move(row));
    }
    o["shots"] = std::move(shots);
    bj::array cards;
    const std::size_t np = made.phrases.size();
    for (std::size_t i = 0; i < made.parts.size(); ++i) {
        const auto& part = made.parts[i];
        bj::object card;
        card["line"] = part.phrase_index;
        card["words"] = part.text;
        card["kind"] = part.kind;
        card["brief"] = parts::brief_json(part.brief);
        bj::array cands;
        const std::size_t idx = np + i;
        // A part with no pool still gets its card, with an empty candidate list.
        if (idx < made.built.pools.size()) {
            const auto& pool = made.built.pools[idx];
            // At most the first six of the pool, in pool order.
            for (std::size_t k = 0; k < pool.size() && k < 6; ++k) {
                const Visual& v = pool[k];
                bj::object c;
                c["id"] = v.id;
                c["url"] = https_thumb(v);
                c["kind"] = v.kind;
                // The chat record takes only numbers here: a size that is missing or not a number is written 0,
                // so that one odd candidate cannot keep the whole card out of the chat.
                c["width"] = size_of(v, "width");
                c["height"] = size_of(v, "height");
                c["by"] = s(v, "creatorName").value_or("");
                const auto site = site_of(s(v, "source"));
                // A local candidate is written as "pexels" here, whereas the shot rows above keep
                // "local".
                c["source"] = site == "local" ? std::string_view("pexels") : site;
                c["query"] = s(v, "query").value_or("");
                if (const auto secs = clip_seconds(v)) c["seconds"] = *secs;
                if (const auto l = license(v)) c["license"] = *l;
                cands.push_back(std::move(c));
            }
        }
        card["candidates"] = std::move(cands);
        cards.push_back(std::move(card));
    }
    o["parts"] = std::move(cards);
    return o;
}

}  // namespace kavro_run::files
