// Reading an EBU subtitling file: its general block's frame rate and programme start, and its subtitle blocks.
#include "vellumrig_captions/stl.h"

#include "detail/stl_blocks.h"
#include "detail/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vellumrig_captions::stl {

using namespace blocks;

namespace {

using vellumrig_time::Drop;
using vellumrig_time::fields_to_frames;

// Only the two codes parse lets through arrive here, so the fallback stands for "STL25.01".
FrameRate rate_of(std::string_view dfc) { return dfc == "STL30.01" ? FrameRate{30'000, 1'001} : FrameRate{25, 1}; }

// Nothing for a time code no clock shows at the file's rate, or one at the hour every later hour is written as.
std::optional<std::int64_t> timecode_frames(std::string_view four, FrameRate rate) {
    // The step through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise become a negative field.
    const auto b = [&](std::size_t k) { return static_cast<std::int64_t>(static_cast<unsigned char>(four[k])); };
    const vellumrig_time::TimecodeFields tc{b(0), b(1), b(2), b(3), false};
    // The writer clamps later hours to HOUR_CEILING, so a time at that hour may stand for any
    // later one and can't be trusted as a position.
    if (tc.hours >= HOUR_CEILING || !vellumrig_time::is_timecode(tc, rate)) return std::nullopt;
    return fields_to_frames(tc.hours, tc.minutes, tc.seconds, tc.frames, rate, Drop::No);
}

// The programme start from TCP, when it is eight digits.
std::int64_t programme_start(std::string_view tcp, FrameRate rate) {
    // Trimming shortens a field padded with spaces, so a partly filled one fails the length test
    // and counts as 0, which leaves the cue times unshifted.
    const std::string text = ascii_field(tcp);
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    // Valid only after the digit test above. "10000000" reads as 10:00:00:00, which at 25 frames a
    // second is frame 900,000.
    const auto two = [&](std::size_t k) { return std::int64_t{(text[k] - '0') * 10 + (text[k + 1] - '0')}; };
    const vellumrig_time::TimecodeFields tc{two(0), two(2), two(4), two(6), false};
    if (!vellumrig_time::is_timecode(tc, rate)) return 0;
    return fields_to_frames(tc.hours, tc.minutes, tc.seconds, tc.frames, rate, Drop::No);
}

// A subtitle being gathered from one or more TTI blocks. Its times come from the first block; an
// empty one marks a time code that timecode_frames refused.
struct Open {
    std::uint16_t number = 0;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    Subtitle sub;
};

// Turns a gathered subtitle into a cue, or records why it is left out. The order of the tests
// decides the report: without text it goes silently, whatever its times are.
void finish(Open& open, std::int64_t programme, FrameRate rate, Document& doc) {
    // decode_tf leaves a style open when its off code never came, so the closing tags are added
    // before the text is split into lines.
    if (open.sub.italic) open.sub.text += "</i>";
    if (open.sub.underline) open.sub.text += "</u>";
    std::string text;
    for (const std::string_view line : detail::lines(open.sub.text)) {
        const std::string_view kept = detail::trim(line);
        if (kept.empty()) continue;
        // The line feed goes in front of each kept line but the first, so dropped blank lines
        // leave no gap and none trails.
        if (!text.empty()) text.push_back('\n');
        text.append(kept);
    }
    if (text.empty()) return;
    if (!open.start || !open.end) {
        doc.warnings.push_back(fmt::format("subtitle {} has a time no clock shows; skipped", open.number));
        doc.left_out.bad(std::string_view());
        return;
    }
    if (*open.start >= *open.end) {
        doc.left_out.ends_early(*open.start == *open.end);
        return;
    }
    Cue cue;
    // The difference is taken in 128 bits and then saturated. With the programme at frame 900,000,
    // a start at 900,025 becomes frame 25, one second at 25 frames; a start ahead of the programme
    // becomes 0.
    cue.start = rate.tick_of(std::max<std::int64_t>(vellumrig_time::saturate(__int128{*open.start} - programme), 0));
    cue.end = rate.tick_of(std::max<std::int64_t>(vellumrig_time::saturate(__int128{*open.end} - programme), 0));
    cue.text = std::move(text);
    doc.cues.push_back(std::move(cue));
}

}  // namespace

tl::expected<Document, CaptionError> parse(std::string_view bytes) {
    // The length is tested first because the fixed offsets below rely on a whole general block,
    // and substr throws for a position past the end.
    if (bytes.size() < GSI_SIZE || (bytes.substr(3, 8) != "STL25.01" && bytes.substr(3, 8) != "STL30.01"))
        return tl::make_unexpected(CaptionError{CaptionError::Kind::NotFormat, "EBU STL", 0, {}});
    const FrameRate rate = rate_of(bytes.substr(3, 8));
    const std::int64_t programme = programme_start(bytes.substr(256, 8), rate);
    Document doc;
    std::optional<Open> open;
    std::size_t at = GSI_SIZE;
    // Takes whole blocks only; a shorter remainder leaves at below the size, which gives the
    // warning after the loop.
    for (; at + TTI_SIZE <= bytes.size(); at += TTI_SIZE) {
        const std::string_view tti = bytes.substr(at, TTI_SIZE);
        const auto ebn = static_cast<unsigned char>(tti[3]);
        // Skipped before the number is compared, so such a block between two parts of a subtitle
        // doesn't end it.
        if (ebn == 0xFE || tti[15] != 0) continue;
        // Low byte first: 0x01 0x02 is subtitle 513.
        const auto number =
            static_cast<std::uint16_t>(static_cast<unsigned char>(tti[1]) | (static_cast<unsigned char>(tti[2]) << 8));
        // A change of number closes the open subtitle even if its last block never came. Later
        // blocks of the same number add text, and their time codes are not read.
        if (!open || open->number != number) {
            if (open) finish(*open, programme, rate, doc);
            open = Open{number, timecode_frames(tti.substr(5, 4), rate), timecode_frames(tti.substr(9, 4), rate), {}};
        }
        decode_tf(tti.substr(16, TF_SIZE), open->sub);
        // Since open is reset here, a following block with the same number starts a new subtitle
        // instead of extending this one.
        if (ebn == 0xFF) {
            finish(*open, programme, rate, doc);
            open.reset();
        }
    }
    // A file that stops before a final 0xFF block still yields its last subtitle.
    if (open) finish(*open, programme, rate, doc);
    if (at != bytes.size()) doc.warnings.emplace_back("trailing bytes after the last TTI block");
    return doc;
}

}  // namespace vellumrig_captions::stl
