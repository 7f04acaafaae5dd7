// MCC reading: payload letters, caption distribution packets, the file's lines and rates, CEA-608 field 1 and the
// CEA-708 service-1 decoder.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "vellumrig_captions/mcc.h"

namespace vellumrig_captions::mcc {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) out += fmt::format("{:02X}", static_cast<std::uint8_t>(c));
    return out;
}

// The payload of an ancillary packet holding a CDP with one ccdata section of `triplets`.
std::string payload_of(const std::vector<Triplet>& triplets) {
    Bytes cdp{0x96, 0x69, 0x00, 0x4F, 0x43, 0x00, 0x00, 0x72, static_cast<std::uint8_t>(0xE0 | triplets.size())};
    for (const auto& t : triplets) cdp.insert(cdp.end(), t.begin(), t.end());
    cdp.insert(cdp.end(), {0x74, 0x00, 0x00, 0x00});
    cdp[2] = static_cast<std::uint8_t>(cdp.size());
    return "T" + fmt::format("{:02X}", cdp.size()) + hex(str(cdp));
}

// A CEA-608 field-1 triplet (parity is ignored by the reader).
Triplet f1(std::uint8_t a, std::uint8_t b) { return {0xFC, a, b}; }

// The CEA-708 triplets of one DTVCC packet: the first pair marked as a packet start.
std::vector<Triplet> dtv(const Bytes& packet) {
    std::vector<Triplet> out;
    for (std::size_t i = 0; i < packet.size(); i += 2)
        out.push_back({static_cast<std::uint8_t>(i == 0 ? 0xFF : 0xFE), packet[i],
                       static_cast<std::uint8_t>(i + 1 < packet.size() ? packet[i + 1] : 0)});
    return out;
}

const std::string HEADER = "File Format=MacCaption_MCC V1.0\n\nUUID=X\nTime Code Rate=30DF\n\n";

Document read(const std::string& text) {
    auto doc = parse(text);
    EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().sentence);
    return doc ? *doc : Document{};
}

TEST(MccExpand, LettersDigitsAndRefusals) {
    const Bytes empty_frame{0x61, 0x01, 0x49, 0x96, 0x69, 0x49, 0x4F, 0x43, 0x00,
                            0x01, 0x72, 0xF4, 0xFC, 0x80, 0x80, 0xFD, 0x80, 0x80};
    Bytes rcl_frame{0x61, 0x01, 0x49, 0x96, 0x69, 0x49, 0x4F, 0x43, 0x00,
                    0x00, 0x72, 0xF4, 0xFC, 0x94, 0x20, 0xFD, 0x80, 0x80};
    Bytes padded = empty_frame;
    for (int i = 0; i < 18; ++i) padded.insert(padded.end(), {0xFA, 0x00, 0x00});
    padded.insert(padded.end(), {0x74, 0x00, 0x01, 0xBD, 0xAB});
    for (int i = 0; i < 18; ++i) rcl_frame.insert(rcl_frame.end(), {0xFA, 0x00, 0x00});
    rcl_frame.insert(rcl_frame.end(), {0x74, 0x00, 0x00, 0x0B, 0xAB});
    Bytes nine_fa;
    for (int i = 0; i < 9; ++i) nine_fa.insert(nine_fa.end(), {0xFA, 0x00, 0x00});
    const std::pair<const char*, std::optional<Bytes>> cases[] = {
        {"T49S494F43Z0172F4QROO74Z01BDAB", padded},
        {"t49s494f43z0172f4qroo74z01bdab", padded},
        {"T49S494F43ZZ72F4FC9420ROO74ZZ0BAB", rcl_frame},
        {" 61 01\t u P ", Bytes{0x61, 0x01, 0xE1, 0x00, 0x00, 0x00, 0xFB, 0x80, 0x80}},
        {"GN", nine_fa},
        {"", Bytes{}},
        {"V", std::nullopt},
        {"6T1", std::nullopt},  // a letter between the digits of a byte
        {"611", std::nullopt},
        {"61!", std::nullopt},
    };
    for (const auto& [payload, want] : cases) {
        SCOPED_TRACE(payload);
        const auto got = expand(payload);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (want) {
            EXPECT_EQ(*got, str(*want));
        }
    }
}

