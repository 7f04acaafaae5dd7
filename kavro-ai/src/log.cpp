/*
 * Masks secrets in log lines and hands them to one process-wide sink, dropping them while none is
 * set.
 */
#include "kavro_ai/log.h"

#include <memory>
#include <mutex>

#include "kavro_ai/redact.h"

namespace kavro_ai::log {

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<const LogSink> sink;
};

Shared& shared() {
    static Shared s;
    return s;
}

}  // namespace

void set_sink(LogSink sink) {
    auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(shared().mutex);
    shared().sink = std::move(next);
}

std::string masked(std::string_view text, const std::vector<std::string>& secrets) {
    // Short secrets too: a key is masked whatever its length (the agent rule keeps texts under 8 units).
    std::string out(text);
    for (const auto& s : secrets) {
        if (s.empty()) continue;
        // The search resumes after the 8 characters of "[hidden]"; otherwise a secret such as
        // "hid" would match inside its own mask forever.
        for (std::size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + 8))
            out.replace(at, s.size(), "[hidden]");
    }
    return redact::redact_for_agent(out, {});
}

void line(std::string_view text, const std::vector<std::string>& secrets) {
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard lock(shared().mutex);
        sink = shared().sink;
    }
    // Called outside the lock, so a sink may itself log without deadlock; the copied pointer keeps
    // it alive if set_sink replaces it meanwhile.
    if (sink) (*sink)(masked(text, secrets));
}

}  // namespace kavro_ai::log
