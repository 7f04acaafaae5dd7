// The processed-sound cache: memory entries with an eight-entry window, kept files on disk written through a
// temporary name, and the isolated-sound file names.
#include "kavro_export/sound_cache.h"

#include "detail/bytes.h"
#include "detail/cleanup.h"

#include "kavro_core/hash.h"
#include "kavro_media/audio.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace kavro_export::sound {

// Keeps the results of slow sound work so that it is not repeated: processed samples in memory and
// on disk, and measured file lengths in memory. A clip's cleaned or enhanced sound is looked up in
// a small memory window, then in the disk folder, and computed only when both miss; the finished
// voice bed has a single memory slot of its own. Disk trouble never fails a request, it just costs
// the computation again. Each store has its own mutex, and none is held while sound is decoded or
// processed. The last functions choose between a clip's own file and its separated voice or
// background.
std::atomic<std::uint64_t> VOICES_MADE{0};
// The loudness voice_bed levels to; it is part of that bed's key, so a new value makes a new bed.
std::atomic<double> VOICE_TARGET_LUFS{-14.0};

using kavro_export::detail::put_le;

namespace {

// Applies to each window separately, so cleaned and enhanced sounds do not push each other out.
constexpr std::size_t KEPT_ENTRIES = 8;
// 2^34 bytes, or 16 GiB; read_kept refuses a larger file before allocating anything for it.
constexpr std::uint64_t MAX_KEPT_BYTES = std::uint64_t{1} << 34;

struct Disk {
    std::mutex mutex;
    // Empty means that nothing is read from or written to disk.
    std::optional<std::filesystem::path> folder;
};
// A function-local static is built on first use, and C++ makes that safe between threads; the
// other stores here do the same.
Disk& disk() {
    static Disk d;
    return d;
}

struct LastVoice {
    std::mutex mutex;
    std::optional<std::pair<std::string, Channels>> entry;
};
LastVoice& last() {
    static LastVoice v;
    return v;
}

// Keys compare exactly: texts byte for byte, numbers by their bits.
struct CleanKey {
    std::string path;
    std::uint64_t start, end;
    std::uint32_t rate;
    std::uint64_t strength;
    bool operator==(const CleanKey&) const = default;
};
struct EnhanceKey {
    std::string key;
    std::uint32_t rate;
    std::uint64_t strength;
    bool operator==(const EnhanceKey&) const = default;
};

template <class Key>
struct Window {
    std::mutex mutex;
    std::deque<std::pair<Key, Channels>> entries;

    // Returns a copy, so the caller can change its samples and a later push or clear cannot pull
    // them away.
    std::optional<Channels> find(const Key& k) {
        std::lock_guard lock(mutex);
        for (const auto& [key, channels] : entries)
            if (key == k) return channels;
        return std::nullopt;
    }
    void push(Key k, const Channels& channels) {
        std::lock_guard lock(mutex);
        entries.emplace_back(std::move(k), channels);
        // The ninth entry drops the one pushed first; a hit does not renew an entry's place.
        if (entries.size() > KEPT_ENTRIES) entries.pop_front();
    }
    void clear() {
        std::lock_guard lock(mutex);
        entries.clear();
    }
};
Window<CleanKey>& cleaned_kept() {
    static Window<CleanKey> w;
    return w;
}
Window<EnhanceKey>& enhanced_kept() {
    static Window<EnhanceKey> w;
    return w;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

std::string hex16(std::uint64_t x) { return fmt::format("{:016x}", x); }

// Takes digits from the right and puts each in front: 120 grows as "0", "20", "120". Zero needs
// its own case because the loop would leave the text empty.
std::string u128_text(unsigned __int128 x) {
    if (x == 0) return "0";
    std::string s;
    while (x > 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
        x /= 10;
    }
    return s;
}

// The cast to unsigned char stops a byte of 0x80 or more from spreading its sign into the higher
// bits. Bytes 02 01 give 2 + 1 * 256 = 258.
std::uint64_t get_le(const char* p, int bytes) {
    std::uint64_t x = 0;
    for (int i = 0; i < bytes; ++i) x |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return x;
}

// A name unique to this writer, so that two writers of one key never share a temporary file.
std::filesystem::path temp_beside(const std::filesystem::path& path) {
    static std::mutex m;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(m);
    // Only the extension changes, so the temporary file lies in the same folder as its target and
    // the rename need not cross file systems.
    return std::filesystem::path(path).replace_extension(fmt::format("{:016x}.tmp", random()));
}

// Calls compute at most once, which callers rely on: some of them move their samples into it. Two
// threads missing the same key may both compute; each then writes its own temporary file.
template <class Compute>
Channels through_disk(std::string_view key, Compute compute) {
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(disk().mutex);
        // Copied under the lock, so a change of folder during the slow work below does not affect
        // this call.
        folder = disk().folder;
    }
    if (!folder) return compute();
    const std::filesystem::path path = *folder / kept_name(key);
    if (auto kept = read_kept(path)) return std::move(*kept);
    Channels fresh = compute();
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (ec) return fresh;
    const auto temp = temp_beside(path);
    if (write_kept(temp, fresh)) {
        // The file gets its final name only once fully written, so a reader does not meet a
        // half-written one under that name.
        std::filesystem::rename(temp, path, ec);
        if (ec) std::filesystem::remove(temp, ec);
    } else {
        std::filesystem::remove(temp, ec);
    }
    return fresh;
}

}  // namespace

