/*
 * Words the failure of a request that got no answer: a stall with a positive limit names the
 * seconds, anything else gets the caller's sentence.
 */
#include "kavro_voice/error.h"

#include <chrono>
#include <cmath>

#include "kavro_net/http.h"

namespace kavro_voice {

std::string unanswered(std::string_view service, const kavro_net::http::Unreachable& why, std::string_view otherwise) {
    if (!why.stalled || why.limit.count() <= 0) return std::string(otherwise);
    // Shown in whole seconds: 2500 ms reads as 3 s.
    const double seconds = std::chrono::duration<double>(why.limit).count();
    return fmt::format("{} didn't answer within {} s.", service, std::llround(seconds));
}

}  // namespace kavro_voice
