// What a drawing thread keeps of one frame for the frames after it, and the rule that keeps it sound.
//
// A thing made of a picture (a still laid in the frame, a still's halved levels, a ground's codes, whether a still is
// opaque) is kept by the thread that made it, in a `ThreadKeep`, under a key of all it was made of. The pictures among
// that are known by their share (`MadeOf`), held weakly: a keep holds no picture alive, and a share that has gone
// matches nothing, not even bytes that came to lie where its bytes lay. Shared bytes are never written: bytes are
// written again only once taken out of their share (`kavro_core::buffers::Recycler::taken_alone`), which ends the
// share, and are then shared anew. So a share that is alive holds the bytes its keeps were made of, and a thing is
// never given for bytes it was not made of. What a keep gives out it holds itself (a laid still), so nothing writes
// those bytes while it is kept either.
//
// What a drawing thread keeps, at most, drawing frames of w × h (in bytes; at 1920 × 1080):
//   stills as they were laid (`laid_once`,     `STILLS_KEPT` (2) pictures, each of the frame (≤ 4wh)     16.6 MB
//     `scaled_bottom`)                          or a still as it was read
//   a still's halved levels (`zoom_into_frame`) 1 chain: a third of the still's RGBA (a 3:2 photo,        2.3 MB
//                                               read at most the frame's height)
//   the black a picture is laid on (`on_black`) 1 frame of RGBA: 4wh                                      8.3 MB
//   a ground's codes (`ground_codes`)           1: its 4:2:0 in 1/64 code, 3wh                            6.2 MB
//   a ground's 4:2:0 blocks (`GroundPlanes`)    1: planes, pixels and marks, 6.5wh                       13.5 MB
//   whether a still is opaque (`opaque_still`)  1 answer                                                     —
// 21.5wh and a third of a still's bytes in all, 47 MB at 1080p, for as long as the thread lives; the pictures they
// were made of go when their holders let go of them. Besides, each thread that blurs (a drawing thread, and the row
// pool's helpers, at most three for the process, a plane of 4:2:0 each) keeps two areas of floats to work in
// (`blur_channel`), grown to the largest channel it blurred and never shrunk (≤ 2 × 4wh, 16.6 MB): working memory,
// which nothing reads from one frame to the next.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace kavro_render::frames {

/// The stills laid last a drawing thread keeps: those of a frame (a dissolve between two photos draws both at each
/// frame).
constexpr std::size_t STILLS_KEPT = 2;

/// The share of picture bytes something was made of, held weakly. Equal only to the same share while it is alive: a
/// share that has gone is equal to none (not to itself either), and neither is no share.
class MadeOf {
  public:
    MadeOf() = default;
    explicit MadeOf(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) : of_(bytes), at_(bytes.get()) {}

    /// Whether the share has gone (or there was none): nothing made of it can be asked for again.
    [[nodiscard]] bool gone() const { return of_.expired(); }

    // The same owner held weakly keeps its control block where it is, so no other share takes its place while either
    // is held; the address tells apart bytes an owner shares beside others of its own.
    friend bool operator==(const MadeOf& a, const MadeOf& b) {
        return a.at_ == b.at_ && !a.of_.owner_before(b.of_) && !b.of_.owner_before(a.of_) && !a.gone();
    }

  private:
    std::weak_ptr<const std::vector<std::uint8_t>> of_;
    const std::vector<std::uint8_t>* at_ = nullptr;
};

/// Up to `N` things made, one per key, kept by the one thread that holds the keep (`thread_local` where it is used),
/// the latest asked for first. A key is all a thing was made of, compared whole (`==`); a key that says it is `gone()`
/// (a picture it holds as `MadeOf` has gone) is let go at the next look.
template <class Key, class Made, std::size_t N>
class ThreadKeep {
    static_assert(N > 0);

  public:
    /// The thing kept for `key`; else the one `make` gives, kept for it in place of the thing asked for longest ago
    /// (which goes before the new one is made: `N` at most at any time). `make` gives a `Made`, or an optional one:
    /// none is kept none, and given as null. The thing given stays where it is until the next call.
    template <class Make>
    Made* of(const Key& key, const Make& make) {
        if constexpr (requires(const Key& k) { k.gone(); })
            std::erase_if(kept_, [](const Kept& k) { return k.key.gone(); });
        const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
        if (it != kept_.end()) {
            std::rotate(kept_.begin(), it, it + 1);
            return &kept_.front().made;
        }
        if (kept_.size() == N) kept_.pop_back();
        auto made = make();
        if constexpr (std::is_same_v<decltype(made), std::optional<Made>>) {
            if (!made) return nullptr;
            kept_.insert(kept_.begin(), Kept{key, std::move(*made)});
        } else {
            kept_.insert(kept_.begin(), Kept{key, std::move(made)});
        }
        return &kept_.front().made;
    }

  private:
    struct Kept {
        Key key;
        Made made;
    };

    std::vector<Kept> kept_;  // latest asked for first
};

}  // namespace kavro_render::frames