std::string FileKey::text() const { return fmt::format("{}|{}|{}", path, size, u128_text(modified)); }

// Size and time are set only when both can be read; on any error the key carries the path alone.
FileKey file_key(const std::filesystem::path& path) {
    FileKey key;
    key.path = path.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return key;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return key;
    key.size = size;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(time).time_since_epoch())
            .count();
    // A time at or before 1970 becomes 0, as a negative count would wrap to a huge unsigned
    // number.
    key.modified = ns > 0 ? static_cast<unsigned __int128>(ns) : 0;
    return key;
}

namespace {

// The lengths `sound_seconds` has found, and the files it is counting now.
struct KeptLengths {
    using Key = std::pair<std::string, std::optional<std::uint64_t>>;
    std::mutex mutex;
    std::condition_variable counted;  // a count in `counting` ended
    // An entry holding no value means the file was examined and gave no length; a missing entry
    // means it has not been examined.
    std::map<Key, std::optional<double>> lengths;
    std::set<Key> counting;
};

KeptLengths& kept_lengths() {
    static KeptLengths kept;
    return kept;
}

// How long the file's sound is, from what it states or else by decoding it all.
std::optional<double> counted_seconds(const std::filesystem::path& path, std::optional<std::uint64_t> stream) {
    // Counting needs no fidelity: the waveforms' rate, little work per second of sound.
    constexpr std::uint32_t COUNT_RATE = 8000;
    const auto track = stream ? std::optional<std::size_t>(*stream) : std::nullopt;
    const auto info = kavro_media::audio::sound_info(path, track);
    // A stated length is used only when finite, and a negative one becomes 0.
    if (info && *info && (**info).duration && std::isfinite(*(**info).duration))
        return std::max(0.0, *(**info).duration);
    // The file could be read but has no such sound, so there is nothing to decode. When reading
    // the info itself failed, the count below is still tried.
    if (info && !*info) return std::nullopt;
    std::uint64_t samples = 0;
    const auto counted = kavro_media::audio::stream_sound_track(
        path, COUNT_RATE, track,
        [&](std::span<const std::span<const float>> channels) { samples += channels.front().size(); });
    // Samples of one channel over the rate: 20000 at 8000 per second is 2.5 seconds.
    if (counted && *counted) return static_cast<double>(samples) / COUNT_RATE;
    return std::nullopt;
}

}  // namespace

// Never counts and never waits for a count. The outer optional is empty when the length is not
// known yet; the inner one is empty when the file has no sound.
std::optional<std::optional<double>> measured_sound_seconds(const std::filesystem::path& path,
                                                            std::optional<std::uint64_t> stream) {
    auto& kept = kept_lengths();
    const FileKey file = file_key(path);
    // A file that is missing or empty has no sound: nothing to count.
    if (file.size == 0) return std::optional<double>();
    const auto key = std::pair(file.text(), stream);
    const std::lock_guard lock(kept.mutex);
    if (const auto it = kept.lengths.find(key); it != kept.lengths.end()) return it->second;
    return std::nullopt;
}

