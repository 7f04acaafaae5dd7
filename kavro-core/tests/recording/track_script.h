// Pointer documents written from a script of moves and clicks, as the recorder writes them.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/recording/track.h"

#include <boost/json/parse.hpp>

#include <string>
#include <vector>

namespace kavro_test {

/// One scripted sample: time, pixel position and the mouse buttons held.
struct Move {
    double time;
    double px;
    double py;
    int buttons = 0;
};

/// A pointer document of a 1000 × 1000 recording (so pixels / 1000 are the frame fractions).
inline std::string pointer_doc(const std::vector<Move>& moves, const std::string& extra = "") {
    std::string text = R"({"v":2,"hz":60,"size":[1000,1000],"samples":[)";
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i) text += ',';
        text += "[" + std::to_string(moves[i].time) + "," + std::to_string(moves[i].px) + "," +
                std::to_string(moves[i].py) + "," + std::to_string(moves[i].buttons) + "]";
    }
    text += "]" + extra + "}";
    return text;
}

/// The track of a scripted document; the script must be readable.
inline kavro_core::recording::track::PointerTrack track_of(const std::vector<Move>& moves,
                                                           const std::string& extra = "") {
    return *kavro_core::recording::track::PointerTrack::from_json(boost::json::parse(pointer_doc(moves, extra)));
}

/// A scripted track resting at each click point: the pointer sits still, each click a press and a release.
inline kavro_core::recording::track::PointerTrack clicks_at(const std::vector<Move>& clicks, double until) {
    std::vector<Move> moves{{0, 500, 500}};
    for (const auto& c : clicks) {
        moves.push_back({c.time, c.px, c.py, 1});
        moves.push_back({c.time + 0.05, c.px, c.py, 0});
    }
    moves.push_back({until, moves.back().px, moves.back().py});
    return track_of(moves);
}

}  // namespace kavro_test
