#include "vellumrig_captions/model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "vellumrig_captions/srt.h"
#include "vellumrig_captions/ttml.h"
#include "vellumrig_captions/vtt.h"

namespace vellumrig_captions {

using vellumrig_time::TICKS_PER_MS;
using vellumrig_time::TICKS_PER_SECOND;

std::string clock_text(Tick t, char sep) {
    // Add half a millisecond, then cut: the nearest millisecond, halves up. Saturate rather than overflow.
    const Tick half = TICKS_PER_MS / 2;
    const Tick v = std::max<Tick>(t, 0);
    const Tick r = v > INT64_MAX - half ? INT64_MAX : v + half;
    return fmt::format("{:02}:{:02}:{:02}{}{:03}", r / vellumrig_time::TICKS_PER_HOUR,
                       (r / (TICKS_PER_SECOND * 60)) % 60, (r / TICKS_PER_SECOND) % 60, sep, (r / TICKS_PER_MS) % 1000);
}

bool has_writer(Format format) {
    switch (format) {
        case Format::Srt:
        case Format::WebVtt:
        case Format::Ttml:
        case Format::Dfxp:
            return true;
        case Format::Scc:
        case Format::Mcc:
        case Format::EbuStl:
            return false;
    }
    return false;
}

std::optional<std::string> write(const Document& doc, Format format, const WriteOptions& options) {
    switch (format) {
        case Format::Srt:
            return srt::write(doc);
        case Format::WebVtt:
            return vtt::write(doc);
        case Format::Ttml:
            return ttml::write(doc, ttml::Flavour::Ttml, options.frame_rate, "en");
        case Format::Dfxp:
            return ttml::write(doc, ttml::Flavour::Dfxp, options.frame_rate, "en");
        case Format::Scc:
        case Format::Mcc:
        case Format::EbuStl:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vellumrig_captions
