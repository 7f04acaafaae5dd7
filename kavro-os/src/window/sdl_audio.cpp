// Sound output through SDL2 audio. Each stream initialises SDL's audio subsystem for its lifetime (SDL counts
// the initialisations), so the output works with or without the window. Streams are opened on workers (opening
// can take a tenth of a second) and closed on the UI thread or on a closing thread (closing waits for the device's
// thread): SDL's counts and device table are not guarded, so every call that starts, stops, opens, closes or lists
// goes through one lock.
#include <SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <mutex>

#include "kavro_os/audio.h"
#include "sdl_lock.h"

namespace kavro_os::audio {
namespace {

// Frames per buffer: about 21 ms at 48 kHz, short enough that a seek is heard at once and long enough that a busy
// machine does not starve the device.
constexpr Uint16 BUFFER_FRAMES = 1024;

using kavro_os::window::sdl_lock;

// Holds SDL's audio subsystem open while it lives.
class Subsystem {
  public:
    Subsystem() {
        const std::lock_guard lock(sdl_lock());
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    ~Subsystem() {
        if (ok_) {
            const std::lock_guard lock(sdl_lock());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

class SdlStream final : public Stream {
  public:
    SdlStream(Render render, std::string device) : render_(std::move(render)), device_(std::move(device)) {}
    ~SdlStream() override {
        if (id_ != 0) {
            // Closing waits for a running callback to return; afterwards none is made.
            const std::lock_guard lock(sdl_lock());
            SDL_CloseAudioDevice(id_);
        }
    }

    tl::expected<void, std::string> start() {
        if (!subsystem_.ok()) {
            return tl::make_unexpected(fmt::format("The sound output could not start: {}", SDL_GetError()));
        }
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = BUFFER_FRAMES;
        want.callback = &SdlStream::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        const std::lock_guard lock(sdl_lock());
        id_ = SDL_OpenAudioDevice(device_.empty() ? nullptr : device_.c_str(), 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (id_ == 0) {
            return tl::make_unexpected(fmt::format("The sound output could not be opened: {}", SDL_GetError()));
        }
        format_ = {static_cast<std::uint32_t>(have.freq), have.channels};
        SDL_PauseAudioDevice(id_, 0);
        return {};
    }

    [[nodiscard]] Format format() const override { return format_; }
    [[nodiscard]] std::string device() const override { return device_; }
    // Not under the lock: asked every frame on the UI thread, which must not wait for an open on a worker.
    [[nodiscard]] bool lost() const override { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

  private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto* s = static_cast<SdlStream*>(self);
        const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(float);
        std::span<float> out(reinterpret_cast<float*>(stream), count);  // NOLINT: SDL hands float frames as bytes
        if (s->render_) {
            s->render_(out, s->format_.channels);
        } else {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
        }
    }

    Subsystem subsystem_;
    Render render_;
    std::string device_;
    Format format_;
    SDL_AudioDeviceID id_ = 0;
};

class SdlOutput final : public Output {
  public:
    std::vector<std::string> output_names() override {
        Subsystem audio;
        std::vector<std::string> names;
        if (!audio.ok()) {
            return names;
        }
        const std::lock_guard lock(sdl_lock());
        const int n = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < n; ++i) {
            if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
                names.emplace_back(name);
            }
        }
        return names;
    }

    tl::expected<std::unique_ptr<Stream>, std::string> open(const std::optional<std::string>& device,
                                                            Render render) override {
        std::string name;
        if (device && !device->empty()) {
            for (const std::string& n : output_names()) {
                if (n == *device) {
                    name = n;
                    break;
                }
            }
        }
        auto stream = std::make_unique<SdlStream>(std::move(render), name);
        if (auto started = stream->start(); !started) {
            return tl::make_unexpected(started.error());
        }
        return stream;
    }
};

}  // namespace

std::unique_ptr<Output> system_output() { return std::make_unique<SdlOutput>(); }

}  // namespace kavro_os::audio
