// Where this program's own windows have been lately, for leaving them out of a screen recording: a picture is
// painted over some moments after it was grabbed, and a window that moved or changed its size meanwhile (the
// editor becoming the recording bar, the bar or the camera bubble dragged) still shows in it where it was.
#pragma once

#include "kavro_os/x11.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace kavro_capture::detail {

class OwnAreas {
  public:
    /// A picture's grab time is taken when the grabber hands it over, a little after the pixels were read: places
    /// first seen up to this long before that time are painted over as well. Painting over a place a window has
    /// left costs nothing in the picture: it shows what lies there, as the screen does.
    static constexpr double MARGIN_SECONDS = 0.25;

    /// Notes where window `id` is, seen at host time `now` (seconds).
    void seen(std::uint32_t id, const kavro_os::x11::Area& area, double now) {
        auto& places = places_[id];
        if (places.empty() || !(places.back().area == area)) places.push_back({area, now});
    }

    /// The places of window `id` to paint over in a picture grabbed at host time `grabbed`: the one it had then
    /// and every one seen since, oldest first. Places no later picture needs are forgotten (grab times rise).
    [[nodiscard]] std::vector<kavro_os::x11::Area> to_cover(std::uint32_t id, double grabbed) {
        std::vector<kavro_os::x11::Area> out;
        const auto it = places_.find(id);
        if (it == places_.end()) return out;
        auto& places = it->second;
        std::size_t from = 0;
        for (std::size_t k = 0; k < places.size(); ++k) {
            if (places[k].since <= grabbed - MARGIN_SECONDS) from = k;
        }
        places.erase(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(from));
        for (const auto& p : places) out.push_back(p.area);
        return out;
    }

    /// Forgets the windows not in `ids`.
    void keep_only(const std::vector<std::uint32_t>& ids) {
        std::erase_if(places_,
                      [&](const auto& entry) { return std::find(ids.begin(), ids.end(), entry.first) == ids.end(); });
    }

  private:
    struct Place {
        kavro_os::x11::Area area;
        double since = 0.0;  // first seen there
    };
    std::map<std::uint32_t, std::vector<Place>> places_;
};

}  // namespace kavro_capture::detail
