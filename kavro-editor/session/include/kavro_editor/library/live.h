// The content library currently kept on this computer, published for the panels with a generation number that
// moves on every change, so that what a panel built from it is rebuilt only when it changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "kavro_core/library.h"

namespace kavro_editor::library::live {

/// Made once by the application and shared by the library hub and every panel. Any thread.
class LiveLibrary {
  public:
    /// Publishes `library` (none: no library loaded), then raises the generation: a reader that sees the new
    /// generation always finds the new library.
    void set(std::shared_ptr<const kavro_core::library::Library> library) {
        {
            std::unique_lock lock(mutex_);
            library_ = std::move(library);
        }
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }
    /// The library as last published; none before the first `set`.
    [[nodiscard]] std::shared_ptr<const kavro_core::library::Library> current() const {
        std::shared_lock lock(mutex_);
        return library_;
    }
    [[nodiscard]] std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

  private:
    mutable std::shared_mutex mutex_;
    std::shared_ptr<const kavro_core::library::Library> library_;
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace kavro_editor::library::live
