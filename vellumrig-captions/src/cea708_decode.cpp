// The CEA-708 service layer of MCC files: the service-1 decoder.
#include <unicode/utf8.h>

#include <algorithm>

#include "detail/cea708_chars.h"
#include "detail/text.h"
#include "vellumrig_captions/mcc.h"
#include "vellumrig_captions/srt.h"

namespace vellumrig_captions::mcc {

using namespace cea708;

namespace {

// An unknown code gives nothing, and the caller then writes no character but still steps over the
// code.
std::optional<char32_t> g2_char(std::uint8_t code) {
    for (const G2& g : G2_SET)
        if (g.code == code) return g.c;
    return std::nullopt;
}

// Length of a C0 command (0x00–0x1F) other than the ones with an action.
std::size_t c0_length(std::uint8_t b) {
    // Lengths count the command byte itself. Stepping over the parameters keeps them from being
    // read as text.
    if (b >= 0x18) return 3;
    if (b >= 0x11) return 2;
    return 1;
}

}  // namespace

// Appends to the last line of the current window, even when that window is hidden or not yet
// defined. Writing into a shown window is noted so that `item` can tell growing text from a new
// caption.
void Dec708::put(char32_t c) {
    Win& w = windows_[current_];
    wrote_shown_ = wrote_shown_ || (w.defined && w.visible);
    if (w.lines.empty())
        w.lines.emplace_back(1, c);
    else
        w.lines.back().push_back(c);
}

// Takes the windows in number order, whatever their position on screen, and drops lines that are
// blank after trimming. "Hi" in window 0 and "there" in window 1 give two lines.
std::string Dec708::visible_text() const {
    std::string out;
    for (const Win& w : windows_) {
        if (!w.defined || !w.visible) continue;
        for (const std::u32string& line : w.lines) {
            std::string utf8;
            for (const char32_t c : line) detail::append_text_char(utf8, static_cast<std::int32_t>(c));
            const std::string_view kept = detail::trim(utf8);
            if (kept.empty()) continue;
            if (!out.empty()) out.push_back('\n');
            out.append(kept);
        }
    }
    return out;
}

// The extended command at `at` (EXT1 and the byte after it); returns its length.
std::size_t Dec708::extended(std::string_view data, std::size_t at) {
    // The prefix is the last byte of the block, so only that one byte is consumed.
    if (at + 1 >= data.size()) return data.size() - at;
    const auto b = static_cast<std::uint8_t>(data[at + 1]);
    // Lengths include the prefix. Codes 0x20 and 0x21 write a space, and codes from 0xA0 up are
    // skipped as two bytes. For 0x90 to 0x9F the low five bits of the third byte count what
    // follows: 0x03 there makes 6 bytes in all. A length may pass the end of the data, which
    // simply ends the loop in `block`.
    std::size_t length = 2;
    if (b <= 0x07)
        length = 2;
    else if (b <= 0x0F)
        length = 3;
    else if (b <= 0x17)
        length = 4;
    else if (b <= 0x1F)
        length = 5;
    else if (b <= 0x21)
        put(U' ');
    else if (b <= 0x7F) {
        if (const auto c = g2_char(b)) put(*c);
    } else if (b <= 0x87)
        length = 6;
    else if (b <= 0x8F)
        length = 7;
    else if (b <= 0x9F)
        length = at + 2 < data.size() ? 3 + (static_cast<std::uint8_t>(data[at + 2]) & 0x1F) : 3;
    return length;
}

// The command at `at`; returns its length. A command whose parameters run past the block does nothing.
std::size_t Dec708::command(std::string_view data, std::size_t at) {
    const auto b = static_cast<std::uint8_t>(data[at]);
    const auto param = [&](std::size_t k) { return static_cast<std::uint8_t>(data[at + k]); };
    const auto fits = [&](std::size_t length) { return at + length <= data.size(); };
    // Runs the action on each window whose bit is set in the parameter byte: 8A 02 hides window 1
    // only.
    const auto masked = [&](auto&& action) {
        if (!fits(2)) return std::size_t{2};
        for (unsigned w = 0; w < 8; ++w)
            if ((param(1) >> w) & 1) action(windows_[w]);
        return std::size_t{2};
    };
    Win& cur = windows_[current_];
    // Must come before the actions below, which return as soon as they are done. `put` does the
    // same for characters.
    if (b == 0x08 || b == 0x0C || b == 0x0D || b == 0x0E) wrote_shown_ = wrote_shown_ || (cur.defined && cur.visible);
    // A backspace or a cleared line in a window on screen mends what it shows.
    if (b == 0x08 || b == 0x0E) mended_ = mended_ || (cur.defined && cur.visible);
    if (b == 0x08) {
        // At the start of a line a backspace does nothing; it doesn't go back to the line before.
        if (!cur.lines.empty() && !cur.lines.back().empty()) cur.lines.back().pop_back();
        return 1;
    }
    if (b == 0x0C) {
        cur.lines.assign(1, {});
        return 1;
    }
    if (b == 0x0D) {
        // Lines pile up without regard to the window's declared row count; nothing scrolls off.
        cur.lines.emplace_back();
        return 1;
    }
    if (b == 0x0E) {
        if (!cur.lines.empty()) cur.lines.back().clear();
        return 1;
    }
    if (b == 0x10) return extended(data, at);
    if (b < 0x20) return c0_length(b);
    if (b <= 0x7E) {
        put(b);
        return 1;
    }
    if (b == 0x7F) {
        put(NOTE);
        return 1;
    }
    if (b <= 0x87) {
        // The window need not be defined yet.
        current_ = b - 0x80u;
        return 1;
    }
    switch (b) {
        case 0x88:
            return masked([](Win& w) { w.lines.assign(1, {}); });
        case 0x89:
            return masked([this](Win& w) {
                // Only a window that was hidden counts as made visible; showing one already on
                // screen is no new caption.
                made_visible_ = made_visible_ || !w.visible;
                w.visible = true;
            });
        case 0x8A:
            return masked([](Win& w) { w.visible = false; });
        case 0x8B:
            return masked([this](Win& w) {
                made_visible_ = made_visible_ || !w.visible;
                w.visible = !w.visible;
            });
        case 0x8C:
            return masked([](Win& w) { w = Win{}; });
        // From here to 0x97 the commands are only stepped over with their parameters, as they
        // don't change the text.
        case 0x8D:
            return 2;
        case 0x90:
        case 0x92:
            return 3;
        case 0x91:
            return 4;
        case 0x97:
            return 5;
        default:
            break;
    }
    if (b >= 0x98 && b <= 0x9F) {
        if (!fits(7)) return 7;
        Win& w = windows_[b - 0x98u];
        // A window already defined keeps its text when defined again. A new one starts with one
        // empty line, which discards anything written to it before.
        if (!w.defined) {
            w.lines.assign(1, {});
            w.defined = true;
        }
        const bool visible = (param(1) & 0x20) != 0;
        made_visible_ = made_visible_ || (visible && !w.visible);
        w.visible = visible;
        // The defined window becomes the current one, so the writer's text can follow its
        // definition without a separate selecting command.
        current_ = b - 0x98u;
        return 7;
    }
    // These bytes equal their Unicode values, so 0xE9 is é. The remaining codes below 0xA0 are
    // skipped as single bytes.
    if (b >= 0xA0) put(b);
    return 1;
}

// Ends because each command reports a length of at least 1. Windows and the current selection
// carry over to the next block, but a command cut off at the block's end does not continue there.
void Dec708::block(std::string_view data) {
    for (std::size_t at = 0; at < data.size();) at += command(data, at);
}

void Dec708::packet(std::string_view bytes) {
    // Skips the packet header, whose size `item` has already used.
    std::size_t at = 1;
    while (at < bytes.size()) {
        const auto header = static_cast<std::uint8_t>(bytes[at]);
        // A zero header marks the end of the blocks, as with the padding byte that `packets` adds.
        if (header == 0) return;
        unsigned service = header >> 5;
        const std::size_t size = header & 0x1F;
        ++at;
        // Service 7 means that the real number is in the low six bits of the next byte.
        if (service == 7) {
            if (at >= bytes.size()) return;
            service = static_cast<std::uint8_t>(bytes[at]) & 0x3F;
            ++at;
        }
        if (at + size > bytes.size()) return;  // a block past the packet's end counts as empty
        if (service == 1 && size > 0) block(bytes.substr(at, size));
        at += size;
    }
}

// Gathers pairs until the packet is complete, then decodes it and reports the new text at the
// frame of its last pair. A start pair drops an unfinished packet, and pairs outside a packet are
// ignored.
void Dec708::item(std::int64_t frame, bool start, std::uint8_t b1, std::uint8_t b2) {
    if (start) {
        buffer_.clear();
        // The low six bits count pairs: 0x44 gives 4, so 8 bytes. A count of 0 stands for the full
        // 128 bytes.
        expected_ = (b1 & 0x3Fu) * 2;
        if (expected_ == 0) expected_ = 128;
    } else if (expected_ == 0) {
        return;
    }
    buffer_.push_back(static_cast<char>(b1));
    buffer_.push_back(static_cast<char>(b2));
    if (buffer_.size() < expected_) return;
    // These flags describe one packet, so they are cleared before each is decoded.
    wrote_shown_ = false;
    made_visible_ = false;
    mended_ = false;
    packet(std::string_view(buffer_).substr(0, expected_));
    expected_ = 0;
    // Text written into a window already shown adds to what it showed (or mends it); a window made visible shows its
    // text whole.
    const bool builds = wrote_shown_ && !made_visible_;
    cues_.show(frame, visible_text(),
               !builds   ? scc::CueTimeline::Shown::Whole
               : mended_ ? scc::CueTimeline::Shown::Mends
                         : scc::CueTimeline::Shown::Builds);
}

// Drops the packet being gathered, so `item` waits for the next start pair, and empties the hidden
// windows so that partly received text isn't shown later. Windows on screen keep their text.
void Dec708::lost() {
    buffer_.clear();
    expected_ = 0;
    for (Win& w : windows_) {
        if (!w.visible) w.lines.clear();
    }
}

void Dec708::finish(std::int64_t frame) {
    // Closes at least one frame after the cue opened, because a cue closed at its own start frame
    // is not kept: one opened at 100 with `frame` 100 ends at 101. The sum is made in 128 bits so
    // that it can't overflow.
    if (const auto& open = cues_.open_cue())
        cues_.close(std::max(frame, vellumrig_time::saturate(static_cast<__int128>(open->first) + 1)));
}

}  // namespace vellumrig_captions::mcc
