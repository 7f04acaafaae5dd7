#include "kavro_speech/tokenizer.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "kavro_core/icu_text.h"
#include "kavro_core/json.h"
#include "kavro_core/utf8.h"

namespace kavro_speech::tokenizer {

namespace bj = boost::json;

namespace {

// One step of the normaliser, in the file's order.
struct Norm {
    enum class Kind { Replace, Prepend, Lowercase } kind = Kind::Replace;
    std::string from, to;
};

// How a split keeps the delimiter.
enum class Keep { Removed, Isolated, WithPrevious, WithNext };

// One step of the pre-tokeniser.
struct Pre {
    std::string delimiter;  // split on this text
    Keep keep = Keep::Removed;
    std::optional<std::string> replace_space;  // Metaspace: spaces become this first
    bool prepend = false;                      // Metaspace: the replacement goes before the first piece
};

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const auto next = s.find(from, at);
        out.append(s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) break;
        out.append(to);
        at = next + from.size();
    }
    return out;
}

std::vector<std::string> split(const std::vector<std::string>& pieces, std::string_view delim, Keep keep) {
    std::vector<std::string> out;
    for (const auto& piece : pieces) {
        std::string_view s = piece;
        std::string carry;
        std::size_t at = 0;
        for (;;) {
            const auto next = delim.empty() ? std::string_view::npos : s.find(delim, at);
            if (next == std::string_view::npos) {
                carry.append(s.substr(at));
                if (!carry.empty()) out.push_back(std::move(carry));
                break;
            }
            std::string before = carry + std::string(s.substr(at, next - at));
            carry.clear();
            switch (keep) {
                case Keep::Removed:
                    if (!before.empty()) out.push_back(std::move(before));
                    break;
                case Keep::Isolated:
                    if (!before.empty()) out.push_back(std::move(before));
                    out.emplace_back(delim);
                    break;
                case Keep::WithPrevious:
                    out.push_back(std::move(before) + std::string(delim));
                    break;
                case Keep::WithNext:
                    if (!before.empty()) out.push_back(std::move(before));
                    carry = std::string(delim);
                    break;
            }
            at = next + delim.size();
        }
    }
    return out;
}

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

tl::expected<void, SpeechError> read_norm(const bj::value& v, std::vector<Norm>& out) {
    if (v.is_null()) return {};
    if (!v.is_object()) return tl::unexpected(std::string("the normalizer is not an object"));
    const auto& o = v.get_object();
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
        const auto behavior = text_at(o, "behavior").value_or("Removed");
        static const std::map<std::string, Keep, std::less<>> KEEP{{"Removed", Keep::Removed},
                                                                   {"Isolated", Keep::Isolated},
                                                                   {"MergedWithPrevious", Keep::WithPrevious},
                                                                   {"MergedWithNext", Keep::WithNext}};
        const auto it = KEEP.find(behavior);
        if (it == KEEP.end())
            return tl::unexpected(fmt::format("the Split behavior \"{}\" is not supported", behavior));
        out.push_back({*delim, it->second, std::nullopt, false});
        return {};
    }
    if (type == "Metaspace") {
        const auto replacement = text_at(o, "replacement").value_or("\u2581");
        const auto scheme = text_at(o, "prepend_scheme");
        bool prepend = scheme ? *scheme != "never" : true;
        if (const auto* add = o.if_contains("add_prefix_space"); add != nullptr && add->is_bool())
            prepend = add->get_bool();
        const auto* split_flag = o.if_contains("split");
        const bool splits = split_flag == nullptr || !split_flag->is_bool() || split_flag->get_bool();
        out.push_back({splits ? replacement : std::string(), Keep::WithNext, replacement, prepend});
        return {};
    }
    return tl::unexpected(fmt::format("the pre_tokenizer \"{}\" is not supported", type));
}

}  // namespace

