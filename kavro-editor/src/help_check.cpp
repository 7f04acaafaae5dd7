#include "kavro_editor/help_check.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_media/probe.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_os/fs.h"
#include "kavro_render/gpu/device.h"

namespace kavro_editor::help_check {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
constexpr std::string_view UNREAD = "Couldn\u2019t be read";

std::string joined(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& l : labels) {
        out += out.empty() ? l : " \u00b7 " + l;
    }
    return out;
}

bool holds(const std::vector<std::string>& labels, std::string_view label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

Row gpu_row(const std::string& gpu) {
    if (gpu == "no adapter") {
        return {"Graphics", "No GPU Kavro can draw with \u2014 the player and effects can\u2019t draw", Status::Bad};
    }
    if (gpu == "could not be read") {
        return {"Graphics", std::string(UNREAD), Status::Warn};
    }
    return {"Graphics", gpu, Status::Ok};
}

Row encoders_row(std::string_view label, const std::vector<std::string>& found, std::string_view main,
                 std::string_view none) {
    if (found.empty()) {
        return {label, std::string(none), Status::Bad};
    }
    return {label, joined(found), holds(found, main) ? Status::Ok : Status::Warn};
}

Row decode_row(Decodes d) {
    switch (d) {
        case Decodes::Yes:
            return {"Video playback", "H.264 plays", Status::Ok};
        case Decodes::No:
            return {"Video playback", "H.264 can\u2019t be played here", Status::Bad};
        case Decodes::Unknown:
            break;
    }
    return {"Video playback", std::string(UNREAD), Status::Warn};
}

Row disk_row(const std::optional<std::pair<std::uint64_t, std::uint64_t>>& disk) {
    if (!disk) {
        return {"Disk space", std::string(UNREAD), Status::Warn};
    }
    const auto [free, total] = *disk;
    const Status s = free < GIB ? Status::Bad : free < 5 * GIB ? Status::Warn : Status::Ok;
    return {"Disk space", fmt::format("{} free of {}", size_words(free), size_words(total)), s};
}

Row system_row(const std::optional<SystemFacts>& facts) {
    if (!facts) {
        return {"Processor and memory", std::string(UNREAD), Status::Warn};
    }
    return {"Processor and memory",
            fmt::format("{} \u00b7 {} cores \u00b7 {} GB", facts->cpu, facts->cores, facts->memory_gb),
            facts->memory_gb < 8 ? Status::Warn : Status::Ok};
}

constexpr std::string_view SERVER_LABEL = "Internet and the Kavro server";

// The verdict on the round trip, naming the address that was asked when it is known: the check asks on its own
// as the window opens, so the user sees where it went.
Row server_row(const std::optional<std::uint64_t>& ms, const std::string& asked) {
    constexpr std::string_view LABEL = SERVER_LABEL;
    const std::string where = asked.empty() ? std::string() : fmt::format(" \u00b7 asked {}", asked);
    if (!ms) {
        return {LABEL, "The Kavro server didn\u2019t answer (offline?)" + where, Status::Warn};
    }
    if (*ms <= 1500) {
        return {LABEL, fmt::format("Online \u2014 the server answered in {} ms{}", *ms, where), Status::Ok};
    }
    return {LABEL, fmt::format("Online, but the server took {} ms{}", *ms, where), Status::Warn};
}

// The processor's name from the system's own description of it; empty when it says none.
std::string cpu_name() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    for (int n = 0; n < 4096 && std::getline(in, line); ++n) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(colon + 1);
                name.erase(0, name.find_first_not_of(" \t"));
                name.erase(name.find_last_not_of(" \t\r") + 1);
                return name;
            }
        }
    }
    return {};
}

class SystemProbes final : public Probes {
  public:
    SystemProbes(std::filesystem::path projects, std::string server)
        : projects_(std::move(projects)), server_(std::move(server)) {}

