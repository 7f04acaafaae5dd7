// Cues and documents written out by hand for the caption tests, with tick lengths to build them from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vellumrig_captions/model.h"

namespace vellumrig_captions::test {

inline constexpr Tick S = 254'016'000'000;  ///< one second
inline constexpr Tick MS = 254'016'000;     ///< one millisecond

inline Cue cue(Tick start, Tick end, std::string text) {
    Cue c;
    c.start = start;
    c.end = end;
    c.text = std::move(text);
    return c;
}

inline Document doc_of(std::vector<Cue> cues) {
    Document d;
    d.cues = std::move(cues);
    return d;
}

}  // namespace vellumrig_captions::test