struct Tokenizer::Impl {
    std::vector<Norm> norms;
    std::vector<Pre> pres;
    std::unordered_map<std::string, std::int64_t> vocab;
    // The merge of two tokens: its rank (earlier merges first) and the merged text.
    std::map<std::pair<std::string, std::string>, std::size_t> merges;
    bool byte_fallback = false;
    std::optional<std::int64_t> unk;
    // The template of one sequence: special ids, with -1 standing for the text's own ids.
    std::vector<std::int64_t> single{-1};

    [[nodiscard]] std::string normalized(std::string_view text) const {
        std::string s(text);
        for (const auto& n : norms) {
            switch (n.kind) {
                case Norm::Kind::Replace:
                    s = replace_all(s, n.from, n.to);
                    break;
                case Norm::Kind::Prepend:
                    if (!s.empty()) s = n.to + s;
                    break;
                case Norm::Kind::Lowercase:
                    s = kavro_core::icu_text::lower(s);
                    break;
            }
        }
        return s;
    }

    [[nodiscard]] std::vector<std::string> pieces(std::string s) const {
        std::vector<std::string> out{std::move(s)};
        for (const auto& p : pres) {
            if (p.replace_space) {
                for (auto& piece : out) {
                    piece = replace_all(piece, " ", *p.replace_space);
                    if (p.prepend && !piece.starts_with(*p.replace_space)) piece = *p.replace_space + piece;
                }
            }
            if (!p.delimiter.empty()) out = split(out, p.delimiter, p.keep);
        }
        std::erase_if(out, [](const std::string& piece) { return piece.empty(); });
        return out;
    }

    // The ids of one piece: its characters merged by rank, then looked up (bytes or the unknown id for the rest).
    tl::expected<void, SpeechError> bpe(const std::string& piece, std::vector<std::int64_t>& out) const {
        std::vector<std::string> symbols;
        for (std::size_t at = 0; at < piece.size();) {
            const std::size_t next = kavro_core::utf8::decode(piece, at).next;
            symbols.push_back(piece.substr(at, next - at));
            at = next;
        }
        for (;;) {
            std::size_t best = std::numeric_limits<std::size_t>::max(), at = 0;
            for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
                const auto it = merges.find({symbols[i], symbols[i + 1]});
                if (it != merges.end() && it->second < best) {
                    best = it->second;
                    at = i;
                }
            }
            if (best == std::numeric_limits<std::size_t>::max()) break;
            symbols[at] += symbols[at + 1];
            symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        }
        bool last_unknown = false;
        for (const auto& s : symbols) {
            if (const auto it = vocab.find(s); it != vocab.end()) {
                out.push_back(it->second);
                last_unknown = false;
                continue;
            }
            if (byte_fallback) {
                bool all = true;
                std::vector<std::int64_t> bytes;
                for (const unsigned char c : s) {
                    const auto b = vocab.find(fmt::format("<0x{:02X}>", c));
                    if (b == vocab.end()) {
                        all = false;
                        break;
                    }
                    bytes.push_back(b->second);
                }
                if (all) {
                    out.insert(out.end(), bytes.begin(), bytes.end());
                    last_unknown = false;
                    continue;
                }
            }
            if (!unk) return tl::unexpected(fmt::format("\"{}\" is not in the vocabulary", s));
            // Runs of unknown characters become one unknown token.
            if (!last_unknown) out.push_back(*unk);
            last_unknown = true;
        }
        return {};
    }
};

