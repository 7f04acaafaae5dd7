#include "kavro_os/crash_hook.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace kavro_os::crash_hook {
namespace {

std::atomic<Writer> WRITER{nullptr};
std::atomic<bool> FIRED{false};
constexpr std::array<int, 5> SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr unsigned CUT_OFF_SECONDS = 5;
// The handler runs on its own stack, so that a stack overflow can still be reported.
alignas(16) std::array<char, 64 * 1024> ALT_STACK;

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "segmentation fault";
        case SIGBUS:
            return "bus error";
        case SIGFPE:
            return "arithmetic error";
        case SIGILL:
            return "illegal instruction";
        case SIGABRT:
            return "abort";
        default:
            return "signal";
    }
}

// The call stack as hexadecimal return addresses, one per line, written without allocating.
std::size_t stack_text(char* out, std::size_t size) {
    std::array<void*, 48> frames{};
    const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
    std::size_t used = 0;
    for (int i = 0; i < n && used + 24 < size; ++i) {
        const int w = std::snprintf(out + used, size - used, "\n  at %p", frames[static_cast<std::size_t>(i)]);
        if (w <= 0) {
            break;
        }
        used += static_cast<std::size_t>(w);
    }
    return used;
}

// Runs the writer once; a second crash while it runs (or after) goes straight on to the default ending.
void fire(std::string_view reason, std::string_view detail) {
    if (FIRED.exchange(true)) {
        return;
    }
    if (const Writer w = WRITER.load()) {
        // A writer stuck on a lock the crashed thread held must not keep the process alive.
        alarm(CUT_OFF_SECONDS);
        w(reason, detail);
        alarm(0);
    }
}

void on_signal(int sig, siginfo_t* info, void*) {
    static std::array<char, 4096> detail;
    int used = std::snprintf(detail.data(), detail.size(), "signal %d (%s) at address %p", sig, signal_name(sig),
                             info != nullptr ? info->si_addr : nullptr);
    if (used < 0) {
        used = 0;
    }
    const std::size_t head = std::min(static_cast<std::size_t>(used), detail.size() - 1);
    const std::size_t tail = stack_text(detail.data() + head, detail.size() - head);
    fire("panic", std::string_view(detail.data(), head + tail));
    // End as the signal would have ended the process.
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_terminate() {
    std::string what = "uncaught exception";
    if (const auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = std::string("uncaught exception: ") + ex.what();
        } catch (...) {
        }
    }
    std::array<char, 4096> stack{};
    const std::size_t n = stack_text(stack.data(), stack.size());
    what.append(stack.data(), n);
    fire("panic", what);
    // abort() raises SIGABRT; the hook has fired already, so its handler only ends the process.
    std::abort();
}

}  // namespace

void install(Writer writer) {
    WRITER.store(writer);
    stack_t alt{};
    alt.ss_sp = ALT_STACK.data();
    alt.ss_size = ALT_STACK.size();
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int sig : SIGNALS) {
        sigaction(sig, &action, nullptr);
    }
    std::set_terminate(on_terminate);
    // Loads the unwinder now: its first use may allocate, which a crash inside the allocator would not survive.
    std::array<void*, 2> warm{};
    backtrace(warm.data(), static_cast<int>(warm.size()));
}

}  // namespace kavro_os::crash_hook
