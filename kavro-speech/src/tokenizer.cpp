/*
 * Turns text into token ids by byte-pair merging, using rules already held in the Impl. encode
 * normalizes the text, cuts it into pieces, merges each piece into vocabulary entries and finally
 * sets the ids into a template with any special tokens. Normalizing and cutting steps run in
 * stored order, each on the result of the one before. One piece that can't be encoded fails the
 * whole text.
 */
#include "kavro_speech/tokenizer.h"

#include "detail/tokenizer_parts.h"

#include <fmt/format.h>

#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "kavro_core/icu_text.h"
#include "kavro_core/utf8.h"

namespace kavro_speech::tokenizer {

namespace {

// Scans left to right and doesn't search the inserted text again, so replacing "aa" with "b" in
// "aaa" gives "ba".
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match at the same place forever, since `at` would not move.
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

// Cuts every piece at each delimiter; `keep` says where the delimiter goes. "a_b_" cut at "_"
// gives a, b for Removed; a, _, b, _ for Isolated; a_, b_ for WithPrevious; and a, _b, _ for
// WithNext.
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
            // carry holds the delimiter of the previous match under WithNext and is empty
            // otherwise, so it belongs in front of this stretch.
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

}  // namespace

std::string Tokenizer::Impl::normalized(std::string_view text) const {
    std::string s(text);
    for (const auto& n : norms) {
        switch (n.kind) {
            case Norm::Kind::Replace:
                s = replace_all(s, n.from, n.to);
                break;
            case Norm::Kind::Prepend:
                // Empty text stays empty, so it yields no pieces instead of a lone prefix.
                if (!s.empty()) s = n.to + s;
                break;
            case Norm::Kind::Lowercase:
                s = kavro_core::icu_text::lower(s);
                break;
        }
    }
    return s;
}

std::vector<std::string> Tokenizer::Impl::pieces(std::string s) const {
    std::vector<std::string> out{std::move(s)};
    for (const auto& p : pres) {
        // Spaces are replaced before the cut because the delimiter can be the replacement itself.
        // With "_" as both, prepending and WithNext, "a b" becomes "_a_b" and then _a, _b.
        if (p.replace_space) {
            for (auto& piece : out) {
                piece = replace_all(piece, " ", *p.replace_space);
                // The check avoids a doubled marker when the piece began with a space.
                if (p.prepend && !piece.starts_with(*p.replace_space)) piece = *p.replace_space + piece;
            }
        }
        if (!p.delimiter.empty()) out = split(out, p.delimiter, p.keep);
    }
    std::erase_if(out, [](const std::string& piece) { return piece.empty(); });
    return out;
}

// Starts from single code points and keeps joining the neighbouring pair of lowest rank until no
// pair has a rule. If (b, c) ranks 0 and (a, b) ranks 1, "abc" becomes a, bc. Ids are appended to
// `out`, which on failure may already hold some.
tl::expected<void, SpeechError> Tokenizer::Impl::bpe(const std::string& piece, std::vector<std::int64_t>& out) const {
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
            // Strictly less, so the leftmost of equal pairs is joined first.
            if (it != merges.end() && it->second < best) {
                best = it->second;
                at = i;
            }
        }
        if (best == std::numeric_limits<std::size_t>::max()) break;
        symbols[at] += symbols[at + 1];
        // Just one pair is joined per pass, because the new symbol may form a better-ranked pair
        // with its neighbours.
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    bool last_unknown = false;
    for (const auto& s : symbols) {
        if (const auto it = vocab.find(s); it != vocab.end()) {
            out.push_back(it->second);
            last_unknown = false;
            continue;
        }
        // A symbol outside the vocabulary can be spelled as its UTF-8 bytes: "é" becomes <0xC3>,
        // <0xA9>. The ids are gathered apart so that nothing is added unless every byte has an
        // entry.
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
    // In the template, -1 marks where the text's ids go. {2, -1, 3} with ids {7, 8} gives 2, 7, 8,
    // 3.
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
