// MCC reading: header and rate lines, timecoded payloads expanded to CDPs, and the cues of CEA-608 field 1 or, in
// a file without CEA-608 text, of CEA-708 service 1.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "detail/skipped.h"
#include "detail/text.h"
#include "vellumrig_captions/cea608.h"
#include "vellumrig_captions/mcc.h"

namespace vellumrig_captions::mcc {
namespace {

using vellumrig_time::Drop;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes a compression letter stands for; nothing for a letter outside the table.
std::optional<std::string_view> letter_bytes(char letter) {
    static const std::string FA_RUNS = [] {
        std::string s;
        for (int i = 0; i < 9; ++i) s.append("\xFA\x00\x00", 3);
        return s;
    }();
    const char c = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (c >= 'G' && c <= 'O') return std::string_view(FA_RUNS).substr(0, 3 * static_cast<std::size_t>(c - 'G' + 1));
    switch (c) {
        case 'P':
            return std::string_view("\xFB\x80\x80", 3);
        case 'Q':
            return std::string_view("\xFC\x80\x80", 3);
        case 'R':
            return std::string_view("\xFD\x80\x80", 3);
        case 'S':
            return std::string_view("\x96\x69", 2);
        case 'T':
            return std::string_view("\x61\x01", 2);
        case 'U':
            return std::string_view("\xE1\x00\x00\x00", 4);
        case 'Z':
            return std::string_view("\x00", 1);
        default:
            return std::nullopt;
    }
}

struct TimecodeRate {
    FrameRate rate{30'000, 1001};
    bool drop = true;
};

std::optional<TimecodeRate> rate_of(std::string_view value) {
    std::string v(detail::trim(value));
    for (char& c : v)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (v == "24") return TimecodeRate{{24, 1}, false};
    if (v == "25") return TimecodeRate{{25, 1}, false};
    if (v == "30") return TimecodeRate{{30'000, 1001}, false};
    if (v == "50") return TimecodeRate{{50, 1}, false};
    if (v == "60") return TimecodeRate{{60'000, 1001}, false};
    if (v == "30DF") return TimecodeRate{{30'000, 1001}, true};
    if (v == "60DF") return TimecodeRate{{60'000, 1001}, true};
    return std::nullopt;
}

// A data line's timecode as written: four decimal numbers between ":" and ";", before they are checked as one.
std::optional<vellumrig_time::TimecodeFields> written_timecode(std::string_view tc) {
    std::array<std::int64_t, 4> f{};
    std::size_t count = 0;
    for (std::size_t from = 0;;) {
        const std::size_t sep = tc.find_first_of(":;", from);
        const std::string_view piece = tc.substr(from, sep == std::string_view::npos ? sep : sep - from);
        if (count == f.size() || piece.empty() || piece.size() > 18) return std::nullopt;
        std::int64_t v = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        f[count++] = v;
        if (sep == std::string_view::npos) break;
        from = sep + 1;
    }
    if (count != f.size()) return std::nullopt;
    return vellumrig_time::TimecodeFields{f[0], f[1], f[2], f[3], false};
}

// The frame of a timecode at the file's rate; nothing when its fields make no timecode there (minute 61, frame 30
// at 29.97).
std::optional<std::int64_t> timecode_frame(std::string_view tc, const vellumrig_time::TimecodeFields& f,
                                           const TimecodeRate& r) {
    if (!vellumrig_time::is_timecode(f, r.rate)) return std::nullopt;
    const bool drop = r.drop || tc.find(';') != std::string_view::npos;
    return vellumrig_time::fields_to_frames(f.hours, f.minutes, f.seconds, f.frames, r.rate,
                                            drop ? Drop::Yes : Drop::No);
}

}  // namespace

std::optional<std::string> expand(std::string_view payload) {
    std::string out;
    int high = -1;  // the first digit of a byte waiting for its second
    for (const char c : payload) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
        if (const int d = hex_digit(c); d >= 0) {
            if (high < 0) {
                high = d;
            } else {
                out.push_back(static_cast<char>(high * 16 + d));
                high = -1;
            }
            continue;
        }
        const auto bytes = letter_bytes(c);
        if (!bytes || high >= 0) return std::nullopt;
        out.append(*bytes);
    }
    if (high >= 0) return std::nullopt;
    return out;
}

std::optional<std::vector<Triplet>> cc_triplets(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 2) return std::nullopt;
    if (at(0) == 0x61 && at(1) == 0x01) {
        if (bytes.size() < 5) return std::nullopt;
        bytes.remove_prefix(3);
    }
    if (bytes.size() < 3 || at(0) != 0x96 || at(1) != 0x69) return std::nullopt;
    const std::size_t end = std::min<std::size_t>(bytes.size(), at(2));
    std::vector<Triplet> out;
    std::size_t i = 7;
    while (i < end) {
        const std::uint8_t id = at(i);
        if (id == 0x74) break;
        if (id == 0x71) {
            i += 5;
            continue;
        }
        if (i + 1 >= end) return std::nullopt;
        const std::uint8_t next = at(i + 1);
        if (id == 0x72) {
            const std::size_t count = next & 0x1F;
            if (i + 2 + 3 * count > end) return std::nullopt;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t t = i + 2 + 3 * k;
                out.push_back({at(t), at(t + 1), at(t + 2)});
            }
            i += 2 + 3 * count;
        } else if (id == 0x73) {
            i += (next & 0x0Fu) * 7 + 2;
        } else if (id >= 0x75 && id <= 0xEF) {
            i += next + 2u;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

namespace {

// The caption data of the packets by their frames: line 21's (CEA-608) decoded as it comes, and the digital
// service's (CEA-708) pairs.
struct CcStreams {
    scc::Decoder cea608;
    std::int64_t last_608 = 0;  // the frame after the last CEA-608 word
    /// The digital service's pairs by frame, with a pair marked lost (`LOST_708`) where a passed-over line held some.
    std::vector<std::tuple<std::int64_t, bool, std::uint8_t, std::uint8_t>> cea708;
    bool has_608_text = false;
};

// The frame that marks digital service data lost on a line passed over: no timecode gives it.
constexpr std::int64_t LOST_708 = -1;

bool has_608_text(const std::vector<Triplet>& triplets) {
    for (const auto& [b0, b1, b2] : triplets)
        if ((b0 & 0x07) == 0x04 && ((b1 & 0x7F) != 0 || (b2 & 0x7F) != 0)) return true;
    return false;
}

// Line 21 field 1's words of a packet.
std::vector<scc::Pair> words_608(const std::vector<Triplet>& triplets) {
    std::vector<scc::Pair> out;
    for (const auto& [b0, b1, b2] : triplets)
        if ((b0 & 0x07) == 0x04) out.emplace_back(b1, b2);
    return out;
}

void keep_cc_triplets(const std::vector<Triplet>& triplets, std::int64_t frame, CcStreams& cc) {
    for (const auto& [b0, b1, b2] : triplets) {
        if ((b0 & 0x04) == 0) continue;
        switch (b0 & 0x03) {
            case 0:
                cc.cea608.pair(frame, b1, b2);
                cc.last_608 = std::max(cc.last_608, vellumrig_time::saturate(static_cast<__int128>(frame) + 1));
                cc.has_608_text = cc.has_608_text || (b1 & 0x7F) != 0 || (b2 & 0x7F) != 0;
                break;
            case 1:
                break;
            default:
                cc.cea708.emplace_back(frame, (b0 & 0x03) == 3, b1, b2);
        }
    }
}

// Whether a packet's line 21 field 1 data would put text on screen: characters or End Of Caption.
bool shows_608_text(const std::vector<Triplet>& triplets) {
    for (const auto& [b0, b1, b2] : triplets)
        if ((b0 & 0x07) == 0x04 && cea608::shows_text(b1, b2)) return true;
    return false;
}

// Whether a packet carries digital service data (its text and its window commands are not told apart here).
bool shows_708_text(const std::vector<Triplet>& triplets) {
    for (const auto& [b0, b1, b2] : triplets)
        if ((b0 & 0x04) != 0 && (b0 & 0x03) >= 2 && (b1 != 0 || b2 != 0)) return true;
    return false;
}

std::vector<Cue> cues_of_708(const CcStreams& cc, const TimecodeRate& rate) {
    Dec708 decoder;
    std::int64_t last = 0;
    for (const auto& [frame, start, b1, b2] : cc.cea708) {
        if (frame == LOST_708) {
            decoder.lost();
            continue;
        }
        decoder.item(frame, start, b1, b2);
        last = frame;
    }
    if (std::any_of(cc.cea708.begin(), cc.cea708.end(),
                    [](const auto& pair) { return std::get<0>(pair) != LOST_708; })) {
        decoder.finish(vellumrig_time::saturate(static_cast<__int128>(last) + 1));
    }
    std::vector<Cue> cues;
    for (const auto& closed : decoder.finished()) {
        Cue cue;
        cue.start = rate.rate.tick_of(closed.start);
        cue.end = rate.rate.tick_of(closed.end);
        cue.text = closed.text;
        cue.builds = closed.builds;
        cue.mends = closed.mends;
        cues.push_back(std::move(cue));
    }
    return cues;
}

}  // namespace

tl::expected<Document, CaptionError> parse(std::string_view text) {
    const std::vector<std::string_view> lines = detail::lines(text);
    std::size_t i = 0;
    while (i < lines.size() && detail::trim(lines[i]).empty()) ++i;
    if (i == lines.size() || !detail::trim(lines[i]).starts_with("File Format=MacCaption_MCC"))
        return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "MacCaption MCC", 0, {}});
    const auto invalid = [](std::size_t line, std::string sentence) {
        return tl::make_unexpected(CaptionError{CaptionError::Kind::Invalid, "MacCaption MCC", line, sentence});
    };
    Document doc;
    TimecodeRate rate;
    CcStreams cc;
    detail::CaptionLike caption_like("MacCaption MCC");
    // The data of lines passed over for their timecodes, counted in captions as the file's CEA-608 data would have
    // shown them; a file whose only text is digital service data counts each run of such lines that carries some
    // as one caption, since its packets are not decoded apart from the lines around them.
    detail::SkippedRun skipped;
    LeftOut lost_608;
    LeftOut lost_708;
    bool skipped_608_text = false;
    bool run_708_counted = false;
    constexpr std::string_view RATE_KEY = "Time Code Rate=";
    for (++i; i < lines.size(); ++i) {
        const std::size_t number = i + 1;
        std::string_view line = detail::trim_end(lines[i]);
        if (line.empty() || line.starts_with("//")) continue;
        if (line.starts_with(RATE_KEY)) {
            const auto r = rate_of(line.substr(RATE_KEY.size()));
            if (!r)
                return invalid(number, fmt::format("unsupported time code rate \"{}\"", line.substr(RATE_KEY.size())));
            rate = *r;
            continue;
        }
        if (line.find('=') != std::string_view::npos) continue;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        const std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos) continue;
        std::string_view tc = line.substr(0, gap);
        if (const std::size_t dot = tc.find('.'); dot != std::string_view::npos) tc = tc.substr(0, dot);
        const auto written = written_timecode(tc);
        const auto frame = written ? timecode_frame(tc, *written, rate) : std::nullopt;
        const auto bytes = expand(line.substr(gap + 1));
        if (!frame) {
            // No timecode gives the line's data no frame: it is passed over, and what its data would have shown
            // is counted in captions with the lines passed over next to it. A line of text where a data line
            // should be is counted on its own.
            doc.warnings.push_back(fmt::format("line {}: bad timecode \"{}\"; skipped", number, tc));
            const auto triplets = bytes ? cc_triplets(*bytes) : std::nullopt;
            if (!written && !triplets) {
                doc.left_out.bad(tc);
            } else if (triplets) {
                skipped.line(cc.cea608, tc, words_608(*triplets));
                skipped_608_text = skipped_608_text || has_608_text(*triplets);
                if (shows_708_text(*triplets)) {
                    if (!run_708_counted) lost_708.bad(tc);
                    run_708_counted = true;
                    cc.cea708.emplace_back(LOST_708, false, 0, 0);
                }
            }
            caption_like.passed_over(number, tc, written.has_value(),
                                     triplets && (shows_608_text(*triplets) || shows_708_text(*triplets)));
            continue;
        }
        skipped.end(cc.cea608, lost_608);
        run_708_counted = false;
        caption_like.timecode();
        if (!bytes) {
            doc.warnings.push_back(fmt::format("line {}: bad caption data", number));
            continue;
        }
        const auto triplets = cc_triplets(*bytes);
        if (!triplets) {
            doc.warnings.push_back(fmt::format("line {}: not a caption distribution packet", number));
            continue;
        }
        keep_cc_triplets(*triplets, *frame, cc);
    }
    if (auto refused = caption_like.refusal()) return tl::make_unexpected(std::move(*refused));
    skipped.end(cc.cea608, lost_608);
    const bool no_708 =
        std::all_of(cc.cea708.begin(), cc.cea708.end(), [](const auto& pair) { return std::get<0>(pair) == LOST_708; });
    const bool from_608 = cc.has_608_text || (no_708 && skipped_608_text);
    const LeftOut& lost = from_608 ? lost_608 : lost_708;
    for (std::size_t k = 0; k < lost.bad_time; ++k) doc.left_out.bad(lost.first_bad_time);
    doc.left_out.partial += lost.partial;
    if (from_608) {
        doc.cues = scc::finish(cc.cea608, cc.last_608, rate.rate);
    } else {
        doc.cues = cues_of_708(cc, rate);
    }
    // Timecodes may run backwards or lie beyond the time scale (a field of up to 18 digits), where distinct frames
    // come to the same saturated time: a caption left with no length is not shown, so it is not read.
    for (const Cue& c : doc.cues)
        if (c.end <= c.start) doc.left_out.ends_early(c.end == c.start);
    const auto empty = std::erase_if(doc.cues, [](const Cue& c) { return c.end <= c.start; });
    if (empty > 0) doc.warnings.push_back(fmt::format("{} captions with no length left out", empty));
    return doc;
}

}  // namespace vellumrig_captions::mcc
