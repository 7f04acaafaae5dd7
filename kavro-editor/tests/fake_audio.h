// A sound output the test drives by hand: it pulls buffers when asked, can lose its device and can hold an open
// (opens run on the editor's opener thread; the test reads what they left once the editor has taken the stream).
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_os/audio.h"

namespace fake_audio {

struct Device {
    std::string name;
    std::uint32_t rate = 48000;
    int channels = 2;
    bool lost = false;
    bool opens = true;
};

class Output final : public kavro_os::audio::Output {
  public:
    /// The devices; the first is the system default.
    std::vector<Device> devices{Device{}};
    /// The render function of the stream opened last, and on which device.
    kavro_os::audio::Render render;
    std::string opened_on;
    int opens = 0;
    /// When valid, an open waits until it is ready (a slow device); `held` counts the opens that waited.
    std::shared_future<void> hold;
    std::atomic<int> held{0};
    /// The closing of streams, shared with them (a stream may be closed after the output is gone).
    struct Closing {
        /// When valid, closing a stream waits until it is ready (a device whose thread is slow to stop).
        std::shared_future<void> hold;
        std::atomic<int> closed{0};
        std::mutex lock;
        std::vector<std::thread::id> closers;  ///< the threads streams were closed on; guarded by `lock`
    };
    std::shared_ptr<Closing> closing = std::make_shared<Closing>();

    std::vector<std::string> output_names() override {
        std::vector<std::string> names;
        for (const auto& d : devices) names.push_back(d.name);
        return names;
    }

    tl::expected<std::unique_ptr<kavro_os::audio::Stream>, kavro_os::PlatformError> open(
        const std::optional<std::string>& device, kavro_os::audio::Render r) override {
        if (hold.valid()) {
            ++held;
            hold.wait();
        }
        Device* chosen = &devices.front();
        for (auto& d : devices) {
            if (device && d.name == *device) chosen = &d;
        }
        ++opens;
        if (!chosen->opens) return tl::make_unexpected(kavro_os::PlatformError{"no device"});
        render = std::move(r);
        opened_on = chosen == &devices.front() ? "" : chosen->name;
        return std::make_unique<Stream>(*chosen, opened_on, closing);
    }

    /// Pulls `frames` frames through the open stream, as the device's audio thread would.
    std::vector<float> pull(std::size_t frames, int channels = 2) {
        std::vector<float> out(frames * static_cast<std::size_t>(channels), -9.0F);
        if (render) render(out, channels);
        return out;
    }

  private:
    class Stream final : public kavro_os::audio::Stream {
      public:
        Stream(const Device& device, std::string name, std::shared_ptr<Closing> closing)
            : device_(device), name_(std::move(name)), closing_(std::move(closing)) {}
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        ~Stream() override {
            if (closing_->hold.valid()) {
                closing_->hold.wait();
            }
            const std::lock_guard lock(closing_->lock);
            closing_->closers.push_back(std::this_thread::get_id());
            ++closing_->closed;
        }
        [[nodiscard]] kavro_os::audio::Format format() const override { return {device_.rate, device_.channels}; }
        [[nodiscard]] std::string device() const override { return name_; }
        [[nodiscard]] bool lost() const override { return device_.lost; }

      private:
        const Device& device_;
        std::string name_;
        std::shared_ptr<Closing> closing_;
    };
};

}  // namespace fake_audio
