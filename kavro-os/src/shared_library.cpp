#include "kavro_os/shared_library.h"

#include <dlfcn.h>

namespace kavro_os::shared_library {

void* symbol(const std::string& soname, const char* symbol) {
    // The loader counts the opens of a library and loads it once; the handle is never closed, so the library stays
    // for the process and a second call costs a look-up only.
    // An empty name would give the program itself.
    if (soname.empty()) return nullptr;
    void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) return nullptr;
    return ::dlsym(handle, symbol);
}

}  // namespace kavro_os::shared_library