std::optional<double> sound_seconds(const std::filesystem::path& path, std::optional<std::uint64_t> stream) {
    // A project's files, many times over; past it the list starts again rather than grow without end.
    constexpr std::size_t KEPT = 4096;
    auto& kept = kept_lengths();
    auto key = std::pair(file_key(path).text(), stream);
    {
        // A file with no stated length takes seconds to count (an hour of AAC about two): the premix's measure and
        // the waveform worker asking for it together wait for the one count.
        std::unique_lock lock(kept.mutex);
        // The lock is released while waiting, and the key is looked up again afterwards because
        // the other count may have kept a length.
        kept.counted.wait(lock, [&] { return !kept.counting.contains(key); });
        if (const auto it = kept.lengths.find(key); it != kept.lengths.end()) return it->second;
        // Done under the same lock as the checks above, so only one thread takes on the count of a
        // key.
        kept.counting.insert(key);
    }
    std::optional<double> seconds;
    bool counted = false;
    // However the count ends (a decoder's allocation can throw), the file is no longer being counted: those waiting
    // for it go on, and count it themselves when no length was kept.
    const auto ended = [&] {
        {
            // The inner block frees the lock before the waiting threads are woken, so they can
            // take it at once.
            const std::lock_guard lock(kept.mutex);
            kept.counting.erase(key);
            if (counted) {
                if (kept.lengths.size() >= KEPT) kept.lengths.clear();
                kept.lengths.emplace(key, seconds);
            }
        }
        kept.counted.notify_all();
    };
    try {
        seconds = counted_seconds(path, stream);
        counted = true;
    } catch (...) {
        ended();
        throw;
    }
    ended();
    return seconds;
}

// Takes effect from the next lookup; no folder turns the disk store off.
void set_sound_cache(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(disk().mutex);
    disk().folder = std::move(folder);
}

// Any doubt about the file counts as a miss, and the caller computes the sound again. The layout
// is a 16-byte head (mark, channel count, frame count), then each channel's floats in turn.
std::optional<Channels> read_kept(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size < 16 || size > MAX_KEPT_BYTES) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::array<char, 16> head{};
    if (!in.read(head.data(), head.size()) || std::memcmp(head.data(), "KVS1", 4) != 0) return std::nullopt;
    const std::uint64_t channels = get_le(head.data() + 4, 4), frames = get_le(head.data() + 8, 8);
    // Dividing the size instead of multiplying the counts keeps a damaged head from overflowing
    // the product. Two channels of 1000 frames need a file of 16 + 8000 = 8016 bytes, which the
    // next check demands exactly.
    if (channels < 1 || channels > 8 || frames > (size - 16) / 4 / channels) return std::nullopt;
    if (16 + channels * frames * 4 != size) return std::nullopt;
    Channels out(channels, kavro_core::sound::Channel(frames));
    for (auto& c : out) {
        if (!in.read(reinterpret_cast<char*>(c.data()), static_cast<std::streamsize>(frames * 4))) return std::nullopt;
        static_assert(std::endian::native == std::endian::little, "kept sound files are little-endian");
    }
    return out;
}

bool write_kept(const std::filesystem::path& path, const Channels& channels) {
    const std::uint64_t frames = channels.empty() ? 0 : channels.front().size();
    std::string head = "KVS1";
    put_le(head, channels.size(), 4);
    put_le(head, frames, 8);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(head.data(), static_cast<std::streamsize>(head.size()))) return false;
    std::string buffer;
    buffer.reserve(8192);
    for (const auto& c : channels) {
        for (std::uint64_t i = 0; i < frames; ++i) {
            // The first channel sets the frame count; a shorter channel is filled with silence and
            // a longer one is cut, so the size matches the head.
            put_le(buffer, std::bit_cast<std::uint32_t>(i < c.size() ? c[i] : 0.0f), 4);
            if (buffer.size() >= 8192) {
                if (!out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()))) return false;
                buffer.clear();
            }
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.close();
    // Checked after close, because the last buffered bytes may fail only then; an earlier failed
    // write also still shows here.
    return !out.fail();
}

// Joins two 64-bit hashes, the second over a longer text, into 32 hex digits, so a clash needs
// both to match.
std::string kept_name(std::string_view key) {
    std::string a(key);
    a.push_back('\xFF');
    std::string b = a + "kavro";
    b.push_back('\xFF');
    return hex16(kavro_core::hash::siphash13(a)) + hex16(kavro_core::hash::siphash13(b)) + ".kvs";
}

// Plain decimal digits without an exponent, the shortest that read back as the same double, so
// different numbers never share a text.
std::string key_number(double x) {
    std::array<char, 512> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed);
    if (r.ec != std::errc()) return fmt::format("{}", x);
    return std::string(buf.data(), r.ptr);
}

// Keeps "None" apart from a strength of zero: 1 gives "Some(1.0)" and 0.35 gives "Some(0.35)".
std::string key_strength(std::optional<double> x) {
    if (!x) return "None";
    std::string n = key_number(*x);
    if (n.find('.') == std::string::npos && std::isfinite(*x)) n += ".0";
    return fmt::format("Some({})", n);
}

std::optional<Channels> last_voice(std::string_view key) {
    std::lock_guard lock(last().mutex);
    if (last().entry && last().entry->first == key) return last().entry->second;
    return std::nullopt;
}

