// Arbitrary bytes through the music readers, the load-time cleaning of "music" and the web address parser.
// The cleaned list must keep its promises whatever was stored.
#include "kavro_core/music.h"
#include "kavro_core/weburl.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// `stored` is how many elements the stored list holds: every one is kept or counted as left out.
void check_cleaned(const kavro_core::music::MusicCleaning& got, double duration, std::size_t stored) {
    using kavro_core::music::MusicClip;
    if (got.clips.size() > 50 || got.clips.size() + got.dropped != stored) std::abort();
    std::set<std::string> ids;
    for (const MusicClip& c : got.clips) {
        if (!ids.insert(c.id).second || c.id.empty() || c.id.size() > 64) std::abort();
        // Each clip stays on the lane it was saved on (a lane a delete emptied stays empty), one of the lanes a song
        // may take.
        if (c.lane >= kavro_core::music::MUSIC_LANES) std::abort();
        if (!(0 <= c.start && c.start <= c.end && c.end <= 36000)) std::abort();
        if (!(c.end <= duration + 0.000001) || !(c.offset >= 0 && c.offset <= c.track.duration)) std::abort();
        if (!kavro_core::music::track_of(kavro_core::json::Value(kavro_core::music::write_track(c.track)))) {
            std::abort();
        }
        for (const MusicClip& o : got.clips) {
            if (&o != &c && o.lane == c.lane && o.start < c.end - 0.000001 && c.start < o.end - 0.000001) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto url = kavro_core::weburl::WebUrl::parse(text); url && (url->host.empty() || url->path.empty())) {
        std::abort();
    }
    (void)kavro_core::music::read_music_clip_text(text);
    if (kavro_core::music::read_music_clips_text(text) && !kavro_core::json::parse(text)) std::abort();

    auto v = kavro_core::json::parse(text);
    if (!v) return 0;
    const std::size_t stored = v->is_array() ? v->get_array().size() : 0;
    for (double duration : {0.0, 30.0, 600.0})
        check_cleaned(kavro_core::music::sanitize_music_clips(&*v, duration), duration, stored);
    (void)kavro_core::music::track_of(*v);
    (void)kavro_core::music::sanitize_volume_keys(&*v);
    return 0;
}
