#include "kavro_os/dialogs.h"

#include <atomic>
#include <cctype>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "kavro_os/dialog_pump.h"
#include "kavro_os/process.h"

namespace kavro_os::dialogs {
namespace {

// A chosen path list is small; anything longer than this is not a dialog's answer.
constexpr std::size_t MAX_ANSWER_BYTES = 1 << 20;

// Used on the UI thread only.
Pump& pump() {
    static Pump p;
    return p;
}
bool& open() {
    static bool o = false;
    return o;
}

std::string upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

class Zenity final : public Native {
  public:
    std::vector<std::filesystem::path> ask(const Request& request) override {
        std::optional<process::Output> done;
        if (!run_modal([&] { done = process::run_output(zenity_command(request), MAX_ANSWER_BYTES); })) {
            return {};  // a dialog is open already: one question at a time
        }
        std::vector<std::filesystem::path> paths;
        if (!done || done->exit_code != 0) {
            return paths;  // cancelled, closed or failed
        }
        std::string_view rest(done->out);
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const auto line = rest.substr(0, end);
            if (!line.empty()) {
                paths.emplace_back(std::string(line));
            }
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
        if (request.kind != Kind::OpenMany && paths.size() > 1) {
            paths.resize(1);
        }
        return paths;
    }
};

class Missing final : public Native {
  public:
    std::vector<std::filesystem::path> ask(const Request&) override { return {}; }
    bool available() const override { return false; }
};

}  // namespace

void set_pump(Pump p) { pump() = std::move(p); }

bool run_modal(const std::function<void()>& work) {
    if (open()) {
        return false;
    }
    open() = true;
    struct Close {
        ~Close() { open() = false; }
    } close;
    const Pump p = pump();  // a frame may set another pump: this dialog keeps its own
    if (!p.frame) {
        work();
        return true;
    }
    std::atomic<bool> ended{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            ended.store(true);
            if (p.wake) p.wake();
        });
    } catch (const std::system_error&) {
        work();  // no thread to be had: the dialog holds this thread as it would without a pump
        return true;
    }
    while (!ended.load()) {
        p.frame();
    }
    worker.join();
    return true;
}

std::vector<std::string> zenity_command(const Request& request) {
    // Every value travels as its own argument: no shell ever sees a title, a name or a pattern.
    std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + request.title};
    switch (request.kind) {
        case Kind::Open:
            break;
        case Kind::OpenMany:
            argv.emplace_back("--multiple");
            argv.emplace_back("--separator=\n");
            break;
        case Kind::Save:
            argv.emplace_back("--save");
            argv.emplace_back("--confirm-overwrite");
            if (!request.default_name.empty()) {
                argv.push_back("--filename=" + request.default_name);
            }
            break;
        case Kind::Folder:
            argv.emplace_back("--directory");
            break;
    }
    for (const auto& filter : request.filters) {
        std::string filter_arg = "--file-filter=" + filter.name + " |";
        for (const auto& ext : filter.extensions) {
            filter_arg += " *." + ext;
            if (upper(ext) != ext) {
                filter_arg += " *." + upper(ext);
            }
        }
        argv.push_back(std::move(filter_arg));
    }
    return argv;
}

std::unique_ptr<Native> system() {
    if (process::on_path("zenity")) {
        return std::make_unique<Zenity>();
    }
    return std::make_unique<Missing>();
}

}  // namespace kavro_os::dialogs