TEST(MccCcTriplets, SectionsOfAPacket) {
    const Bytes head{0x96, 0x69, 0x00, 0x4F, 0x43, 0x00, 0x00};
    const auto cdp = [&](const Bytes& sections) {
        Bytes b = head;
        b.insert(b.end(), sections.begin(), sections.end());
        b[2] = static_cast<std::uint8_t>(b.size());
        return b;
    };
    const std::vector<Triplet> two{{0xFC, 0x94, 0x20}, {0xFD, 0x80, 0x80}};
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::vector<Triplet>> want;
    } cases[] = {
        {"ccdata", cdp({0x72, 0xE2, 0xFC, 0x94, 0x20, 0xFD, 0x80, 0x80, 0x74, 0, 0, 0}), two},
        {"behind 61 01 and a count",
         [&] {
             Bytes b{0x61, 0x01, 0x00};
             const Bytes c = cdp({0x72, 0xE2, 0xFC, 0x94, 0x20, 0xFD, 0x80, 0x80});
             b.insert(b.end(), c.begin(), c.end());
             return b;
         }(),
         two},
        {"time code, service info and a future section skipped",
         cdp({0x71, 1,    2, 3, 4, 0x73, 0xE1, 1,    2,    3,    4,    5,    6,
              7,    0x75, 2, 9, 9, 0x72, 0xE2, 0xFC, 0x94, 0x20, 0xFD, 0x80, 0x80}),
         two},
        {"footer ends the reading", cdp({0x74, 0x72, 0xE1, 0xFC, 0x94, 0x20}), std::vector<Triplet>{}},
        {"triplets past the length", cdp({0x72, 0xE3, 0xFC, 0x94, 0x20, 0xFD, 0x80, 0x80}), std::nullopt},
        {"unknown section", cdp({0x70, 0x00}), std::nullopt},
        {"no identifier", Bytes{0x96, 0x68, 0x03}, std::nullopt},
        {"too short", Bytes{0x61, 0x01, 0x00, 0x96}, std::nullopt},
        {"one byte", Bytes{0x96}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cc_triplets(str(c.bytes)), c.want);
    }
}

