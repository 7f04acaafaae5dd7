// MCC writing: one compressed CDP per frame at 29.97 carrying the SCC schedule's CEA-608 pairs and the CEA-708
// schedule's DTVCC pairs.
#include <fmt/format.h>

#include <bit>
#include <limits>
#include <numeric>

#include "vellumrig_captions/mcc.h"

namespace vellumrig_captions::mcc {
namespace {

using vellumrig_time::Drop;

// The 0xF4 byte in build_cdp repeats this count in its low five bits (0xF4 & 0x1F is 20), so the
// two must change together.
constexpr std::size_t CC_COUNT = 20;
constexpr std::size_t DTV_PER_FRAME = CC_COUNT - 2;
// Counted from the 0x96 byte through the packet checksum: 9 bytes before the triplets, 60 of
// triplets, 3 of footer and 1 of checksum. Each triplet more or less in CC_COUNT moves it by
// three.
constexpr std::uint8_t CDP_LENGTH = 73;

const std::string RULE(83, '/');

}  // namespace

// Undone by expand on reading. The groups all begin with different bytes, so no more than one
// branch fits a position; a group cut short by the end of the input goes out byte by byte.
// Hexadecimal digits end at F and the letters begin at G, so the two can't be confused.
std::string compress(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const auto group = [&](std::size_t i, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        return i + 3 <= bytes.size() && at(i) == a && at(i + 1) == b && at(i + 2) == c;
    };
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        if (group(i, 0xFA, 0x00, 0x00)) {
            std::size_t n = 0;
            while (n < 9 && group(i + 3 * n, 0xFA, 0x00, 0x00)) ++n;
            // One to nine fillers give G to O, and a longer run goes on with another letter: the
            // 18 fillers of a frame without digital data become "OO".
            out.push_back(static_cast<char>('G' + n - 1));
            i += 3 * n;
        } else if (group(i, 0xFB, 0x80, 0x80) || group(i, 0xFC, 0x80, 0x80) || group(i, 0xFD, 0x80, 0x80)) {
            out.push_back(static_cast<char>('P' + (at(i) - 0xFB)));
            i += 3;
        } else if (i + 2 <= bytes.size() && at(i) == 0x96 && at(i + 1) == 0x69) {
            out.push_back('S');
            i += 2;
        } else if (i + 2 <= bytes.size() && at(i) == 0x61 && at(i + 1) == 0x01) {
            out.push_back('T');
            i += 2;
        } else if (i + 4 <= bytes.size() && at(i) == 0xE1 && at(i + 1) == 0 && at(i + 2) == 0 && at(i + 3) == 0) {
            out.push_back('U');
            i += 4;
        } else if (at(i) == 0) {
            out.push_back('Z');
            ++i;
        } else {
            out += fmt::format("{:02X}", at(i));
            ++i;
        }
    }
    return out;
}

// Each sum at the end is taken over the bytes already in the string, so the order of the put calls
// is part of the result. The packet is 77 bytes long whatever the frame carries.
std::string build_cdp(std::uint16_t counter, const FrameData& data) {
    std::string b;
    const unsigned hi = counter >> 8u, lo = counter & 0xFFu;
    const auto put = [&](std::initializer_list<unsigned> bytes) {
        for (const unsigned v : bytes) b.push_back(static_cast<char>(v));
    };
    put({0x61, 0x01, CDP_LENGTH, 0x96, 0x69, CDP_LENGTH, 0x4F, 0x43, hi, lo, 0x72, 0xF4});
    // Field 1 keeps its place without data too, as 80 80: two zero bytes with their odd parity
    // bits set.
    if (data.cea608)
        put({0xFC, scc::with_parity(data.cea608->first), scc::with_parity(data.cea608->second)});
    else
        put({0xFC, 0x80, 0x80});
    put({0xFD, 0x80, 0x80});
    const std::size_t n = std::min(data.cea708.size(), DTV_PER_FRAME);
    for (std::size_t k = 0; k < n; ++k) {
        const DtvPair& p = data.cea708[k];
        put({p.first ? 0xFFu : 0xFEu, p.b1, p.b2});
    }
    // 0xFA has the valid bit (0x04) clear, so keep_cc_triplets passes these triplets over on
    // reading.
    for (std::size_t k = n; k < DTV_PER_FRAME; ++k) put({0xFA, 0x00, 0x00});
    put({0x74, hi, lo});
    const auto sum = [&](std::size_t from) {
        return std::accumulate(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), 0u,
                               [](unsigned s, char c) { return s + static_cast<std::uint8_t>(c); });
    };
    // Makes the bytes from 0x96 through this one add up to 0 modulo 256: a sum of 0x10 gives 0xF0.
    // The outer remainder turns 256 into 0 when the sum is already a multiple.
    put({(256 - sum(3) % 256) % 256});
    put({sum(0) % 256});
    return b;
}

