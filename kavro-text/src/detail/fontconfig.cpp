/*
 * Sets up fontconfig on first use through function-local statics, which C++ initialises once even
 * across threads.
 */
#include "detail/fontconfig.h"

namespace kavro_text::detail {

FcConfig* fc_config() {
    static FcConfig* config = [] {
        FcInit();
        return FcConfigGetCurrent();
    }();
    return config;
}

std::mutex& fc_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace kavro_text::detail