TEST(MccParse, HeaderRatesTimecodesAndWarnings) {
    const auto no_header = parse("Time Code Rate=30\n00:00:00:00\tQ\n");
    ASSERT_FALSE(no_header.has_value());
    EXPECT_EQ(no_header.error(), (CaptionError{CaptionError::Kind::NotFormat, "MacCaption MCC", 0, {}}));

    const auto bad_rate = parse("File Format=MacCaption_MCC V2.0\n\nTime Code Rate=29.97  \n");
    ASSERT_FALSE(bad_rate.has_value());
    EXPECT_EQ(bad_rate.error(),
              (CaptionError{CaptionError::Kind::Invalid, "MacCaption MCC", 3, "unsupported time code rate \"29.97\""}));

    const auto bad_tc = parse(HEADER + "00:00:01\t" + payload_of({}) + "\n");
    ASSERT_FALSE(bad_tc.has_value());
    EXPECT_EQ(bad_tc.error(),
              (CaptionError{CaptionError::Kind::Invalid, "MacCaption MCC", 6, "bad timecode \"00:00:01\""}));

    // Pop-on "HI" shown at 00:00:01:00.1 (frame 30 without drop-frame), erased at 00:00:02:00.
    const std::string body = "00:00:00:24\t" + payload_of({f1(0x14, 0x20), f1(0x48, 0x49)}) + "\n" + "00:00:01:00.1\t" +
                             payload_of({f1(0x14, 0x2F), {0xF8, 0x20, 0x20}}) + "\n" + "00:00:01:01\tXYZ\n" +
                             "00:00:01:02\t" + hex("\x96\x6A\x09") + "\n" + "// a comment\n" + "time code rate=25\n" +
                             "NoTab\n" + "00:00:02:00\t" + payload_of({f1(0x14, 0x2C)}) + "\n";
    const Document doc = read("\n  File Format=MacCaption_MCC V1.0\nTime Code Rate=30\n" + body);
    const FrameRate ntsc{30'000, 1001};
    ASSERT_EQ(doc.cues.size(), 1u);
    EXPECT_EQ(doc.cues[0].text, "HI");
    EXPECT_EQ(doc.cues[0].start, ntsc.tick_of(30));
    EXPECT_EQ(doc.cues[0].end, ntsc.tick_of(60));
    EXPECT_EQ(doc.warnings,
              (std::vector<std::string>{"line 6: bad caption data", "line 7: not a caption distribution packet"}));

    // The same lines in a drop-frame file at 25 frames per second and at 60DF.
    EXPECT_EQ(read("File Format=MacCaption_MCC V1.0\nTime Code Rate=25\n" + body).cues[0].end,
              FrameRate(25, 1).tick_of(50));
    EXPECT_EQ(read("File Format=MacCaption_MCC V1.0\nTime Code Rate=60DF\n" + body).cues[0].start,
              FrameRate(60'000, 1001).tick_of(60));
}

TEST(MccParse, Cea708WhenFieldOneHasNoText) {
    // One cue HELLO: define window 0 hidden, clear it and write; then show it at frame 30 and hide it at 90.
    const Bytes text{0x08, 0x2E, 0x98, 0x18, 0xDA, 0x32, 0x70, 0x04, 0x09, 0x88, 0x01, 0x48, 0x45, 0x4C, 0x4C, 0x4F};
    const Bytes show{0x43, 0x24, 0x8A, 0x02, 0x89, 0x01};
    const Bytes hide{0x82, 0x22, 0x8A, 0x01};
    const auto line = [](int frame, std::vector<Triplet> t) {
        t.insert(t.begin(), {f1(0x80, 0x80), {0xFD, 0x80, 0x80}});  // null CEA-608 data
        return fmt::format("00:00:{:02}:{:02}\t{}\n", frame / 30, frame % 30, payload_of(t));
    };
    const std::string file = "File Format=MacCaption_MCC V1.0\nTime Code Rate=30\n" + line(29, dtv(text)) +
                             line(30, dtv(show)) + line(90, dtv(hide));
    const Document doc = read(file);
    const FrameRate ntsc{30'000, 1001};
    ASSERT_EQ(doc.cues.size(), 1u);
    EXPECT_EQ(doc.cues[0].text, "HELLO");
    EXPECT_EQ(doc.cues[0].start, ntsc.tick_of(30));
    EXPECT_EQ(doc.cues[0].end, ntsc.tick_of(90));

    // With CEA-608 text in the file, the CEA-708 data is not used: "A" pops on at frame 120 and, never erased,
    // stays until about a second after the last data.
    const Document with_608 = read(file + "00:00:03:29\t" + payload_of({f1(0x41, 0x80)}) + "\n" + "00:00:04:00\t" +
                                   payload_of({f1(0x14, 0x2F)}) + "\n");
    ASSERT_EQ(with_608.cues.size(), 1u);
    EXPECT_EQ(with_608.cues[0].text, "A");
    EXPECT_EQ(with_608.cues[0].start, ntsc.tick_of(120));
    EXPECT_EQ(with_608.cues[0].end, ntsc.tick_of(121 + 29));
    // Without a hide, the last cue ends a frame after the last item.
    const Document open = read("File Format=MacCaption_MCC V1.0\nTime Code Rate=30\n" + line(29, dtv(text)) +
                               line(30, dtv(show)) + line(40, {{0xFA, 0x00, 0x00}}));
    ASSERT_EQ(open.cues.size(), 1u);
    EXPECT_EQ(open.cues[0].end, ntsc.tick_of(31));
}

// A timecode is read whole at the file's rate: a frame past it or a minute past 59 gives its line no frame, and the
// line is passed over with a warning. A run of such lines whose data would show text is one caption counted as a time
// that can't be read, with its first timecode as written; a line that only erases loses no caption.
TEST(MccParse, TimecodesAreReadWholeOrTheirCaptionsCounted) {
    const auto line = [](std::string_view tc, const std::vector<Triplet>& triplets) {
        return std::string(tc) + "\t" + payload_of(triplets) + "\n";
    };
    const std::vector<Triplet> load{f1(0x14, 0x20), f1(0x48, 0x49)};
    const std::vector<Triplet> show{f1(0x14, 0x2F)};
    const std::vector<Triplet> erase{f1(0x14, 0x2C)};
    const auto file = [&](std::string_view rate, std::string_view loaded, std::string_view shown,
                          std::string_view erased) {
        return "File Format=MacCaption_MCC V1.0\nTime Code Rate=" + std::string(rate) + "\n" + line(loaded, load) +
               line(shown, show) + line(erased, erase);
    };
    const FrameRate ntsc{30'000, 1001};
    const FrameRate pal{25, 1};
    const struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<Tick, Tick>> cues;
        LeftOut left_out;
        std::vector<std::string> warnings;
    } cases[] = {
        {"frame 99 on both lines of one caption, counted once",
         file("30", "00:00:00:99", "00:00:01:99", "00:00:02:00"),
         {},
         {1, 0, "00:00:00:99"},
         {"line 3: bad timecode \"00:00:00:99\"; skipped", "line 4: bad timecode \"00:00:01:99\"; skipped"}},
        {"frame 25 at 25",
         file("25", "00:00:00:24", "00:00:01:25", "00:00:02:00"),
         {},
         {1, 0, "00:00:01:25"},
         {"line 4: bad timecode \"00:00:01:25\"; skipped"}},
        {"minute 61",
         file("30", "00:00:00:20", "00:61:01:00", "00:00:02:00"),
         {},
         {1, 0, "00:61:01:00"},
         {"line 4: bad timecode \"00:61:01:00\"; skipped"}},
        {"the last frame at 25",
         file("25", "00:00:00:20", "00:00:01:24", "00:00:02:00"),
         {{pal.tick_of(49), pal.tick_of(50)}},
         {},
         {}},
        {"the last frame at 29.97",
         file("30", "00:00:00:20", "00:00:01:29", "00:00:02:00"),
         {{ntsc.tick_of(59), ntsc.tick_of(60)}},
         {},
         {}},
        {"an erase at frame 99 loses the end of the caption it takes down",
         file("30", "00:00:00:20", "00:00:01:00", "00:00:02:99"),
         {{ntsc.tick_of(30), ntsc.tick_of(31 + 29)}},
         {1, 0, "00:00:02:99"},
         {"line 5: bad timecode \"00:00:02:99\"; skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = parse(c.text);
        ASSERT_TRUE(doc) << doc.error().sentence;
        std::vector<std::pair<Tick, Tick>> times;
        for (const Cue& cue : doc->cues) times.emplace_back(cue.start, cue.end);
        EXPECT_EQ(times, c.cues);
        EXPECT_EQ(doc->left_out, c.left_out);
        EXPECT_EQ(doc->warnings, c.warnings);
    }
}

// A timecode so far out (hours, as minutes and seconds stop at 59) that distinct frames come to the same saturated time
// would give a caption with no length: it is left out with a warning.
TEST(MccParse, CaptionsWithNoLengthAreLeftOut) {
    const std::string file =
        "File Format=MacCaption_MCC V1.0\nTime Code Rate=30DF\n"
        "00:00:00;28\tT139669134F43000072E2FC943F0C4C8974000000\n"
        "4444444444441:00:00;00\tT109669104F43000072E1FC942F74000000\n";
    const Document doc = read(file);
    for (const Cue& cue : doc.cues) EXPECT_GT(cue.end, cue.start);
    ASSERT_FALSE(doc.warnings.empty());
    EXPECT_EQ(doc.warnings.back(), "1 captions with no length left out");
    EXPECT_EQ(doc.left_out.zero_length, 1u) << "counted among those left out, as ending where it begins";
    EXPECT_EQ(doc.left_out.reversed, 0u);
}

TEST(Dec708, WindowsCommandsAndCharacters) {
    struct Case {
        const char* name;
        std::vector<Bytes> blocks;  // service-1 block contents, one packet each
        std::string want;
    } cases[] = {
        {"text in an undefined window stays hidden", {{0x41, 0x42}}, ""},
        {"display alone does not define it", {{0x41, 0x42}, {0x89, 0x01}}, ""},
        {"define visible shows it", {{0x98, 0x38, 0, 0, 0, 0, 0}, {0x41}}, "A"},
        {"define does not clear a defined window",
         {{0x98, 0x18, 0, 0, 0, 0, 0}, {0x41, 0x42}, {0x98, 0x38, 0, 0, 0, 0, 0}},
         "AB"},
        {"rows, backspace, line clear and form feed",
         {{0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x42, 0x08, 0x0D, 0x43, 0x0D, 0x58, 0x0E, 0x44}},
         "A\nC\nD"},
        {"form feed", {{0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x0C, 0x42}}, "B"},
        {"characters",
         {{0x98, 0x38, 0, 0, 0, 0, 0, 0x7F, 0xE9, 0x10, 0x25, 0x10, 0x20, 0x10, 0x76, 0x10, 0x50}},
         "\u266A\u00E9\u2026 \u215B"},
        {"commands with parameters are skipped whole",
         {{0x98, 0x38, 0,    0,    0,    0,    0,    0x90, 0x41, 0x41, 0x91, 0x41, 0x41, 0x41, 0x97,
           0x41, 0x41, 0x41, 0x41, 0x8D, 0x41, 0x18, 0x41, 0x41, 0x10, 0x91, 0x02, 0x41, 0x41, 0x42}},
         "B"},
        {"two windows in order, current switched",
         {{0x99, 0x38, 0, 0, 0, 0, 0, 0x42, 0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x81, 0x43}},
         "A\nBC"},
        {"toggle, hide and delete",
         {{0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x99, 0x38, 0, 0, 0, 0, 0, 0x42, 0x8B, 0x03, 0x8B, 0x01}},
         "A"},
        {"delete forgets the window", {{0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x8C, 0x01, 0x89, 0x01}}, ""},
        {"clear by mask", {{0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x88, 0x01, 0x42}}, "B"},
        {"a command cut by the block's end does nothing", {{0x98, 0x38, 0, 0, 0, 0, 0, 0x41, 0x8A}}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dec708 d;
        for (const Bytes& block : c.blocks) {
            Bytes p{0x00, static_cast<std::uint8_t>(0x20 | block.size())};
            p.insert(p.end(), block.begin(), block.end());
            d.packet(str(p));
        }
        EXPECT_EQ(d.visible_text(), c.want);
    }
}

TEST(Dec708, PacketsFromPairs) {
    Dec708 d;
    // Size code 0 is a packet of 128 bytes: the text shows only when all 64 pairs are in.
    Bytes p{0x00, 0x20 | 9, 0x98, 0x38, 0, 0, 0, 0, 0, 0x48, 0x49};
    p.resize(128, 0);
    for (std::size_t i = 0; i < p.size(); i += 2) {
        d.item(static_cast<std::int64_t>(i / 2), i == 0, p[i], p[i + 1]);
        if (i + 2 < p.size()) {
            EXPECT_EQ(d.visible_text(), "");
        }
    }
    EXPECT_EQ(d.visible_text(), "HI");
    // Pairs without a packet start are ignored; a service-2 block and a two-byte block header are skipped.
    d.item(70, false, 0x8C, 0x01);
    EXPECT_EQ(d.visible_text(), "HI");
    Dec708 e;
    // A service-2 block, a service-7 block with its two-byte header, then service 1.
    const Bytes q{0x09, 0x42, 0x41, 0x41, 0xE2, 0x07, 0x41, 0x41, 0x29, 0x98, 0x38, 0, 0, 0, 0, 0, 0x4F, 0x4B};
    for (std::size_t i = 0; i < q.size(); i += 2) e.item(1, i == 0, q[i], i + 1 < q.size() ? q[i + 1] : 0);
    EXPECT_EQ(e.visible_text(), "OK");
    e.finish(2);
    ASSERT_EQ(e.finished().size(), 1u);
    EXPECT_EQ(e.finished()[0].end, 2);
}

// Text written into a window already shown adds to what it showed (a backspace there mends it); a window made visible
// shows its text whole.
TEST(Dec708, TextWrittenIntoAShownWindowBuildsOnWhatItShowed) {
    Dec708 d;
    const auto send = [&d](std::int64_t frame, Bytes block) {
        Bytes p{0x00, static_cast<std::uint8_t>(0x20 | block.size())};
        p.insert(p.end(), block.begin(), block.end());
        if (p.size() % 2 != 0) p.push_back(0);
        p[0] = static_cast<std::uint8_t>(p.size() / 2);
        for (std::size_t i = 0; i < p.size(); i += 2) d.item(frame, i == 0, p[i], p[i + 1]);
    };
    send(1, {0x98, 0x38, 0, 0, 0, 0, 0, 'H', 'I'});                               // defined shown, with text
    send(2, {' ', 'Y', 'O', 'U'});                                                // written into it
    send(3, {0x99, 0x18, 0, 0, 0, 0, 0, 'N', 'E', 'W', 0x8A, 0x01, 0x89, 0x02});  // a hidden one, then shown
    send(4, {0x8A, 0x02, 0x98, 0x38, 0, 0, 0, 0, 0});                             // the first shown again
    send(5, {0x08, 0x08, 'R'});                                                   // two letters taken back, one added
    d.finish(6);
    const std::vector<scc::CueTimeline::Closed> want = {{1, 2, "HI", false},
                                                        {2, 3, "HI YOU", true},
                                                        {3, 4, "NEW", false},
                                                        {4, 5, "HI YOU", false},
                                                        {5, 6, "HI YR", true, true}};
    ASSERT_EQ(d.finished().size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(d.finished()[k].start, want[k].start);
        EXPECT_EQ(d.finished()[k].end, want[k].end);
        EXPECT_EQ(d.finished()[k].text, want[k].text);
        EXPECT_EQ(d.finished()[k].builds, want[k].builds);
        EXPECT_EQ(d.finished()[k].mends, want[k].mends);
    }
}

}  // namespace
}  // namespace vellumrig_captions::mcc

namespace vellumrig_captions::mcc {
namespace {

constexpr Tick SEC = 254'016'000'000;

std::string bytes_of(std::initializer_list<unsigned> b) {
    std::string out;
    for (const unsigned v : b) out.push_back(static_cast<char>(v));
    return out;
}

// The CEA-708 bytes a schedule sends in a frame, pairs joined.
std::string sent_at(const Dtv& d, std::int64_t frame) {
    std::string out;
    if (const auto it = d.frames().find(frame); it != d.frames().end())
        for (const DtvPair& p : it->second) out += bytes_of({p.b1, p.b2});
    return out;
}

TEST(MccWrite, PacketsOfAFrameAndTheirLetters) {
    EXPECT_EQ(compress(build_cdp(1, {})), "T49S494F43Z0172F4QROO74Z01BDAB");
    EXPECT_EQ(compress(build_cdp(0, {scc::Pair{0x14, 0x20}, {}})), "T49S494F43ZZ72F4FC9420ROO74ZZ0BAB");
    const std::string cdp = build_cdp(0x1234, {scc::Pair{0x41, 0x42}, {{true, 0x08, 0x2E}, {false, 0x98, 0x18}}});
    ASSERT_EQ(cdp.size(), 77u);
    unsigned sum = 0;
    for (std::size_t i = 3; i < 76; ++i) sum += static_cast<std::uint8_t>(cdp[i]);
    EXPECT_EQ(sum % 256, 0u) << "the CDP sums to zero";
    EXPECT_EQ(static_cast<std::uint8_t>(cdp[76]), 0xAB);
    EXPECT_EQ(cdp.substr(8, 2), bytes_of({0x12, 0x34}));
    EXPECT_EQ(cdp.substr(12, 12), bytes_of({0xFC, 0xC1, 0xC2, 0xFD, 0x80, 0x80, 0xFF, 0x08, 0x2E, 0xFE, 0x98, 0x18}));
    const auto triplets = cc_triplets(cdp);
    ASSERT_TRUE(triplets);
    EXPECT_EQ(triplets->size(), 20u);

    const std::string runs[] = {
        bytes_of({0xFA, 0, 0, 0xFA, 0, 0}) + std::string(30, '\0'),
        [] {
            std::string s;
            for (int i = 0; i < 11; ++i) s += bytes_of({0xFA, 0, 0});
            return s;
        }(),
        bytes_of({0xE1, 0, 0, 0, 0xE1, 0, 0, 0x96, 0x6A, 0x61, 0x02, 0xFB, 0x80, 0x81, 0x0A}),
    };
    for (const std::string& r : runs) EXPECT_EQ(expand(compress(r)), r);
    EXPECT_EQ(compress(runs[1]), "OH");
}

TEST(MccWrite, HeaderAndAnEmptyDocument) {
    EXPECT_EQ(uuid(Document{}), "CBF29CE4-8422-4325-8842-4464B97E539C");
    const std::string rule(83, '/');
    EXPECT_EQ(write_with(Document{}, vellumrig_time::Drop::Yes, Cea608::On, Cea708::On),
              "File Format=MacCaption_MCC V1.0\n\n" + rule +
                  "\n// Closed captions written by VellumRig: SMPTE ST 334-2 caption distribution packets\n"
                  "// carrying CEA-608 field 1 and CEA-708 service 1 data, one packet per frame.\n" +
                  rule + "\n\nUUID=CBF29CE4-8422-4325-8842-4464B97E539C\nCreation Program=VellumRig\n" +
                  "Time Code Rate=30DF\n\n");
    Document one;
    one.cues.push_back({SEC, 3 * SEC, "HELLO", "", std::nullopt, std::nullopt});
    Document moved = one;
    moved.cues[0].end += 1;
    EXPECT_NE(uuid(one), uuid(moved));
    EXPECT_EQ(uuid(one), uuid(one));
}

TEST(MccWrite, ServiceOneWindowsAndPackets) {
    Document hello;
    hello.cues.push_back({SEC, 3 * SEC, "HELLO", "", std::nullopt, std::nullopt});
    const Dtv d = schedule_708(hello);
    EXPECT_EQ(d.frames().size(), 3u);
    EXPECT_EQ(sent_at(d, 29), bytes_of({0x08, 0x2E, 0x98, 0x18, 0xDA, 0x32, 0x70, 0x04, 0x09, 0x88, 0x01, 0x48, 0x45,
                                        0x4C, 0x4C, 0x4F}));
    EXPECT_EQ(sent_at(d, 30), bytes_of({0x43, 0x24, 0x8A, 0x02, 0x89, 0x01}));
    EXPECT_EQ(sent_at(d, 90), bytes_of({0x82, 0x22, 0x8A, 0x01}));

    // The second cue starts where the first ends: its show packet hides window 0, and the first sends no hide.
    Document two = hello;
    two.cues.push_back({3 * SEC, 4 * SEC, "BYE", "", std::nullopt, std::nullopt});
    const Dtv t = schedule_708(two);
    EXPECT_NE(sent_at(t, 90).find(bytes_of({0x8A, 0x01, 0x89, 0x02})), std::string::npos);
    for (const auto& [frame, pairs] : t.frames()) {
        const std::string s = sent_at(t, frame);
        EXPECT_EQ(s.find(bytes_of({0x22, 0x8A, 0x01})), std::string::npos) << "no lone hide of window 0";
    }

    // One word of 40 letters: two rows of 32 and 8 in a window of 2 rows and 32 columns.
    Document wide;
    wide.cues.push_back({SEC, 3 * SEC, std::string(40, 'W'), "", std::nullopt, std::nullopt});
    const Dtv w = schedule_708(wide);
    std::string all;
    for (const auto& [frame, pairs] : w.frames()) all += sent_at(w, frame);
    EXPECT_NE(all.find(bytes_of({0x98, 0x18, 0xDA, 0x32, 0x71, 0x1F, 0x09})), std::string::npos);
    EXPECT_NE(all.find(std::string(8, 'W').insert(0, 1, '\x0D')), std::string::npos);
}

TEST(MccWrite, CharactersPacketsAndRoom) {
    const std::pair<char32_t, std::string> chars[] = {
        {U'A', "A"},
        {U'\u266A', "\x7F"},
        {U'\u00E9', "\xE9"},
        {U'\u2026', "\x10\x25"},
        {U'\u215E', "\x10\x79"},
        {U'\u20AC', "?"},
        {U'\U0001F600', "?"},
        {U'\x7F', "?"},
        {U'\n', "?"},
    };
    for (const auto& [c, want] : chars) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        EXPECT_EQ(char_atom(c), want);
    }
    // Atoms are never split and block data stays below 32 bytes: 31 one-byte atoms then one in a second packet.
    std::uint8_t counter = 3;
    const auto ps = packets(std::vector<std::string>(32, "x"), counter);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].substr(0, 2), bytes_of({0xC0 | 17, 0x20 | 31}));
    EXPECT_EQ(ps[0].size(), 34u);
    EXPECT_EQ(ps[1], bytes_of({0x00 | 2, 0x21, 'x', 0x00}));
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(pairs_of(ps[1]), (std::vector<DtvPair>{{true, 0x02, 0x21}, {false, 'x', 0x00}}));

    Dtv d;
    EXPECT_EQ(d.place(10, std::string(34, 'a')), 10);  // 17 pairs
    EXPECT_EQ(d.place(10, std::string(4, 'b')), 11);   // 2 more do not fit
    EXPECT_EQ(d.place(10, std::string(2, 'c')), 10);   // 1 more does
}

TEST(MccWrite, WhatTheWriterWritesReadsBack) {
    Document doc;
    doc.cues.push_back({SEC, 3 * SEC, "HELLO", "", std::nullopt, std::nullopt});
    doc.cues.push_back({4 * SEC, 6 * SEC, "caf\u00E9 \u266A\nsecond line", "", std::nullopt, std::nullopt});
    const FrameRate ntsc{30'000, 1001};
    const auto frame_tick = [&](Tick t) { return ntsc.tick_of(scc::frame_of(t)); };
    for (const auto cea608 : {Cea608::On, Cea608::Off}) {
        SCOPED_TRACE(cea608 == Cea608::On ? "CEA-608" : "CEA-708");
        const std::string text = write_with(doc, vellumrig_time::Drop::Yes, cea608, Cea708::On);
        const auto read = vellumrig_captions::parse(text, Format::Mcc);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->warnings.empty());
        ASSERT_EQ(read->cues.size(), 2u);
        EXPECT_EQ(read->cues[0].text, "HELLO");
        EXPECT_EQ(read->cues[1].text, "caf\u00E9 \u266A\nsecond line");
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(read->cues[i].start, frame_tick(doc.cues[i].start));
            EXPECT_EQ(read->cues[i].end, frame_tick(doc.cues[i].end));
        }
    }
    const auto via_write = write(doc, Format::Mcc, WriteOptions{std::nullopt, true});
    ASSERT_TRUE(via_write);
    EXPECT_NE(via_write->find("Time Code Rate=30DF"), std::string::npos);
    EXPECT_NE(via_write->find("00:00:00;29\t"), std::string::npos);
    EXPECT_TRUE(has_writer(Format::Mcc));
}

}  // namespace
}  // namespace vellumrig_captions::mcc

namespace vellumrig_captions::mcc {
namespace {

// A line of digital service data passed over for its timecode loses what it carried, and no more: a window shown
// after it never shows an earlier caption's words again (before, losing the line that filled the third caption's
// window showed the first caption a second time), and what was lost is counted.
TEST(MccParse, DigitalServiceDataLostOnABadLineNeverBringsBackAnEarlierCaption) {
    Document doc;
    const char* texts[] = {"Take one 0", "Line 1", "Line 2"};
    for (int k = 0; k < 3; ++k) {
        doc.cues.push_back({(2 * k + 1) * SEC, (2 * k + 2) * SEC, texts[k], "", std::nullopt, std::nullopt});
    }
    const std::string text = write_with(doc, vellumrig_time::Drop::No, Cea608::Off, Cea708::On);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() < 12 || lines[i][2] != ':') continue;  // timecode lines only
        SCOPED_TRACE(lines[i].substr(0, 11));
        std::string damaged;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            damaged += (j == i ? lines[j].substr(0, 9) + "99" + lines[j].substr(11) : lines[j]) + "\n";
        }
        const auto read = parse(damaged);
        ASSERT_TRUE(read.has_value());
        std::vector<std::string> seen;
        for (const Cue& cue : read->cues) {
            EXPECT_NE(std::find(std::begin(texts), std::end(texts), cue.text), std::end(texts)) << cue.text;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), cue.text), 0) << cue.text << " shown twice";
            seen.push_back(cue.text);
        }
        // Each caption is read or counted (a lost erase counts the caption it leaves up too long as well).
        EXPECT_GE(read->cues.size() + read->left_out.bad_time, 3u);
    }
}

}  // namespace
}  // namespace vellumrig_captions::mcc
