#pragma once
// The one GPU device of the process: a headless Vulkan device and its queue, made on first use and shared by every
// renderer. Nothing here draws to a window; renderers read their results back into memory.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_render/error.h"

namespace kavro_render::gpu {

/// Levels of the lines the GPU layer writes to the host's log.
enum class LogLevel { Error, Warn, Info };

/// Receives the GPU layer's log lines as (level, target, message). Installed once by the host; called from any
/// thread that makes the device, submits work or waits for it.
using LogSink = void (*)(LogLevel level, std::string_view target, std::string_view message);

/// Installs the log sink (nullptr: lines are dropped). Lines written before a sink is installed are lost.
void set_log_sink(LogSink sink);

/// Reports a GPU failure that no caller handles: prints "Kavro: a GPU error (the frame is drawn without that step):
/// {what}" to standard error and logs the message without the product prefix at error level. The failed step has no
/// effect; the rest of the frame is drawn.
void report_gpu_error(std::string_view what);

/// Writes one line to the host's log at warning level.
void log_warning(std::string_view message);

/// What a frame gets when the device is lost, made anew, and lost again while the same frame is drawn.
inline constexpr std::string_view DEVICE_LOST_TWICE =
    "The graphics device stopped working twice while drawing this frame, so the frame could not be drawn.";

/// Test seam: each of the next `count` submissions to any device of the process reports a lost device, and the
/// device it hit stays lost from then on (as a real lost device does). 0 turns it off.
void lose_next_submits(int count);

/// The shared device and queue. Immutable once made; every renderer holds a reference.
class Gpu {
  public:
    struct Impl;

    /// Makes a new device: the first adapter of the highest class (discrete, integrated, virtual, CPU) that
    /// offers Vulkan 1.3 with a graphics queue. Errors: "No GPU: {why}" without an adapter, "No GPU device: {why}"
    /// when the device cannot be made. Only `shared` calls it outside tests.
    [[nodiscard]] static tl::expected<std::shared_ptr<const Gpu>, RenderError> headless();

    /// The process's device, made on the first call (concurrent first callers wait for it). A failure is logged
    /// once as "renderer: {error}" and handed to every later caller without a second attempt.
    [[nodiscard]] static tl::expected<std::shared_ptr<const Gpu>, RenderError> shared();

    /// A working device in place of `lost`, whose device was lost. For the shared device the shared cell then
    /// holds a new device, made once however many renderers ask (a renderer asking after the cell was renewed gets
    /// the new one); a device made by `headless` is followed by another made the same way. The error of
    /// `headless` when no device can be made.
    [[nodiscard]] static tl::expected<std::shared_ptr<const Gpu>, RenderError> renew(
        const std::shared_ptr<const Gpu>& lost);

    /// True once the device was lost: it never works again, and its renderers move to `renew`'s device.
    [[nodiscard]] bool lost() const;

    /// Whether the device runs on the processor (a software device): every pass then costs processor time.
    [[nodiscard]] bool software() const;

    /// The adapter's description as the log's "renderer: {}" line shows it (name, vendor, device, type, driver).
    [[nodiscard]] std::string info() const;

    [[nodiscard]] const Impl& impl() const { return *impl_; }

    explicit Gpu(std::unique_ptr<Impl> impl);
    ~Gpu();
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

  private:
    std::unique_ptr<Impl> impl_;
};

/// The GPU that would be chosen, as "{adapter name} · {back end}", or nothing when there is none. Never fails.
[[nodiscard]] std::optional<std::string> adapter_name();

}  // namespace kavro_render::gpu
