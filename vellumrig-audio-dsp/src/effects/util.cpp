#include "vellumrig_audio_dsp/effects/util.h"

#include <algorithm>
#include <cmath>

namespace vellumrig_audio_dsp::effects::util {

DelayLine::DelayLine(std::size_t length) : buffer(std::max<std::size_t>(length, 3), 0.0f) {}

void DelayLine::write(float x) {
    buffer[position] = std::fabs(x) < 1e-25f ? 0.0f : x;
    position = position + 1 == buffer.size() ? 0 : position + 1;
}

float DelayLine::read(float delay) const {
    const std::size_t len = buffer.size();
    const float d = std::clamp(std::isnan(delay) ? 0.0f : delay, 0.0f, static_cast<float>(len - 3));
    const float whole = std::floor(d);
    const float frac = d - whole;
    // back is at most len - 2, so one comparison replaces the two divisions of a modulo (this read runs several
    // times per sample in every delay, reverb and modulation effect).
    const std::size_t back = static_cast<std::size_t>(whole) + 1;
    const std::size_t i = position >= back ? position - back : position + len - back;
    const std::size_t older = i == 0 ? len - 1 : i - 1;
    return buffer[i] + frac * (buffer[older] - buffer[i]);
}

void DelayLine::clear() {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

}  // namespace vellumrig_audio_dsp::effects::util
