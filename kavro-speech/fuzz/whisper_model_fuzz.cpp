// Arbitrary bytes as a speech model file: the structure check must refuse or accept them without reading past
// them, and whatever it accepts the recogniser must load, or refuse, without a fault.
#include <whisper.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "detail/model_file.h"

namespace {
void quiet(ggml_log_level, const char*, void*) {}
}  // namespace

// The recogniser library's loader does not free what it allocated when a model fails to load part-way (a file that
// passes the structure check but that the loader still refuses); only those allocations are not reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:whisper_model_load\nleak:whisper_init_with_params_no_state\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!kavro_speech::detail::check_model_stream(in)) {
        return 0;
    }
    if (in.tellg() != 0) std::abort();
    whisper_log_set(quiet, nullptr);
    whisper_model_loader loader = kavro_speech::detail::loader_of(in);
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    try {
        if (whisper_context* ctx = whisper_init_with_params_no_state(&loader, params)) {
            whisper_free(ctx);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
