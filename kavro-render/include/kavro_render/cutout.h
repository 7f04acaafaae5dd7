// The person cut-out the frame sources apply to clips that ask for it. The renderer sits below the model runtime, so
// the application hands the cut-out function in once; until then no clip is cut out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kavro_render::cutout {

/// Cuts the person out of an RGBA frame in place (only alpha changes): the bytes, their length, the width, the
/// height and the clip's cut-out level (1 fast, 2 or more better). True when the frame was cut out.
using Hook = bool (*)(std::uint8_t* rgba, std::size_t length, std::uint32_t width, std::uint32_t height,
                      std::uint8_t level);

/// The process's cut-out function; empty until `install` is called.
inline std::atomic<Hook> HOOK{nullptr};

/// Changes whenever another cut-out model is installed, so that frames cut out with the earlier one are made again.
inline std::atomic<std::uint64_t> GENERATION{0};

/// Puts `hook` in the slot when it is still empty (the slot is set once per process). True when it was put there.
inline bool install(Hook hook) {
    Hook none = nullptr;
    return HOOK.compare_exchange_strong(none, hook);
}

}  // namespace kavro_render::cutout
