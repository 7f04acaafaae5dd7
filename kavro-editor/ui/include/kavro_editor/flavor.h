#pragma once
// The edition this process runs as.

#include <atomic>
#include <cstdint>

namespace kavro_editor::flavor {

/// 0 the editor edition ("Kavro Editor"), 1 the assistant edition ("Kavro AI"). Written once by the launcher
/// before anything else runs; read everywhere the editions differ.
extern std::atomic<std::uint8_t> FLAVOR;

}  // namespace kavro_editor::flavor
