// Shared helpers of the music tests: JSON from text, typical stored tracks and clips, and the lanes of clips.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/music.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace music_test {

using kavro_core::json::Object;
using kavro_core::json::Value;

using kavro_test::object;
using kavro_test::parsed;

/// The lane of each clip, in list order.
inline std::vector<std::uint64_t> lanes_of(const kavro_core::lists::List<kavro_core::music::MusicClip>& clips) {
    std::vector<std::uint64_t> out;
    for (const kavro_core::music::MusicClip& c : clips) out.push_back(c.lane);
    return out;
}

inline constexpr const char* FILE_URL = "media/music-0123456789ab.mp3";
inline constexpr const char* JAMENDO_URL = "https://prod-1.storage.jamendo.com/?trackid=42&format=mp31";

/// A project music file: no page and no licence.
inline Object file_track(double duration = 60) {
    Object o = object(R"({"source":"file","url":"","title":"Song","author":"","page":null,"license":null})");
    o["url"] = FILE_URL;
    o["duration"] = duration;
    return o;
}

/// A track of an outside service, with page, licence and origin.
inline Object service_track() {
    Object o = object(R"({"source":"jamendo","url":"","title":"Tune","author":"Someone",
        "page":"https://www.example.org/track/42","license":{"code":"by","name":"CC BY 4.0",
        "url":"https://creativecommons.org/licenses/by/4.0/"},"duration":180,"from":"Library"})");
    o["url"] = JAMENDO_URL;
    return o;
}

/// A stored music clip that cleaning keeps as it is (on a 60 s track).
inline Object stored_clip(std::string_view id, double start = 0, double end = 10, double lane = 0) {
    Object o = object(R"({"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false,"offset":0})");
    o["id"] = id;
    o["lane"] = kavro_core::json::num(lane);
    o["start"] = kavro_core::json::num(start);
    o["end"] = kavro_core::json::num(end);
    o["track"] = file_track();
    return o;
}

inline std::string repeat(std::string_view piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

}  // namespace music_test
