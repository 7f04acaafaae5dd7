// The shared headless device: instance, adapter choice, device and queue, and the GPU error report.

#include "kavro_render/gpu/device.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "gpu/vk.h"

namespace kavro_render::gpu {
namespace {

// Null until `set_log_sink` is called, and `log_line` drops its messages while it is. Atomic, so
// the sink can be swapped while other threads log.
std::atomic<LogSink> g_sink{nullptr};
std::atomic<int> g_lose_next{0};

// Takes one injected loss when any are left.
bool take_injected_loss() {
    // A failed exchange reloads `n`, so the loop retries with the current count and stops without
    // a write once it reaches 0. A successful one leaves `n` at the value before the decrement:
    // with 1 left, 0 is stored, `n` stays 1 and the caller gets true. Two threads therefore can't
    // both take the last loss.
    int n = g_lose_next.load();
    while (n > 0 && !g_lose_next.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

using Outcome = tl::expected<std::shared_ptr<const Gpu>, RenderError>;

// The shared cell: the outcome of the first attempt, replaced only when its device is lost and made anew.
struct SharedCell {
    // `made` runs the first attempt once; `lock` guards `outcome`, which `renew` can replace while
    // other threads copy it in `shared`.
    std::once_flag made;
    std::mutex lock;
    Outcome outcome = tl::make_unexpected(RenderError{});
};

SharedCell& cell() {
    static SharedCell c;
    return c;
}

// The sink is loaded once into a local, so clearing it between the test and the call can't lead to
// a call through null. It runs on the calling thread, and must not call `Gpu::shared()`: that
// function logs inside its `call_once`, and `renew` logs with the cell's lock held.
void log_line(LogLevel level, std::string_view message) {
    if (auto sink = g_sink.load()) {
        sink(level, "kavro_render::gpu", message);
    }
}

// Discrete GPUs first, the software rasteriser last: the high-performance preference.
int rank(vk::PhysicalDeviceType type) {
    switch (type) {
        case vk::PhysicalDeviceType::eDiscreteGpu:
            return 0;
        case vk::PhysicalDeviceType::eIntegratedGpu:
            return 1;
        case vk::PhysicalDeviceType::eVirtualGpu:
            return 2;
        case vk::PhysicalDeviceType::eCpu:
            return 3;
        default:
            return 4;
    }
}

// The index of the first queue family that can draw, or nothing. It serves both as the test in
// `choose_adapter` and as the family the device's queue is made from.
std::optional<std::uint32_t> graphics_family(vk::PhysicalDevice device) {
    auto families = device.getQueueFamilyProperties();
    for (std::uint32_t i = 0; i < families.size(); ++i) {
        if (families[i].queueFlags & vk::QueueFlagBits::eGraphics) return i;
    }
    return std::nullopt;
}

// Asks for no layers or extensions, as nothing is presented to a window. Throws a `vk::Error` on
// failure, which the callers catch as `std::exception`.
vk::UniqueInstance make_instance() {
    vk::ApplicationInfo app{.pApplicationName = "kavro",
                            .applicationVersion = 1,
                            .pEngineName = "kavro-render",
                            .engineVersion = 1,
                            .apiVersion = VK_API_VERSION_1_3};
    return vk::createInstanceUnique(vk::InstanceCreateInfo{.pApplicationInfo = &app});
}

// The adapter the renderer uses: the best-ranked device that speaks Vulkan 1.3, can draw and reads a uniform
// buffer array at an index known only when the shader runs (as every pass reads its parameters).
tl::expected<vk::PhysicalDevice, std::string> choose_adapter(vk::Instance instance) {
    std::optional<vk::PhysicalDevice> best;
    for (auto device : instance.enumeratePhysicalDevices()) {
        auto props = device.getProperties();
        if (props.apiVersion < VK_API_VERSION_1_3 || !graphics_family(device)) continue;
        if (!device.getFeatures().shaderUniformBufferArrayDynamicIndexing) continue;
        // The lower rank wins, and strictly: of two discrete GPUs the one enumerated first is
        // kept.
        if (!best || rank(props.deviceType) < rank(best->getProperties().deviceType)) best = device;
    }
    if (!best) return tl::make_unexpected(std::string("no Vulkan 1.3 adapter with a graphics queue"));
    return *best;
}

std::string_view type_name(vk::PhysicalDeviceType type) {
    switch (type) {
        case vk::PhysicalDeviceType::eDiscreteGpu:
            return "DiscreteGpu";
        case vk::PhysicalDeviceType::eIntegratedGpu:
            return "IntegratedGpu";
        case vk::PhysicalDeviceType::eVirtualGpu:
            return "VirtualGpu";
        case vk::PhysicalDeviceType::eCpu:
            return "Cpu";
        default:
            return "Other";
    }
}

}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink); }

// Replaces the number of losses still to be injected rather than adding to it; 0 or less cancels
// them.
void lose_next_submits(int count) { g_lose_next.store(std::max(count, 0)); }

vk::Result Gpu::Impl::submit_wait(vk::CommandBuffer cmd, vk::Fence fence) const {
    // Checked before the injected losses, so a submit on a device already lost uses none of them
    // up.
    if (lost.load()) throw vk::DeviceLostError("the device was lost");
    if (take_injected_loss()) {
        lost = true;
        throw vk::DeviceLostError("the device was lost (injected)");
    }
    try {
        {
            // Vulkan requires access to a queue to be synchronised by the caller. The lock covers
            // only the submit, so other threads can submit while this one waits on its fence.
            std::lock_guard hold(queue_lock);
            queue.submit(vk::SubmitInfo{.commandBufferCount = 1, .pCommandBuffers = &cmd}, fence);
        }
        return device->waitForFences(fence, VK_TRUE, UINT64_MAX);
    } catch (const vk::DeviceLostError&) {
        // Either the submit or the wait can report the loss. It is recorded so that later submits
        // fail at once, then passed on; other errors leave the flag alone.
        lost = true;
        throw;
    }
}

void log_warning(std::string_view message) { log_line(LogLevel::Warn, message); }

void report_gpu_error(std::string_view what) {
    auto message = fmt::format("a GPU error (the frame is drawn without that step): {}", what);
    std::fprintf(stderr, "Kavro: %s\n", message.c_str());
    log_line(LogLevel::Error, message);
}

// `bits` has bit i set when memory type i is allowed, as in Vulkan's memory requirements. The
// first allowed type that has all of `flags` wins: with `bits` 0b0110, type 0 is passed over and
// types 1 and 2 are tried in turn. Throws when none fits.
std::uint32_t Gpu::Impl::memory_type(std::uint32_t bits, vk::MemoryPropertyFlags flags) const {
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags) return i;
    }
    throw std::runtime_error("no suitable memory type");
}