// Depends on the number of cues and their times alone, so writing the same document again gives
// the same value; a change of text does not alter it.
std::string uuid(const Document& doc) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ static_cast<std::uint64_t>(doc.cues.size());
    for (const Cue& cue : doc.cues)
        h = (h ^ static_cast<std::uint64_t>(cue.start) ^ std::rotl(static_cast<std::uint64_t>(cue.end), 17)) *
            0x100000001b3ULL;
    return fmt::format("{:08X}-{:04X}-4{:03X}-8{:03X}-{:012X}", h >> 32, (h >> 16) & 0xFFFF, h & 0xFFF,
                       (h >> 20) & 0xFFF, std::rotr(h, 35) & 0xFFFFFFFFFFFFULL);
}

std::string write_with(const Document& doc, Drop drop, Cea608 cea608, Cea708 cea708) {
    // Both services send the captions line 21 can show: a cue too long for one caption goes as several, and one
    // that can't be sent in its time is left out of both.
    const scc::Held held = scc::held(doc);
    const scc::Schedule s608 = cea608 == Cea608::On ? held.schedule : scc::Schedule{};
    const Dtv s708 = cea708 == Cea708::On ? schedule_708(held.doc) : Dtv{};
    std::string out = fmt::format(
        "File Format=MacCaption_MCC V1.0\n\n{}\n"
        "// Closed captions written by VellumRig: SMPTE ST 334-2 caption distribution packets\n"
        "// carrying CEA-608 field 1 and CEA-708 service 1 data, one packet per frame.\n{}\n\n"
        "UUID={}\nCreation Program=VellumRig\nTime Code Rate={}\n\n",
        RULE, RULE, uuid(doc), drop == Drop::Yes ? "30DF" : "30");
    const auto& f708 = s708.frames();
    // With nothing scheduled the header is the whole file, and the loop below never sees the
    // extreme starting values of first and last.
    if (s608.empty() && f708.empty()) return out;
    std::int64_t first = std::numeric_limits<std::int64_t>::max(), last = std::numeric_limits<std::int64_t>::min();
    if (!s608.empty()) first = s608.begin()->first, last = s608.rbegin()->first;
    if (!f708.empty()) first = std::min(first, f708.begin()->first), last = std::max(last, f708.rbegin()->first);
    std::uint16_t counter = 0;
    // Frames between captions get a packet too, so the counter rises by one per line; it wraps to
    // 0 after 65535, about 36 minutes in. With a first frame of -3, four lines carry the timecode
    // of frame 0.
    for (std::int64_t f = first; f <= last; ++f, ++counter) {
        FrameData data;
        if (const auto it = s608.find(f); it != s608.end()) data.cea608 = it->second;
        if (const auto it = f708.find(f); it != f708.end()) data.cea708 = it->second;
        // Frames the schedules put before the programme's start are written at its first timecode.
        const auto t = vellumrig_time::frames_to_fields(std::max<std::int64_t>(f, 0), {30'000, 1001}, drop);
        out += fmt::format("{:02}:{:02}:{:02}{}{:02}\t{}\n", t.hours, t.minutes, t.seconds,
                           drop == Drop::Yes ? ';' : ':', t.frames, compress(build_cdp(counter, data)));
    }
    return out;
}

}  // namespace vellumrig_captions::mcc
