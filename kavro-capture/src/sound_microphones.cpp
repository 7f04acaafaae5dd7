/*
 * Asks the PulseAudio server for its microphones and its default source. Both questions go through
 * `ask_server`, which opens a connection for one query and drives the event loop on the calling
 * thread. The answers arrive in callbacks that fill a struct on the asker's stack, whose `done`
 * flag ends the loop.
 */
#include "kavro_capture/sound.h"

#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavro_capture::sound {

namespace {

struct Listing {
    std::vector<std::string> names;
    bool done = false;
    bool failed = false;
};

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* listing = static_cast<Listing*>(data);
    // PulseAudio calls this with `eol` 0 for each source, then once more with a positive value at
    // the list's end or a negative one on an error.
    if (eol != 0) {
        listing->failed = listing->failed || eol < 0;
        listing->done = true;
        return;
    }
    // A monitor source carries what a sound output plays; a source that watches no sink has the
    // invalid index here.
    if (info != nullptr && info->name != nullptr && info->monitor_of_sink == PA_INVALID_INDEX) {
        listing->names.emplace_back(info->name);
    }
}

}  // namespace

namespace {

// Connects to the sound server, starts one query once it is ready and runs the loop until `done` is set or a few
// seconds pass (a server that stops answering gives no answer). False when the server could not be asked.
bool ask_server(const std::function<pa_operation*(pa_context*)>& ask, const bool& done) {
    std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), &pa_mainloop_free);
    if (!loop) return false;
    std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Kavro"), &pa_context_unref);
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    pa_operation* asking = nullptr;
    const double give_up = clock::host_now() + 3.0;
    while (!done && clock::host_now() < give_up) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (!PA_CONTEXT_IS_GOOD(state)) break;
        if (state == PA_CONTEXT_READY && asking == nullptr) {
            asking = ask(context.get());
            if (asking == nullptr) break;
        }
        // Does not block, so the time limit is checked again even while the server stays silent.
        if (pa_mainloop_iterate(loop.get(), 0, nullptr) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (asking != nullptr) {
        // After a timeout the callback must not run any more: it would write into a struct whose
        // owner is about to return.
        if (!done) pa_operation_cancel(asking);
        pa_operation_unref(asking);
    }
    pa_context_disconnect(context.get());
    return done;
}

struct ServerFacts {
    std::string default_source;
    bool done = false;
};

void on_server(pa_context*, const pa_server_info* info, void* data) {
    auto* facts = static_cast<ServerFacts*>(data);
    if (info != nullptr && info->default_source_name != nullptr) facts->default_source = info->default_source_name;
    facts->done = true;
}

}  // namespace

std::vector<std::string> microphones() {
    Listing listing;
    const bool answered = ask_server(
        [&](pa_context* c) { return pa_context_get_source_info_list(c, on_source, &listing); }, listing.done);
    // A list broken off by an error is dropped whole, so a partial one is not passed off as
    // complete.
    if (!answered || listing.failed) return {};
    return listing.names;
}

std::optional<std::string> default_microphone() {
    ServerFacts facts;
    if (!ask_server([&](pa_context* c) { return pa_context_get_server_info(c, on_server, &facts); }, facts.done))
        return std::nullopt;
    if (facts.default_source.empty()) return std::nullopt;
    return facts.default_source;
}

}  // namespace kavro_capture::sound
