// The CEA-708 service layer of MCC files: the service-1 writer's windows and packets.
#include <unicode/utf8.h>

#include <algorithm>

#include "detail/cea708_chars.h"
#include "detail/text.h"
#include "vellumrig_captions/mcc.h"
#include "vellumrig_captions/srt.h"

namespace vellumrig_captions::mcc {

using namespace cea708;

namespace {

constexpr std::size_t MAX_BLOCK = 32;        // block data stays below this many bytes
constexpr std::size_t PAIRS_PER_FRAME = 18;  // the CEA-708 triplets of a 29.97 CDP
// These two limits bound only the size declared in `define_window`.
constexpr std::size_t MAX_WINDOW_ROWS = 12;
constexpr std::size_t MAX_WINDOW_COLUMNS = 42;

// An atom is a run of bytes that `packets` never splits between two blocks, so a command stays
// with its parameters.
std::string atom(std::initializer_list<unsigned> bytes) {
    std::string out;
    for (const unsigned b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// DefineWindow: hidden, row and column lock, priority 0, anchored at the bottom centre of the screen (relative
// position 90 % down, 50 % across), window and pen style 1.
std::string define_window(unsigned w, std::size_t rows, std::size_t columns) {
    // `rows` and `columns` must be at least 1, because both are sent less one and zero would wrap.
    // Window 0 with 2 rows of 20 columns gives 98 18 DA 32 71 13 09.
    return atom(
        {0x98 + w, 0x18, 0xDA, 0x32, 0x70 + static_cast<unsigned>(rows - 1), static_cast<unsigned>(columns - 1), 0x09});
}

}  // namespace

// ASCII and Latin-1 characters keep their value as a single byte, while a G2 character takes two
// bytes, the 0x10 prefix and its code. A character with no code becomes "?", so no character of a
// row is dropped.
std::string char_atom(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    if (c == NOTE) return atom({0x7F});
    if (c >= 0xA0 && c <= 0xFF) return atom({static_cast<unsigned>(c)});
    for (const G2& g : G2_SET)
        if (g.c == c) return atom({0x10, g.code});
    return "?";
}

// Fills blocks greedily and wraps each as one packet for service 1. `counter` runs on across
// calls, and its low two bits become the sequence number. No atoms give no packet, so callers that
// take `front()` must pass at least one.
std::vector<std::string> packets(const std::vector<std::string>& atoms, std::uint8_t& counter) {
    std::vector<std::string> out;
    std::string block;
    const auto close = [&] {
        // `t` is the packet's whole length, made even because bytes travel in pairs. A block of 5
        // bytes gives 8: packet header, block header 0x25, the block and a zero byte. The longest
        // block, 31 bytes, gives 34 bytes or 17 pairs, which still fits one frame.
        const std::size_t s = block.size(), t = s % 2 == 0 ? s + 2 : s + 3;
        std::string p = atom({static_cast<unsigned>((counter & 3u) << 6 | t / 2), 0x20 | static_cast<unsigned>(s)});
        p += block;
        if (s % 2 != 0) p.push_back('\0');
        out.push_back(std::move(p));
        counter = static_cast<std::uint8_t>(counter + 1);
        block.clear();
    };
    for (const std::string& a : atoms) {
        if (block.size() + a.size() >= MAX_BLOCK) close();
        block += a;
    }
    if (!block.empty()) close();
    return out;
}

std::vector<DtvPair> pairs_of(std::string_view packet) {
    std::vector<DtvPair> out;
    for (std::size_t i = 0; i < packet.size(); i += 2)
        out.push_back({i == 0, static_cast<std::uint8_t>(packet[i]),
                       static_cast<std::uint8_t>(i + 1 < packet.size() ? packet[i + 1] : 0)});
    return out;
}

// Puts the whole packet into the first frame from `frame` on that has room, and returns that
// frame. Passing the result to the next call keeps packets in order. A packet of more than 18
// pairs would never find a place and the loop would not end.
std::int64_t Dtv::place(std::int64_t frame, std::string_view packet) {
    const auto pairs = pairs_of(packet);
    for (;; ++frame) {
        auto& list = frames_[frame];
        if (list.size() + pairs.size() > PAIRS_PER_FRAME) continue;
        list.insert(list.end(), pairs.begin(), pairs.end());
        return frame;
    }
}

Dtv schedule_708(const Document& doc) {
    std::vector<const Cue*> cues;
    for (const Cue& cue : doc.cues)
        if (cue.end > cue.start) cues.push_back(&cue);
    std::stable_sort(cues.begin(), cues.end(), [](const Cue* a, const Cue* b) { return a->start < b->start; });
    Dtv out;
    std::uint8_t counter = 0;
    std::int64_t cursor = 0;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // Cues alternate between windows 0 and 1, so one can be filled while hidden as the other
        // is still on screen.
        const unsigned w = i % 2;
        const std::int64_t d = std::max(scc::frame_of(cues[i]->start), cursor);
        const std::int64_t e = scc::frame_of(cues[i]->end);
        const auto rows = scc::wrap_rows(plain::plain_text(cues[i]->text));
        std::size_t width = 1;
        for (const auto& row : rows) width = std::max(width, row.size());
        // The clear command (0x88) is needed because a window is used again every second cue, and
        // defining it anew does not empty it.
        std::vector<std::string> atoms{define_window(w, std::clamp<std::size_t>(rows.size(), 1, MAX_WINDOW_ROWS),
                                                     std::min(width, MAX_WINDOW_COLUMNS)),
                                       atom({0x88, 1u << w})};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r > 0) atoms.push_back(atom({0x0D}));
            for (const char32_t c : rows[r]) atoms.push_back(char_atom(c));
        }
        const auto text = packets(atoms, counter);
        // Starts one frame early per packet: three packets for a cue at frame 100 start at 97 and,
        // with those frames free, are through by 99. Never before `cursor`, since until the
        // previous cue's switch this window may still be on screen.
        std::int64_t k = std::max(d - static_cast<std::int64_t>(text.size()), cursor);
        for (const auto& p : text) k = out.place(k, p);
        // Hiding the other window and showing this one share a packet, so the change happens at
        // once.
        const auto show = packets({atom({0x8A, 1u << (1 - w)}), atom({0x89, 1u << w})}, counter);
        cursor = out.place(std::max(d, k), show.front()) + 1;
        // When the next cue starts on this one's end frame, its own switch hides this window and
        // no separate hide is sent.
        if (i + 1 < cues.size() && scc::frame_of(cues[i + 1]->start) == e) continue;
        (void)out.place(std::max(e, cursor), packets({atom({0x8A, 1u << w})}, counter).front());
    }
    return out;
}

}  // namespace vellumrig_captions::mcc
