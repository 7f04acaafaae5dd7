#include <kavro_core/json.h>
#include <kavro_core/requires.h>
#include <kavro_core/text.h>
#include <kavro_core/utf8.h>
#include <kavro_run/files.h>
#include <kavro_run/js.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_run::files {

namespace bj = boost::json;
using kavro_core::json::num_value;

namespace {

bj::value visual_json(const Visual& v) { return kavro_core::model::write_visual(v); }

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

std::optional<double> clip_seconds(const Visual& v) {
    if (v.kind != "video") return std::nullopt;
    const auto* d = v.extra.if_contains("durationSeconds");
    if (d == nullptr || !d->is_number()) return std::nullopt;
    const double x = d->to_number<double>();
    return x != 0 ? std::optional(x) : std::nullopt;
}

bj::value size_of(const Visual& v, std::string_view key) {
    const auto* x = v.extra.if_contains(key);
    if (x != nullptr && x->is_number() && std::isfinite(x->to_number<double>())) return *x;
    return 0;
}

}  // namespace

bj::object project_data(const ProjectHead& head, const run::Made& made) {
    bj::object o;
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
    for (std::size_t i = 0; i < made.phrases.size(); ++i) by_phrase.emplace_back(bj::array{});
    o["candidatesByPhrase"] = std::move(by_phrase);
    o["lineItems"] = bj::array{};
    o["candidatesByItem"] = bj::array{};
    const std::size_t np = made.phrases.size();
    if (!made.parts.empty()) {
        bj::array parts, by_part, queries;
        for (std::size_t i = 0; i < made.parts.size(); ++i) {
            parts.push_back(parts::part_json(made.parts[i]));
            const std::size_t idx = np + i;
            by_part.push_back(visual_list(idx < made.search.found.size() ? &made.search.found[idx] : nullptr));
            bj::array q;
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
    sources["search"] = bj::object{{"mix", head.mix},
                                   {"orientation", head.orientation},
                                   {"quality", head.quality},
                                   {"partial", made.search.pixabay_note.has_value() || made.search.pexels_limited},
                                   {"pixabay", made.pixabay}};
    o["sources"] = std::move(sources);
    if (!made.built.cuts.empty()) {
        bj::array order;
        for (const auto& pool : made.built.pools) {
            bj::array ids;
            for (const auto& v : pool) ids.emplace_back(v.id);
            order.push_back(std::move(ids));
        }
        o["candidateOrder"] = std::move(order);
    }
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

std::optional<std::string> s(const Visual& picture, std::string_view key) {
    const auto t = kavro_core::json::str_of(picture.extra, key);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

std::optional<std::string> license(const Visual& picture) {
    const auto* l = picture.extra.if_contains("license");
    if (l == nullptr || !l->is_object()) return std::nullopt;
    const auto* name = l->get_object().if_contains("name");
    if (name == nullptr || !name->is_string() || name->get_string().empty()) return std::nullopt;
    return kavro_core::text::utf16_prefix(std::string_view(name->get_string()), 100);
}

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
    o["weak"] = static_cast<std::uint64_t>(
        std::ranges::count_if(made.built.cuts, [](const timeline::Cut& c) { return c.weak.value_or(false); }));
    o["format"] = fmt::format("{} \u00b7 {}", orientation == "portrait" ? "9:16" : "16:9", quality);
    if (made.state.no_check) o["unchecked"] = true;
    bj::array shots;
    for (const auto& cut : made.built.cuts) {
        bj::object row;
        row["line"] = cut.phrase_index;
        row["part"] = cut.item_index ? bj::value(*cut.item_index) : bj::value(-1);
        row["start"] = num_value(cut.start);
        row["end"] = num_value(cut.end);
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
        if (idx < made.built.pools.size()) {
            const auto& pool = made.built.pools[idx];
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

// ---- Chat texts ---------------------------------------------------------------------------------------------------

bj::object said(bj::array says, std::string text) {
    bj::object o;
    o["type"] = "ai-text";
    o["text"] = std::move(text);
    o["says"] = std::move(says);
    return o;
}

bj::object intro_says(std::uint64_t words, std::uint64_t lines, std::string_view first) {
    const auto seconds = static_cast<std::uint64_t>(std::floor(static_cast<double>(words) / 150.0 * 60.0 + 0.5));
    const std::string quote = fmt::format("\n\n> {}", first);
    bj::array says;
    says.push_back(bj::object{{"key", "chat.say.intro"},
                              {"params", bj::object{{"lines", lines}, {"words", words}, {"seconds", seconds}}}});
    says.push_back(bj::object{{"text", quote}});
    return said(std::move(says), fmt::format("Got the script \u2014 {} lines, {} words, about {} seconds.{}", lines,
                                             words, seconds, quote));
}

bj::object plain_says(std::string_view key, const bj::value& params) {
    bj::object entry;
    entry["key"] = key;
    if (!params.is_null()) entry["params"] = params;
    const auto param = [&](std::string_view name) -> std::string {
        const auto* o = params.if_object();
        const auto* v = o ? o->if_contains(name) : nullptr;
        return v && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    std::string text;
    if (key == "chat.say.overLimit") {
        text = fmt::format("The script has {} words \u2014 up to 5,000 words work. Shorten it and send it again.",
                           param("words"));
    } else if (key == "chat.say.voiceSaved") {
        text = "The voice is already made \u2014 nothing is spent again.";
    } else if (key == "chat.say.missingKeys") {
        text = fmt::format("Add the {} API key in Settings \u203a AI & keys, then press Continue.", param("names"));
    } else if (key == "chat.say.noKeywordAi") {
        text = fmt::format(
            "No AI is set up for the parts ({}). Set one up in Settings \u203a AI & keys, then press Continue.",
            param("chosen"));
    } else if (key == "chat.say.nothingSpent") {
        text = "Nothing was spent. To go on, pick the voice again \u2014 or upload your own recording there.";
    }
    return said(bj::array{std::move(entry)}, std::move(text));
}

bj::object done_says(const bj::value& card, std::span<const std::string> unkept) {
    const auto* o = card.if_object();
    std::uint64_t seconds = 0;
    if (const auto* d = o ? o->if_contains("duration") : nullptr; d && d->is_number()) {
        const double x = std::floor(d->to_number<double>() + 0.5);
        if (x > 0 && std::isfinite(x)) seconds = static_cast<std::uint64_t>(x);
    }
    const auto count = [&](std::string_view key) -> std::uint64_t {
        const auto* v = o ? o->if_contains(key) : nullptr;
        if (v == nullptr) return 0;
        if (v->is_uint64()) return v->get_uint64();
        if (v->is_int64() && v->get_int64() >= 0) return static_cast<std::uint64_t>(v->get_int64());
        return 0;
    };
    const std::uint64_t cuts = count("cuts");
    const std::uint64_t weak = count("weak");
    bj::array says;
    says.push_back(bj::object{{"key", "chat.say.done"}, {"params", bj::object{{"seconds", seconds}, {"cuts", cuts}}}});
    if (weak > 0) says.push_back(bj::object{{"key", "chat.say.doneWeak"}, {"params", bj::object{{"count", weak}}}});
    std::string text = fmt::format("The video is ready \u2014 {} seconds, {} cuts", seconds, cuts);
    if (weak == 1) {
        text += " \u00b7 1 weak cut (amber in the editor)";
    } else if (weak > 1) {
        text += fmt::format(" \u00b7 {} weak cuts (amber in the editor)", weak);
    }
    if (!unkept.empty()) {
        std::vector<std::string> makers;
        for (const auto& m : unkept) {
            if (std::find(makers.begin(), makers.end(), m) == makers.end()) makers.push_back(m);
        }
        const std::string more =
            unkept.size() == 1
                ? fmt::format(" \u00b7 1 cut couldn\u2019t be kept on this computer and shows black: {}",
                              fmt::join(makers, ", "))
                : fmt::format(" \u00b7 {} cuts couldn\u2019t be kept on this computer and show black: {}",
                              unkept.size(), fmt::join(makers, ", "));
        says.push_back(bj::object{{"text", more}});
        text += more;
    }
    return said(std::move(says), std::move(text));
}

std::string first_line(std::string_view script) {
    std::size_t end = script.size();
    std::size_t at = 0;
    while (at < script.size()) {
        const auto d = kavro_core::utf8::decode(script, at);
        if (d.c == U'\n') {
            end = at;
            break;
        }
        if (d.c == U'.' || d.c == U'!' || d.c == U'?') {
            if (d.next >= script.size() || js::is_space(kavro_core::utf8::decode(script, d.next).c)) {
                end = d.next;
                break;
            }
        }
        at = d.next;
    }
    const std::string_view line = script.substr(0, end);
    if (kavro_core::text::utf16_length(line) <= 300) return std::string(line);
    return js::slice16(line, 300) + "\u2026";
}

std::string chat_title_for(std::string_view text) {
    const auto words = js::words(text);
    std::string joined;
    for (std::size_t i = 0; i < words.size() && i < 6; ++i) {
        if (i > 0) joined += ' ';
        joined += words[i];
    }
    std::string cut = js::slice16(joined, 200);
    return cut.empty() ? std::string("New chat") : cut;
}

}  // namespace kavro_run::files
