// The shared headless device: instance, adapter choice, device and queue, and the GPU error report.

#include "kavro_render/gpu/device.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "gpu/vk.h"

namespace kavro_render::gpu {
namespace {

std::atomic<LogSink> g_sink{nullptr};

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

std::optional<std::uint32_t> graphics_family(vk::PhysicalDevice device) {
    auto families = device.getQueueFamilyProperties();
    for (std::uint32_t i = 0; i < families.size(); ++i) {
        if (families[i].queueFlags & vk::QueueFlagBits::eGraphics) return i;
    }
    return std::nullopt;
}

vk::UniqueInstance make_instance() {
    vk::ApplicationInfo app{.pApplicationName = "kavro",
                            .applicationVersion = 1,
                            .pEngineName = "kavro-render",
                            .engineVersion = 1,
                            .apiVersion = VK_API_VERSION_1_3};
    return vk::createInstanceUnique(vk::InstanceCreateInfo{.pApplicationInfo = &app});
}

// The adapter the renderer uses: the best-ranked device that speaks Vulkan 1.3 and can draw.
tl::expected<vk::PhysicalDevice, std::string> choose_adapter(vk::Instance instance) {
    std::optional<vk::PhysicalDevice> best;
    for (auto device : instance.enumeratePhysicalDevices()) {
        auto props = device.getProperties();
        if (props.apiVersion < VK_API_VERSION_1_3 || !graphics_family(device)) continue;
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

void report_gpu_error(std::string_view what) {
    auto message = fmt::format("a GPU error (the frame is drawn without that step): {}", what);
    std::fprintf(stderr, "Kavro: %s\n", message.c_str());
    log_line(LogLevel::Error, message);
}

std::uint32_t Gpu::Impl::memory_type(std::uint32_t bits, vk::MemoryPropertyFlags flags) const {
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags) return i;
    }
    throw std::runtime_error("no suitable memory type");
}

Gpu::Gpu(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Gpu::~Gpu() = default;

tl::expected<std::shared_ptr<const Gpu>, std::string> Gpu::headless() {
    auto impl = std::make_unique<Impl>();
    try {
        impl->instance = make_instance();
        auto adapter = choose_adapter(*impl->instance);
        if (!adapter) return tl::make_unexpected(fmt::format("No GPU: {}", adapter.error()));
        impl->physical = *adapter;
    } catch (const std::exception& e) {
        return tl::make_unexpected(fmt::format("No GPU: {}", e.what()));
    }
    try {
        impl->properties = impl->physical.getProperties();
        impl->memory = impl->physical.getMemoryProperties();
        impl->queue_family = *graphics_family(impl->physical);
        float priority = 1.0f;
        vk::DeviceQueueCreateInfo queue_info{
            .queueFamilyIndex = impl->queue_family, .queueCount = 1, .pQueuePriorities = &priority};
        // Passes render without render pass objects; nothing else beyond Vulkan 1.0 is needed.
        vk::PhysicalDeviceVulkan13Features v13{.dynamicRendering = VK_TRUE};
        vk::DeviceCreateInfo info{.pNext = &v13, .queueCreateInfoCount = 1, .pQueueCreateInfos = &queue_info};
        impl->device = impl->physical.createDeviceUnique(info);
        impl->queue = impl->device->getQueue(impl->queue_family, 0);
    } catch (const std::exception& e) {
        return tl::make_unexpected(fmt::format("No GPU device: {}", e.what()));
    }
    return std::make_shared<const Gpu>(std::move(impl));
}

tl::expected<std::shared_ptr<const Gpu>, std::string> Gpu::shared() {
    // A function-local static is initialised once; concurrent first callers wait for it.
    static const tl::expected<std::shared_ptr<const Gpu>, std::string> outcome = [] {
        auto made = headless();
        if (made) {
            log_line(LogLevel::Info, fmt::format("renderer: {}", (*made)->info()));
        } else {
            log_line(LogLevel::Error, fmt::format("renderer: {}", made.error()));
        }
        return made;
    }();
    return outcome;
}

std::string Gpu::info() const {
    const auto& p = impl_->properties;
    return fmt::format(
        "AdapterInfo {{ name: \"{}\", vendor: {}, device: {}, device_type: {}, api: {}.{}.{}, "
        "driver: {}, backend: Vulkan }}",
        std::string_view(p.deviceName), p.vendorID, p.deviceID, type_name(p.deviceType),
        VK_API_VERSION_MAJOR(p.apiVersion), VK_API_VERSION_MINOR(p.apiVersion), VK_API_VERSION_PATCH(p.apiVersion),
        p.driverVersion);
}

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