Gpu::Gpu(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Gpu::~Gpu() = default;

Outcome Gpu::headless() {
    auto impl = std::make_unique<Impl>();
    try {
        // Kept in `impl` before the adapter is chosen, since a physical device handle is valid
        // only as long as its instance.
        impl->instance = make_instance();
        auto adapter = choose_adapter(*impl->instance);
        if (!adapter) return tl::make_unexpected(RenderError{fmt::format("No GPU: {}", adapter.error())});
        impl->physical = *adapter;
    } catch (const std::exception& e) {
        return tl::make_unexpected(RenderError{fmt::format("No GPU: {}", e.what())});
    }
    try {
        impl->properties = impl->physical.getProperties();
        impl->memory = impl->physical.getMemoryProperties();
        // Safe to dereference: `choose_adapter` passes over devices without a graphics family.
        impl->queue_family = *graphics_family(impl->physical);
        float priority = 1.0f;
        vk::DeviceQueueCreateInfo queue_info{
            .queueFamilyIndex = impl->queue_family, .queueCount = 1, .pQueuePriorities = &priority};
        // Passes render without render pass objects and read their parameter blocks at a pushed index; nothing else
        // beyond Vulkan 1.0 is needed.
        vk::PhysicalDeviceVulkan13Features v13{.dynamicRendering = VK_TRUE};
        // Support for this feature was tested in `choose_adapter`; dynamic rendering needs no
        // test, as Vulkan 1.3 makes it mandatory.
        vk::PhysicalDeviceFeatures features{.shaderUniformBufferArrayDynamicIndexing = VK_TRUE};
        vk::DeviceCreateInfo info{
            .pNext = &v13, .queueCreateInfoCount = 1, .pQueueCreateInfos = &queue_info, .pEnabledFeatures = &features};
        impl->device = impl->physical.createDeviceUnique(info);
        impl->queue = impl->device->getQueue(impl->queue_family, 0);
        // A software device keeps every image in host memory: one it can map spares the copies through staging
        // buffers. A hardware device keeps its own tiled images.
        using F = vk::FormatFeatureFlagBits;
        const vk::FormatFeatureFlags needed = F::eSampledImage | F::eSampledImageFilterLinear | F::eColorAttachment |
                                              F::eColorAttachmentBlend | F::eTransferSrc | F::eTransferDst;
        impl->host_images =
            impl->properties.deviceType == vk::PhysicalDeviceType::eCpu &&
            (impl->physical.getFormatProperties(vk::Format::eR8G8B8A8Unorm).linearTilingFeatures & needed) == needed;
    } catch (const std::exception& e) {
        return tl::make_unexpected(RenderError{fmt::format("No GPU device: {}", e.what())});
    }
    return std::make_shared<const Gpu>(std::move(impl));
}

Outcome Gpu::shared() {
    // A failed first attempt is kept as well: later calls return the same error without trying
    // again.
    auto& c = cell();
    // Made once; concurrent first callers wait for it.
    std::call_once(c.made, [&] {
        auto made = headless();
        if (made) {
            (*made)->impl().in_shared_cell = true;
            log_line(LogLevel::Info, fmt::format("renderer: {}", (*made)->info()));
        } else {
            log_line(LogLevel::Error, fmt::format("renderer: {}", made.error().message));
        }
        // `call_once` orders only the callers of this function; the lock also keeps out `renew`,
        // which writes the same outcome.
        std::lock_guard hold(c.lock);
        c.outcome = std::move(made);
    });
    std::lock_guard hold(c.lock);
    return c.outcome;
}

Outcome Gpu::renew(const std::shared_ptr<const Gpu>& lost) {
    // A device made by `headless` directly belongs to its caller, so its replacement stays out of
    // the cell.
    if (!lost || !lost->impl().in_shared_cell) return headless();
    auto& c = cell();
    // Held while the new device is made, so `shared` waits for the result and two renderers don't
    // both replace it. If A and B both hold lost device 1, A stores device 2; B then finds the
    // cell no longer holds device 1 and takes device 2.
    std::lock_guard hold(c.lock);
    // Another renderer on the same device may have renewed the cell already.
    if (c.outcome && c.outcome->get() != lost.get()) return c.outcome;
    auto made = headless();
    // The cell keeps the lost device on failure, so a later `renew` with that device tries again.
    if (!made) {
        log_line(LogLevel::Error,
                 fmt::format("renderer: the lost GPU device could not be made again: {}", made.error().message));
        return made;
    }
    (*made)->impl().in_shared_cell = true;
    log_line(LogLevel::Warn, fmt::format("renderer: the GPU device was lost and is made again: {}", (*made)->info()));
    c.outcome = made;
    return made;
}

bool Gpu::lost() const { return impl_->lost.load(); }

bool Gpu::software() const { return impl_->properties.deviceType == vk::PhysicalDeviceType::eCpu; }

std::string Gpu::info() const {
    const auto& p = impl_->properties;
    // Doubled braces print as single ones. The driver version is printed as the raw number, since
    // its packing differs between vendors.
    return fmt::format(
        "AdapterInfo {{ name: \"{}\", vendor: {}, device: {}, device_type: {}, api: {}.{}.{}, "
        "driver: {}, backend: Vulkan }}",
        std::string_view(p.deviceName), p.vendorID, p.deviceID, type_name(p.deviceType),
        VK_API_VERSION_MAJOR(p.apiVersion), VK_API_VERSION_MINOR(p.apiVersion), VK_API_VERSION_PATCH(p.apiVersion),
        p.driverVersion);
}

// Picks the adapter by the same rule as `headless` but makes no device. The name is copied into
// the result before the temporary instance is destroyed, and any failure gives nothing instead of
// an error.
std::optional<std::string> adapter_name() {
    try {
        auto instance = make_instance();
        auto adapter = choose_adapter(*instance);
        if (!adapter) return std::nullopt;
        return fmt::format("{} \u00b7 Vulkan", std::string_view(adapter->getProperties().deviceName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kavro_render::gpu