// Replaces the bed kept before, and counts each bed made; a hit in last_voice does not count.
void keep_voice(std::string key, const Channels& channels) {
    VOICES_MADE.fetch_add(1);
    std::lock_guard lock(last().mutex);
    last().entry.emplace(std::move(key), channels);
}

Channels processed_voice(std::string_view key, Channels channels, std::span<const kavro_core::sound::mix::Range> speech,
                         std::uint32_t rate, std::optional<double> denoise, std::optional<double> enhance) {
    return through_disk(key, [&] {
        Channels c = std::move(channels);
        // Noise goes first, so the enhancer works on the denoised voice.
        if (denoise) detail::reduce_noise(c, speech, rate, *denoise);
        if (enhance) c = detail::enhance_voice(c, speech, rate, *enhance);
        return c;
    });
}

Channels cleaned(const FileKey& file, double span_start, double span_end, std::uint32_t rate, double strength,
                 Channels channels) {
    CleanKey k{file.path, bits(span_start), bits(span_end), rate, bits(strength)};
    if (auto hit = cleaned_kept().find(k)) return std::move(*hit);
    const std::string text = fmt::format("clean|{}|{}|{}|{}|{}|{}", detail::remover_key(), file.text(),
                                         key_number(span_start), key_number(span_end), rate, key_number(strength));
    Channels out = through_disk(text, [&] {
        Channels c = std::move(channels);
        // No speech ranges are passed for a clip, unlike for the voiceover.
        detail::reduce_noise(c, {}, rate, strength);
        return c;
    });
    // Sound that came from disk is pushed as well, so the next request is met from memory.
    cleaned_kept().push(std::move(k), out);
    return out;
}

Channels enhanced(std::string_view key, std::uint32_t rate, Channels channels, double strength) {
    EnhanceKey k{std::string(key), rate, bits(strength)};
    if (auto hit = enhanced_kept().find(k)) return std::move(*hit);
    const std::string text = fmt::format("enhance|{}|{}|{}|{}", detail::remover_key(), key, rate, key_number(strength));
    Channels out = through_disk(text, [&] { return detail::enhance_voice(channels, {}, rate, strength); });
    enhanced_kept().push(std::move(k), out);
    return out;
}

// Empties the processed sound in memory only; files on disk and measured lengths stay.
void forget_processed() {
    cleaned_kept().clear();
    enhanced_kept().clear();
    std::lock_guard lock(last().mutex);
    last().entry.reset();
}

// The name is a hash of the file's name, size, time and stream, so a changed source file leads to
// a new name and its old separated sound is no longer picked up.
std::filesystem::path isolated_path(const std::filesystem::path& project_folder, const std::filesystem::path& file,
                                    std::optional<std::uint64_t> stream, bool voice) {
    const FileKey key = file_key(file);
    std::string bytes = file.filename().string();
    bytes.push_back('\xFF');
    put_le(bytes, key.size, 8);
    put_le(bytes, static_cast<std::uint64_t>(key.modified), 8);
    put_le(bytes, static_cast<std::uint64_t>(key.modified >> 64), 8);
    // The flag keeps "no stream" apart from stream 0, which writes 1 and then 0.
    put_le(bytes, stream ? 1 : 0, 8);
    if (stream) put_le(bytes, *stream, 8);
    const std::string name =
        fmt::format("{}-{}.wav", hex16(kavro_core::hash::siphash13(bytes)), voice ? "voice" : "background");
    return project_folder / "cache" / "isolate" / name;
}

std::optional<std::uint64_t> track_of(const kavro_core::json::Object& sound) {
    return kavro_core::clip_sound::sound_settings_of(sound).track;
}

std::pair<std::filesystem::path, std::optional<std::uint64_t>> sound_source(const std::filesystem::path& project_folder,
                                                                            const std::filesystem::path& file,
                                                                            const kavro_core::json::Object& sound) {
    return sound_source(project_folder, file, kavro_core::clip_sound::sound_settings_of(sound));
}

std::pair<std::filesystem::path, std::optional<std::uint64_t>> sound_source(
    const std::filesystem::path& project_folder, const std::filesystem::path& file,
    const kavro_core::clip_sound::SoundSettings& sound) {
    using kavro_core::clip_sound::Isolate;
    const auto stream = sound.track;
    if (sound.isolate != Isolate::None) {
        const auto path = isolated_path(project_folder, file, stream, sound.isolate == Isolate::Voice);
        std::error_code ec;
        // A separated file is decoded without a stream number, as the number belongs to the
        // original file. Until that file exists, the original sound is used.
        if (std::filesystem::is_regular_file(path, ec)) return {path, std::nullopt};
    }
    return {file, stream};
}

}  // namespace kavro_export::sound
