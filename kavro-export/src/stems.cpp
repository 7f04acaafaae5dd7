// Stems of the soundtrack and the speech track that transcription listens to.
#include "kavro_export/sound.h"

#include "detail/bytes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace kavro_export::sound {

using kavro_core::editor_doc::EditorDoc;

using kavro_export::detail::put_le;

namespace {

constexpr std::uint32_t SPEECH_RATE = 16'000;
constexpr std::uint64_t STEM_MUSIC_LANES = 8;

// Layers that share a lane name the same row, so repeats do no harm.
void mute_overlay_lanes(const EditorDoc& doc, TrackSet& muted) {
    for (const auto& layer : doc.overlays) muted.insert(TrackId{TrackId::Kind::Overlay, layer.lane});
}

void mute_music(TrackSet& muted) {
    for (std::uint64_t lane = 0; lane < STEM_MUSIC_LANES; ++lane) muted.insert(TrackId{TrackId::Kind::Music, lane});
}

}  // namespace

namespace {

// The rows each stem leaves out, besides `muted`: "Voiceover", "Clips", "Music".
std::array<std::pair<const char*, TrackSet>, 3> stem_rows(const EditorDoc& doc, const TrackSet& muted) {
    // Each stem starts from `muted`, so a row the caller silenced stays silent in all three.
    TrackSet voice = muted;
    voice.insert(TrackId{TrackId::Kind::Main});
    mute_overlay_lanes(doc, voice);
    mute_music(voice);
    TrackSet clips = muted;
    clips.insert(TrackId{TrackId::Kind::Voice});
    mute_music(clips);
    TrackSet music = muted;
    music.insert({TrackId{TrackId::Kind::Main}, TrackId{TrackId::Kind::Voice}});
    mute_overlay_lanes(doc, music);
    return {{{"Voiceover", std::move(voice)}, {"Clips", std::move(clips)}, {"Music", std::move(music)}}};
}

}  // namespace

// Each stem is a full mix of its own with different rows muted.
std::vector<Stem> stems(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted) {
    std::vector<Stem> out;
    for (const auto& [name, rows] : stem_rows(doc, muted)) out.emplace_back(name, soundtrack_muted(doc, rate, rows));
    return out;
}

std::vector<Stem> stems(const EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t from,
                        std::size_t count) {
    std::vector<Stem> out;
    for (const auto& [name, rows] : stem_rows(doc, muted))
        out.emplace_back(name, soundtrack_range(doc, rate, rows, from, count));
    return out;
}

// The document reduced to what may hold speech: the project, its overlays, and music clips that
// come from a file and aren't effects. The music list is emptied first so that only clips passing
// this test are in it.
EditorDoc speech_doc(const EditorDoc& doc) {
    EditorDoc speech = EditorDoc::make(doc.project, doc.folder);
    speech.overlays = doc.overlays;
    speech.music.clear();
    for (const auto& clip : doc.music)
        if (clip.track.source == "file" && !clip.sfx) speech.music.push_back(clip);
    return speech;
}

// Folds the channels to one and resamples to `SPEECH_RATE` by averaging the input frames each
// output sample spans. From 48000, r is 3, so output 1 averages frames 3 to 5 of each channel.
std::vector<float> speech_samples(const Channels& channels, std::uint32_t rate) {
    const std::size_t frames = channels.empty() ? 0 : channels.front().size();
    if (rate == 0) return {};
    const auto count = static_cast<std::size_t>(static_cast<double>(frames) * SPEECH_RATE / rate);
    std::vector<float> out(count, 0.0f);
    if (channels.empty()) return out;
    const double r = static_cast<double>(rate) / SPEECH_RATE;
    for (std::size_t n = 0; n < count; ++n) {
        const auto a = static_cast<std::size_t>(std::floor(static_cast<double>(n) * r));
        // At least one frame is taken, so rates below `SPEECH_RATE` repeat frames: from 8000,
        // outputs 0 and 1 both read frame 0.
        const auto b =
            std::max(a + 1, std::min(static_cast<std::size_t>(std::floor(static_cast<double>(n + 1) * r)), frames));
        double sum = 0;
        std::size_t taken = 0;
        for (const auto& c : channels)
            for (std::size_t i = a; i < b && i < c.size(); ++i, ++taken) sum += c[i];
        // Dividing by the values really read keeps the level right where a channel is shorter than
        // the first.
        out[n] = taken == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(taken));
    }
    return out;
}

SpeechTrack speech_track(const EditorDoc& doc) {
    const EditorDoc speech = speech_doc(doc);
    SpeechTrack track;
    // The mix is already made at `SPEECH_RATE`, so this step only folds the channels together.
    track.samples = speech_samples(soundtrack_muted(speech, SPEECH_RATE, {}), SPEECH_RATE);
    // The length comes from the project and not from the sample count; a negative or NaN duration
    // gives 0.
    track.seconds = std::max(0.0, doc.project.duration);
    return track;
}

std::string speech_wav(const std::vector<float>& samples) {
    const auto data = static_cast<std::uint32_t>(std::min<std::size_t>(samples.size(), 0x7FFF'FFEE) * 2);
    std::string out = "RIFF";
    // The size field leaves out its own first 8 bytes of the 44-byte header: three samples make 6
    // bytes of data and a size of 42.
    put_le(out, 36 + data, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    // The format fields are PCM, one channel, the sample rate, bytes per second, bytes per frame
    // and bits per sample.
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, SPEECH_RATE, 4);
    put_le(out, SPEECH_RATE * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data, 4);
    for (std::size_t i = 0; i < data / 2; ++i) {
        const float x = samples[i];
        // NaN is caught first because `clamp` would let it through, and converting it to an
        // integer is undefined.
        double v = std::isnan(x) ? 0.0 : std::clamp(static_cast<double>(x), -1.0, 1.0);
        // Each side has its own scale, so -1 reaches -32768 and 1 reaches 32767 without
        // overflowing.
        v = std::trunc(v < 0 ? v * 32768 : v * 32767);
        // Going through a signed integer gives negatives their two's complement bits, of which the
        // low two bytes are written.
        put_le(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0))), 2);
    }
    return out;
}

std::string scribe_cost(double seconds) {
    const double dollars = seconds / 3600 * 0.22;
    // Written as a negated comparison so that NaN ends here too.
    if (!(dollars >= 0.01)) return "less than 1 cent";
    // Ten minutes cost about 0.037 dollars and read "about 4 cents"; two hours pass the limit and
    // read "about $0.44".
    if (dollars < 0.1) return fmt::format("about {} cents", static_cast<std::int64_t>(std::floor(dollars * 100 + 0.5)));
    return fmt::format("about ${:.2f}", dollars);
}

}  // namespace kavro_export::sound
