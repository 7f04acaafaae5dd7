// Running a sound chain, and the cache of recent results of chains with clean steps.
#include "kavro_core/hash.h"
#include "kavro_core/sound/chain.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <deque>
#include <mutex>

namespace kavro_core::sound::chain {

namespace {

// Most results held at once; a ninth pushes out the one stored first.
constexpr std::size_t KEPT = 8;
constexpr std::size_t SAMPLE_STRIDE = 61;

// SipHash-1-3 over each channel's length (64-bit little-endian) and the bits of every 61st sample (32-bit
// little-endian).
std::uint64_t samples_hash(const Channels& channels) {
    std::string bytes;
    const auto put = [&](std::uint64_t v, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    for (const Channel& c : channels) {
        // The length ahead of the samples marks where each channel begins; without it, the same
        // samples split differently among channels could give the same bytes. A channel of 48000
        // samples adds 8 bytes of length and 787 samples of 4 bytes.
        put(c.size(), 8);
        for (std::size_t i = 0; i < c.size(); i += SAMPLE_STRIDE) put(std::bit_cast<std::uint32_t>(c[i]), 4);
    }
    return hash::siphash13(bytes);
}

// All four fields must match for a kept result to be reused. `frames` is the first channel's
// length; the lengths of the others count through the hash.
struct Key {
    std::size_t frames;
    std::uint32_t rate;
    std::string text;
    std::uint64_t hash;
    bool operator==(const Key&) const = default;
};

// The lock guards `entries`, so hold it for every read or write of them.
struct Kept {
    std::mutex lock;
    std::deque<std::pair<Key, Channels>> entries;  // oldest first
};

Kept& kept_chains() {
    static Kept kept;
    return kept;
}

bool has_active_clean_step(const Chain& chain) {
    for (const SoundFx& s : chain) {
        if (!s.off && s.kind.tag() == Kind::Tag::Clean) return true;
    }
    return false;
}

}  // namespace

// Builds the chain part of the cache key. Numbers go in as their exact bits, so values that would
// print alike still differ, and each setting name is preceded by its length, so a name containing
// ':' or '=' can't be mistaken for a separator. Steps that are off are included as well.
std::string chain_text(const Chain& chain) {
    std::string out;
    for (const SoundFx& s : chain) {
        fmt::format_to(std::back_inserter(out), "{}:{}:{}:{}", static_cast<int>(s.kind.tag()), s.kind.index(),
                       std::bit_cast<std::uint64_t>(s.value), s.off ? 1 : 0);
        if (s.params) {
            for (const auto& [k, v] : *s.params) {
                fmt::format_to(std::back_inserter(out), ",{}:{}={}", k.size(), k, std::bit_cast<std::uint64_t>(v));
            }
        }
        out += ';';
    }
    return out;
}

// Each step that is on works on the output of the one before it, so order matters. An empty chain,
// or one with all steps off, returns a plain copy.
Channels run_chain(const Channels& channels, std::uint32_t rate, const Chain& chain) {
    Channels out = channels;
    const auto r = static_cast<double>(rate);
    for (const SoundFx& s : chain) {
        if (s.off) continue;
        switch (s.kind.tag()) {
            case Kind::Tag::Voice: {
                std::optional<voice_fx::Params> p;
                if (s.params) p = *s.params;
                out = voice_fx::apply_voice_fx(out, std::get<voice_fx::VoiceKind>(s.kind.sub), p, r, s.value);
                break;
            }
            case Kind::Tag::Treatment:
                out = treatments::apply_treatment(out, std::get<treatments::TreatmentKind>(s.kind.sub), r, s.value);
                break;
            case Kind::Tag::Clean:
                out = clean::apply_clean(out, std::get<clean::CleanKind>(s.kind.sub), s.params, r, s.value);
                break;
        }
    }
    return out;
}

// Only chains with a clean step switched on go through the cache; others are run afresh and leave
// the kept results untouched.
Channels apply_chain(const Channels& channels, std::uint32_t rate, const Chain& chain) {
    if (!has_active_clean_step(chain)) return run_chain(channels, rate, chain);
    Key key{channels.empty() ? 0 : channels[0].size(), rate, chain_text(chain), samples_hash(channels)};
    Kept& kept = kept_chains();
    {
        const std::lock_guard guard(kept.lock);
        for (const auto& [k, output] : kept.entries) {
            // The result is copied out while the lock is still held, so another thread can't drop
            // the entry in the middle of the copy. A hit doesn't move the entry, so age counts
            // from storing, not from last use.
            if (k == key) return output;
        }
    }
    // Runs without the lock so that a long chain doesn't hold up other threads. Two threads may
    // therefore compute and store the same key; the lookup takes the first match, and the spare
    // ages out.
    Channels out = run_chain(channels, rate, chain);
    const std::lock_guard guard(kept.lock);
    kept.entries.emplace_back(std::move(key), out);
    if (kept.entries.size() > KEPT) kept.entries.pop_front();
    return out;
}

void forget_kept_chains() {
    Kept& kept = kept_chains();
    const std::lock_guard guard(kept.lock);
    kept.entries.clear();
}

std::size_t kept_chain_count() {
    Kept& kept = kept_chains();
    const std::lock_guard guard(kept.lock);
    return kept.entries.size();
}

}  // namespace kavro_core::sound::chain