    std::string gpu() override { return kavro_render::gpu::adapter_name().value_or("no adapter"); }
    // The export's own encoders.
    std::vector<std::string> video_encoders() override { return found({{"H.264", "libx264"}, {"HEVC", "libx265"}}); }
    Decodes h264_decodes() override { return kavro_media::probe::has_decoder("h264") ? Decodes::Yes : Decodes::No; }
    std::vector<std::string> audio_encoders() override { return found({{"AAC", "aac"}, {"FLAC", "flac"}}); }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> disk() override { return disk_of(projects_); }
    std::optional<SystemFacts> system() override {
        const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page = ::sysconf(_SC_PAGE_SIZE);
        if (cores <= 0 || pages <= 0 || page <= 0) {
            return std::nullopt;
        }
        SystemFacts f;
        f.cpu = cpu_name();
        if (f.cpu.empty()) {
            f.cpu = "This computer\u2019s processor";
        }
        f.cores = static_cast<std::uint32_t>(cores);
        f.memory_gb = (static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)) >> 30;
        return f;
    }
    bool server_set() override { return !server_.empty(); }
    std::string server_address() override { return server_.empty() ? std::string() : server_ + "/v1/health"; }
    std::optional<std::uint64_t> server_ms() override {
        if (server_.empty()) return std::nullopt;
        kavro_net::http::HttpClient client(std::chrono::milliseconds(8000));
        kavro_net::http::HttpRequest request;
        request.url = server_address();
        const auto start = std::chrono::steady_clock::now();
        const auto reply = client.send(std::move(request));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!reply || reply->status != 200) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

  private:
    static std::vector<std::string> found(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        std::vector<std::string> out;
        for (const auto& [label, name] : pairs) {
            if (kavro_media::probe::has_encoder(name)) {
                out.emplace_back(label);
            }
        }
        return out;
    }

    std::filesystem::path projects_;
    std::string server_;
};

}  // namespace

std::string account_server(app::PageServices& app) {
    const auto* account = app.account_ui();
    return account != nullptr && account->client ? account->client->base() : std::string();
}

std::unique_ptr<Probes> system_probes(std::filesystem::path projects_root, std::string server) {
    return std::make_unique<SystemProbes>(std::move(projects_root), std::move(server));
}

std::vector<Row> run_checks(Probes& probes) {
    std::vector<Row> rows;
    rows.push_back(gpu_row(probes.gpu()));
    rows.push_back(encoders_row("Video export", probes.video_encoders(), "H.264",
                                "No video encoder \u2014 export can\u2019t run"));
    rows.push_back(decode_row(probes.h264_decodes()));
    rows.push_back(encoders_row("Sound export", probes.audio_encoders(), "AAC",
                                "No sound encoder \u2014 the export has no sound"));
    rows.push_back(disk_row(probes.disk()));
    rows.push_back(system_row(probes.system()));
    if (probes.server_set()) {
        const std::optional<std::uint64_t> ms = probes.server_ms();
        rows.push_back(server_row(ms, probes.server_address()));
    } else {
        rows.push_back({SERVER_LABEL, std::string(kavro_net::account::NO_SERVER_SHORT), Status::Warn});
    }
    return rows;
}

std::string report(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& r : rows) {
        const std::string_view mark = r.status == Status::Ok ? "\u2713" : r.status == Status::Warn ? "!" : "\u2715";
        if (!out.empty()) {
            out += '\n';
        }
        out += fmt::format("{} {}: {}", mark, r.label, r.detail);
    }
    return out;
}

std::string size_words(std::uint64_t bytes) {
    if (bytes < 100 * GIB) {
        return fmt::format("{:.1f} GB", static_cast<double>(bytes) / static_cast<double>(GIB));
    }
    return fmt::format("{} GB", bytes >> 30);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> disk_of(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    std::error_code ec;
    while (!std::filesystem::exists(at, ec)) {
        if (!at.has_relative_path()) {
            return std::nullopt;
        }
        at = at.parent_path();
    }
    const auto space = kavro_os::disk_space(at);
    if (!space) {
        return std::nullopt;
    }
    return std::pair{space->free, space->total};
}

}  // namespace kavro_editor::help_check
