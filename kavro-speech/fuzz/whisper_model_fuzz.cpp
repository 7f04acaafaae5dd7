// Arbitrary bytes as a speech model file: the structure check must refuse or accept them without reading past
// them, and whatever it accepts the recogniser must load, or refuse, without a fault.
//
// Loading a model costs the recogniser about half a second here (its vocabulary alone is fifty thousand map
// entries), while the check takes microseconds. Once the check has passed a file, what the loader does depends
// only on the sizes in its header and on how many tokens its vocabulary lists: every tensor is then exactly the
// one the sizes call for, and the token texts and weights are copied, never looked into. So each such layout is
// loaded once and the fuzzer spends its time on the structure, where the faults are.
#include <whisper.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "detail/model_file.h"
#include "kavro_speech/transcribe.h"

namespace {
void quiet(ggml_log_level, const char*, void*) {}

std::uint32_t word_at(const std::uint8_t* data, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, data + at, 4);  // little-endian, as the file and this machine are
    return v;
}

// What the loader's work depends on in a file the check passed: the header and the count of listed tokens.
std::string layout_of(const std::uint8_t* data) {
    const std::size_t head = kavro_speech::MODEL_HEADER_BYTES;
    const std::size_t filters = std::size_t{word_at(data, head)} * word_at(data, head + 4) * 4;
    std::string key(reinterpret_cast<const char*>(data), head);
    key.append(reinterpret_cast<const char*>(data + head + 8 + filters), 4);
    return key;
}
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
    static std::set<std::string> loaded;
    if (!loaded.insert(layout_of(data)).second) {
        return 0;
    }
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