namespace {

tl::expected<void, SpeechError> read_model(const bj::object& m, Tokenizer::Impl& t) {
    if (text_at(m, "type").value_or("BPE") != "BPE")
        return tl::unexpected(fmt::format("the model \"{}\" is not supported", text_at(m, "type").value_or("")));
    const auto* vocab = m.if_contains("vocab");
    if (vocab == nullptr || !vocab->is_object()) return tl::unexpected(std::string("the model has no vocabulary"));
    for (const auto& [k, v] : vocab->get_object()) {
        if (!v.is_int64() && !v.is_uint64())
            return tl::unexpected(std::string("a vocabulary id is not a whole number"));
        t.vocab[std::string(k)] = v.is_int64() ? v.get_int64() : static_cast<std::int64_t>(v.get_uint64());
    }
    if (const auto* merges = m.if_contains("merges"); merges != nullptr && merges->is_array()) {
        std::size_t rank = 0;
        for (const auto& e : merges->get_array()) {
            std::pair<std::string, std::string> pair;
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
            t.merges.emplace(std::move(pair), rank++);
        }
    }
    t.byte_fallback = kavro_core::json::flag_of(m, "byte_fallback");
    if (const auto unk = text_at(m, "unk_token")) {
        if (const auto it = t.vocab.find(*unk); it != t.vocab.end()) t.unk = it->second;
    }
    return {};
}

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
            t.single.push_back(-1);
            continue;
        }
        const auto* sp = io->if_contains("SpecialToken");
        const auto* spo = sp != nullptr ? sp->if_object() : nullptr;
        const auto name = spo != nullptr ? text_at(*spo, "id") : std::nullopt;
        if (!name) return tl::unexpected(std::string("a template item is neither a sequence nor a special token"));
        const auto* entry =
            specials != nullptr && specials->is_object() ? specials->get_object().if_contains(*name) : nullptr;
        const auto* ids = entry != nullptr && entry->is_object() ? entry->get_object().if_contains("ids") : nullptr;
        if (ids != nullptr && ids->is_array()) {
            for (const auto& id : ids->get_array()) {
                if (!id.is_int64() && !id.is_uint64()) return tl::unexpected(std::string("a special id is not whole"));
                t.single.push_back(id.is_int64() ? id.get_int64() : static_cast<std::int64_t>(id.get_uint64()));
            }
        } else if (const auto it = t.vocab.find(*name); it != t.vocab.end()) {
            t.single.push_back(it->second);
        } else {
            return tl::unexpected(fmt::format("the special token \"{}\" has no id", *name));
        }
    }
    return {};
}

}  // namespace

tl::expected<Tokenizer, SpeechError> Tokenizer::from_json(std::string_view text) {
    auto parsed = kavro_core::json::parse(text);
    if (!parsed) return tl::unexpected(std::string("it is not JSON that reads"));
    if (!parsed->is_object()) return tl::unexpected(std::string("it is not a JSON object"));
    const auto& o = parsed->get_object();
    auto impl = std::make_unique<Impl>();
    const bj::value null;
    const auto at = [&](std::string_view key) -> const bj::value& {
        const auto* v = o.if_contains(key);
        return v != nullptr ? *v : null;
    };
    if (auto r = read_norm(at("normalizer"), impl->norms); !r) return tl::unexpected(r.error());
    if (auto r = read_pre(at("pre_tokenizer"), impl->pres); !r) return tl::unexpected(r.error());
    const auto* model = at("model").if_object();
    if (model == nullptr) return tl::unexpected(std::string("it has no model"));
    if (auto r = read_model(*model, *impl); !r) return tl::unexpected(r.error());
    if (auto r = read_template(at("post_processor"), *impl); !r) return tl::unexpected(r.error());
    return Tokenizer(std::move(impl));
}

Tokenizer::Tokenizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

tl::expected<std::vector<std::int64_t>, SpeechError> Tokenizer::encode(std::string_view text) const {
    std::vector<std::int64_t> ids;
    for (const auto& piece : impl_->pieces(impl_->normalized(text)))
        if (auto r = impl_->bpe(piece, ids); !r) return tl::unexpected(r.error());
    std::vector<std::int64_t> out;
    out.reserve(ids.size() + impl_->single.size());
    for (const auto id : impl_->single) {
        if (id == -1) {
            out.insert(out.end(), ids.begin(), ids.end());
        } else {
            out.push_back(id);
        }
    }
    return out;
}

}  // namespace kavro_speech::tokenizer
