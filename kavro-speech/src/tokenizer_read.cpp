/*
 * Builds a Tokenizer from the text of a tokenizer JSON file. from_json parses it and hands each
 * section to a reader that fills part of one Impl: normalizers, pre-tokenizers, the model with its
 * vocabulary and merges, then the template for special tokens. The model has to be read before the
 * template, which may look names up in the vocabulary. Section types without support are refused
 * with an error, since skipping one would give different ids without notice. Only the model is
 * required; the other sections may be absent or null.
 */
#include "kavro_speech/tokenizer.h"

#include "detail/tokenizer_parts.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <optional>
#include <utility>

#include "kavro_core/json.h"

namespace kavro_speech::tokenizer {

namespace bj = boost::json;

namespace {

// An absent key and a value of another type both give none, so a caller's value_or default covers
// the two cases alike.
std::optional<std::string> text_at(const bj::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_string() ? std::optional<std::string>(std::string(v->get_string())) : std::nullopt;
}

// A pattern given as {"String": "..."}; none for a regular expression or anything else.
std::optional<std::string> string_pattern(const bj::object& o) {
    const auto* p = o.if_contains("pattern");
    if (p == nullptr || !p->is_object()) return std::nullopt;
    return text_at(p->get_object(), "String");
}

// Appends normalizers to `out` in the order they must run. A Sequence is read by recursion, so
// nested lists end up as one flat list. After an error `out` may hold the earlier steps, which
// from_json discards with the Impl.
tl::expected<void, SpeechError> read_norm(const bj::value& v, std::vector<Norm>& out) {
    if (v.is_null()) return {};
    if (!v.is_object()) return tl::unexpected(std::string("the normalizer is not an object"));
    const auto& o = v.get_object();
    // A missing type becomes an empty string, matches no branch and ends in the error at the
    // bottom.
    const auto type = text_at(o, "type").value_or("");
    if (type == "Sequence") {
        const auto* list = o.if_contains("normalizers");
        if (list == nullptr || !list->is_array())
            return tl::unexpected(std::string("a normalizer sequence has no list"));
        for (const auto& n : list->get_array())
            if (auto r = read_norm(n, out); !r) return r;
        return {};
    }
    if (type == "Replace") {
        const auto from = string_pattern(o);
        const auto to = text_at(o, "content");
        // Replacement at encoding time is a literal search, so a regular expression can't be
        // honoured and is refused here.
        if (!from || !to) return tl::unexpected(std::string("a Replace normalizer without a plain text pattern"));
        out.push_back({Norm::Kind::Replace, *from, *to});
        return {};
    }
    if (type == "Prepend") {
        const auto to = text_at(o, "prepend");
        if (!to) return tl::unexpected(std::string("a Prepend normalizer without its text"));
        out.push_back({Norm::Kind::Prepend, "", *to});
        return {};
    }
    if (type == "Lowercase") {
        out.push_back({Norm::Kind::Lowercase, "", ""});
        return {};
    }
    return tl::unexpected(fmt::format("the normalizer \"{}\" is not supported", type));
}

// Flattens sequences as read_norm does. Each Split or Metaspace adds one Pre step, and the two
// differ in whether the step also rewrites spaces.
tl::expected<void, SpeechError> read_pre(const bj::value& v, std::vector<Pre>& out) {
    if (v.is_null()) return {};
    if (!v.is_object()) return tl::unexpected(std::string("the pre_tokenizer is not an object"));
    const auto& o = v.get_object();
    const auto type = text_at(o, "type").value_or("");
    if (type == "Sequence") {
        const auto* list = o.if_contains("pretokenizers");
        if (list == nullptr || !list->is_array())
            return tl::unexpected(std::string("a pre_tokenizer sequence has no list"));
        for (const auto& n : list->get_array())
            if (auto r = read_pre(n, out); !r) return r;
        return {};
    }
    if (type == "Split") {
        const auto delim = string_pattern(o);
        if (!delim) return tl::unexpected(std::string("a Split pre_tokenizer without a plain text pattern"));
        if (kavro_core::json::flag_of(o, "invert")) return tl::unexpected(std::string("an inverted Split"));
        // A missing behavior means Removed, but a name outside the table is an error and doesn't
        // fall back to that default.
        const auto behavior = text_at(o, "behavior").value_or("Removed");
        static const std::map<std::string, Keep, std::less<>> KEEP{{"Removed", Keep::Removed},
                                                                   {"Isolated", Keep::Isolated},
                                                                   {"MergedWithPrevious", Keep::WithPrevious},
                                                                   {"MergedWithNext", Keep::WithNext}};
        const auto it = KEEP.find(behavior);
        if (it == KEEP.end())
            return tl::unexpected(fmt::format("the Split behavior \"{}\" is not supported", behavior));
        // With no replacement string, this step cuts at the delimiter and leaves spaces alone.
        out.push_back({*delim, it->second, std::nullopt, false});
        return {};
    }
    if (type == "Metaspace") {
        const auto replacement = text_at(o, "replacement").value_or("\u2581");
        const auto scheme = text_at(o, "prepend_scheme");
        // Without a scheme the marker is prepended, and so it is for any scheme but "never". A
        // boolean add_prefix_space, when present, overrides the scheme.
        bool prepend = scheme ? *scheme != "never" : true;
        if (const auto* add = o.if_contains("add_prefix_space"); add != nullptr && add->is_bool())
            prepend = add->get_bool();
        const auto* split_flag = o.if_contains("split");
        // Splitting is on unless the flag is explicitly false.
        const bool splits = split_flag == nullptr || !split_flag->is_bool() || split_flag->get_bool();
        // An empty delimiter tells the cutting step to leave the piece whole, while spaces are
        // still replaced. With splitting on, WithNext puts the marker at the head of each word:
        // "▁a▁b" gives ▁a and ▁b.
        out.push_back({splits ? replacement : std::string(), Keep::WithNext, replacement, prepend});
        return {};
    }
    return tl::unexpected(fmt::format("the pre_tokenizer \"{}\" is not supported", type));
}

}  // namespace

namespace {

// Fills the vocabulary first because the unknown token is looked up in it. A model without a type
// is taken as BPE.
tl::expected<void, SpeechError> read_model(const bj::object& m, Tokenizer::Impl& t) {
    if (text_at(m, "type").value_or("BPE") != "BPE")
        return tl::unexpected(fmt::format("the model \"{}\" is not supported", text_at(m, "type").value_or("")));
    const auto* vocab = m.if_contains("vocab");
    if (vocab == nullptr || !vocab->is_object()) return tl::unexpected(std::string("the model has no vocabulary"));
    for (const auto& [k, v] : vocab->get_object()) {
        // A number written as 1.0 parses as a double and is refused, as are strings.
        if (!v.is_int64() && !v.is_uint64())
            return tl::unexpected(std::string("a vocabulary id is not a whole number"));
        t.vocab[std::string(k)] = v.is_int64() ? v.get_int64() : static_cast<std::int64_t>(v.get_uint64());
    }
    // Merges are optional; without them each code point stays a symbol of its own.
    if (const auto* merges = m.if_contains("merges"); merges != nullptr && merges->is_array()) {
        // The position in the list is the rank, and bpe joins the lowest rank first, so the file's
        // order must be kept.
        std::size_t rank = 0;
        for (const auto& e : merges->get_array()) {
            std::pair<std::string, std::string> pair;
            // A merge comes either as one string, "t h", or as an array, ["t", "h"]. The string is
            // cut at its first space, so a first token that contains a space can only be given in
            // the array form.
            if (e.is_string()) {
                const std::string_view s = e.get_string();
                const auto space = s.find(' ');
                if (space == std::string_view::npos) return tl::unexpected(std::string("a merge is not two tokens"));
                pair = {std::string(s.substr(0, space)), std::string(s.substr(space + 1))};
            } else if (e.is_array() && e.get_array().size() == 2 && e.get_array()[0].is_string() &&
                       e.get_array()[1].is_string()) {
                pair = {std::string(e.get_array()[0].get_string()), std::string(e.get_array()[1].get_string())};
            } else {
                return tl::unexpected(std::string("a merge is not two tokens"));
            }
            // emplace keeps the first of two equal pairs, and with it the better rank. The counter
            // still advances, so later merges keep the rank of their position.
            t.merges.emplace(std::move(pair), rank++);
        }
    }
    t.byte_fallback = kavro_core::json::flag_of(m, "byte_fallback");
    if (const auto unk = text_at(m, "unk_token")) {
        // A name missing from the vocabulary is no error here. unk stays unset, and encoding then
        // fails on a symbol it can't express.
        if (const auto it = t.vocab.find(*unk); it != t.vocab.end()) t.unk = it->second;
    }
    return {};
}

// Turns the template's "single" list into a flat list of ids that encode copies around the text. A
// null section returns early and leaves t.single as it was. It must run after read_model, because
// the vocabulary is the fallback for special tokens.
tl::expected<void, SpeechError> read_template(const bj::value& v, Tokenizer::Impl& t) {
    if (v.is_null()) return {};
    if (!v.is_object()) return tl::unexpected(std::string("the post_processor is not an object"));
    const auto& o = v.get_object();
    const auto type = text_at(o, "type").value_or("");
    if (type != "TemplateProcessing")
        return tl::unexpected(fmt::format("the post_processor \"{}\" is not supported", type));
    const auto* single = o.if_contains("single");
    const auto* specials = o.if_contains("special_tokens");
    if (single == nullptr || !single->is_array()) return tl::unexpected(std::string("the template has no single form"));
    t.single.clear();
    for (const auto& item : single->get_array()) {
        const auto* io = item.if_object();
        if (io == nullptr) return tl::unexpected(std::string("a template item is not an object"));
        if (io->contains("Sequence")) {
            // Marks the place of the text's own ids, which encode puts in for each -1.
            t.single.push_back(-1);
            continue;
        }
        const auto* sp = io->if_contains("SpecialToken");
        const auto* spo = sp != nullptr ? sp->if_object() : nullptr;
        const auto name = spo != nullptr ? text_at(*spo, "id") : std::nullopt;
        if (!name) return tl::unexpected(std::string("a template item is neither a sequence nor a special token"));
        // Ids listed under special_tokens win over the vocabulary. One name may stand for several:
        // with ids [1, 2], both are added in that order.
        const auto* entry =
            specials != nullptr && specials->is_object() ? specials->get_object().if_contains(*name) : nullptr;
        const auto* ids = entry != nullptr && entry->is_object() ? entry->get_object().if_contains("ids") : nullptr;
        if (ids != nullptr && ids->is_array()) {
            for (const auto& id : ids->get_array()) {
                if (!id.is_int64() && !id.is_uint64()) return tl::unexpected(std::string("a special id is not whole"));
                t.single.push_back(id.is_int64() ? id.get_int64() : static_cast<std::int64_t>(id.get_uint64()));
            }
        } else if (const auto it = t.vocab.find(*name); it != t.vocab.end()) {
            // Reached when special_tokens has no id list for the name.
            t.single.push_back(it->second);
        } else {
            return tl::unexpected(fmt::format("the special token \"{}\" has no id", *name));
        }
    }
    return {};
}

}  // namespace

// Returns a Tokenizer only when every section was read; on any error the half-filled Impl is
// destroyed with its unique_ptr.
tl::expected<Tokenizer, SpeechError> Tokenizer::from_json(std::string_view text) {
    auto parsed = kavro_core::json::parse(text);
    if (!parsed) return tl::unexpected(std::string("it is not JSON that reads"));
    if (!parsed->is_object()) return tl::unexpected(std::string("it is not a JSON object"));
    const auto& o = parsed->get_object();
    auto impl = std::make_unique<Impl>();
    // Lets an absent key and an explicit null take the same path in the readers. `at` returns a
    // reference to it, so it has to outlive those calls.
    const bj::value null;
    const auto at = [&](std::string_view key) -> const bj::value& {
        const auto* v = o.if_contains(key);
        return v != nullptr ? *v : null;
    };
    if (auto r = read_norm(at("normalizer"), impl->norms); !r) return tl::unexpected(r.error());
    if (auto r = read_pre(at("pre_tokenizer"), impl->pres); !r) return tl::unexpected(r.error());
    // if_object gives a null pointer for an absent, null or non-object model, so one check covers
    // all three.
    const auto* model = at("model").if_object();
    if (model == nullptr) return tl::unexpected(std::string("it has no model"));
    if (auto r = read_model(*model, *impl); !r) return tl::unexpected(r.error());
    if (auto r = read_template(at("post_processor"), *impl); !r) return tl::unexpected(r.error());
    return Tokenizer(std::move(impl));
}

}  // namespace kavro_speech::tokenizer
