// Shared libraries loaded when first needed instead of at start: a library that only one rarely used feature
// calls, and that pulls in many libraries of its own, would otherwise cost every start of the program their
// loading.
//
// Linux implementation: `dlopen` (kept open for the process) and `dlsym`. The macOS build does the same.
#pragma once

#include <string>

namespace kavro_os::shared_library {

/// The address of `symbol` in the shared library `soname` (a name the loader finds, such as "libfoo.so.1"),
/// loading it on the first call and keeping it loaded for the rest of the process; none (nullptr) when the library
/// or the symbol cannot be found. Safe from any thread.
[[nodiscard]] void* symbol(const std::string& soname, const char* symbol);

}  // namespace kavro_os::shared_library
