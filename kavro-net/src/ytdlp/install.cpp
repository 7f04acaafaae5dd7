// The web-video reader's own copy: the pinned release downloaded from its publisher, proved against the digest
// built into the program before anything of it is written, unpacked beside its final folder and moved into place
// whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stop_token>

#include "kavro_core/text.h"
#include "kavro_net/app_http.h"
#include "kavro_net/library_client.h"
#include "kavro_net/ytdlp.h"
#include "kavro_os/fs.h"

#ifndef KAVRO_YTDLP_VERSION
#define KAVRO_YTDLP_VERSION "2026.08.19"
#endif
#ifndef KAVRO_YTDLP_DIGESTS
#define KAVRO_YTDLP_DIGESTS ""
#endif
#ifndef KAVRO_YTDLP_CODE_HOST
#define KAVRO_YTDLP_CODE_HOST "github.com"
#endif
#ifndef KAVRO_YTDLP_FILES_DOMAIN
#define KAVRO_YTDLP_FILES_DOMAIN "githubusercontent.com"
#endif

namespace kavro_net::ytdlp {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view INSTALL_RELEASE_PATH = "/yt-dlp/yt-dlp/releases/download/{}/{}";
constexpr int INSTALL_MOST_REQUESTS = 5;

Error install_fail(ErrorCode code, std::string sentence) { return Error{code, std::move(sentence)}; }

// The digest `table` ("name=64 hex digits;…") gives `asset`; empty when it names none.
std::string install_digest_in(std::string_view table, std::string_view asset) {
    while (!table.empty()) {
        const std::size_t end = table.find(';');
        const std::string_view entry = kavro_core::text::trim(table.substr(0, end));
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        const std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos && kavro_core::text::trim(entry.substr(0, eq)) == asset) {
            return std::string(kavro_core::text::trim(entry.substr(eq + 1)));
        }
    }
    return {};
}

bool install_loopback(std::string_view host) { return host == "127.0.0.1" || host == "[::1]" || host == "localhost"; }

// Whether a request may go to `url`: https, a host, and the publisher's code host or a host under its file domain;
// no explicit port but the one a release host on this computer is given.
bool install_host(const std::string& url, const Release& release) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed || parsed->scheme() != "https" || parsed->host().empty()) return false;
    if (release.port ? parsed->port() != std::to_string(*release.port) : parsed->has_port()) return false;
    const std::string host = parsed->host();
    if (host == release.code_host) return true;
    return !release.files_domain.empty() && host.ends_with("." + release.files_domain);
}

std::optional<std::string> install_resolved(const std::string& current, const std::string& location) {
    auto base = boost::urls::parse_absolute_uri(current);
    auto ref = boost::urls::parse_uri_reference(location);
    if (!base || !ref) return std::nullopt;
    boost::urls::url out;
    if (!boost::urls::resolve(*base, *ref, out)) return std::nullopt;
    return std::string(out.buffer());
}

bool install_cancelled(const InstallOptions& options) { return options.stop.stop_requested(); }

Error install_stopped() { return install_fail(ErrorCode::Stopped, "Getting the web-video reader was stopped."); }

// One GET of `url`: its status and location, and the body when the status is 200.
struct InstallGot {
    std::uint16_t status = 0;
    std::optional<std::string> location;
    std::string body;
};

tl::expected<InstallGot, Error> install_get(http::Http& http, const std::string& url, const InstallOptions& options) {
    InstallGot got;
    bool too_big = false;
    http::StreamSink sink;
    sink.long_answer = true;
    sink.head = [&](const http::HttpReply& head) {
        got.status = head.status;
        got.location = head.location;
        return true;
    };
    sink.chunk = [&](std::string_view piece) {
        if (install_cancelled(options)) return false;
        if (got.status != 200) return true;
        if (got.body.size() + piece.size() > http::SEND_LIMIT) {
            too_big = true;
            return false;
        }
        got.body.append(piece);
        if (options.progress) options.progress(got.body.size());
        return true;
    };
    http::HttpRequest request{.url = url, .headers = {{"user-agent", "Kavro"}}};
    const auto head = http.stream(std::move(request), sink, options.stop);
    if (install_cancelled(options)) return tl::make_unexpected(install_stopped());
    if (too_big) return tl::make_unexpected(install_fail(ErrorCode::Refused, "yt-dlp could not be downloaded."));
    if (!head) {
        return tl::make_unexpected(
            install_fail(ErrorCode::Offline, "yt-dlp could not be downloaded. Check the internet connection."));
    }
    got.status = head->status;
    got.location = head->location;
    return got;
}

// The release file's bytes, following at most five redirects within the publisher's hosts.
tl::expected<std::string, Error> install_fetch(http::Http& http, const Release& release,
                                               const InstallOptions& options) {
    std::string current = release.url;
    for (int made = 0;; ++made) {
        if (!install_host(current, release)) {
            return tl::make_unexpected(install_fail(ErrorCode::Refused,
                                                    "yt-dlp could not be downloaded (its address isn't "
                                                    "GitHub's)."));
        }
        auto got = install_get(http, current, options);
        if (!got) return tl::make_unexpected(std::move(got.error()));
        if (got->status == 200) return std::move(got->body);
        static constexpr std::array<std::uint16_t, 5> REDIRECTS = {301, 302, 303, 307, 308};
        if (std::ranges::find(REDIRECTS, got->status) == REDIRECTS.end() || !got->location) {
            return tl::make_unexpected(
                install_fail(ErrorCode::Status, fmt::format("yt-dlp could not be downloaded (HTTP {}).", got->status)));
        }
        if (made + 1 >= INSTALL_MOST_REQUESTS) {
            return tl::make_unexpected(
                install_fail(ErrorCode::Status, "yt-dlp could not be downloaded (too many redirects)."));
        }
        auto next = install_resolved(current, *got->location);
        if (!next) return tl::make_unexpected(install_fail(ErrorCode::Refused, "yt-dlp could not be downloaded."));
        current = std::move(*next);
    }
}

// Removes what an older layout left directly in the install folder: the single program and its version marker.
void install_drop_old(const fs::path& folder, const Release& release) {
    std::error_code ec;
    for (const std::string& name : {release.program, release.program + ".version"}) {
        if (fs::is_regular_file(fs::symlink_status(folder / name, ec))) fs::remove(folder / name, ec);
    }
}

// The installed program when the version file names this release and the program is there.
std::optional<fs::path> install_found(const fs::path& folder, const Release& release) {
    std::ifstream in(folder / fmt::format("{}.version", release.asset), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kavro_core::text::trim(text) != release.version) return std::nullopt;
    const fs::path program = folder / release.folder / release.program;
    std::error_code ec;
    if (!fs::is_regular_file(program, ec)) return std::nullopt;
    return program;
}

// Moves the checked bytes into place: unpacked into "{folder}.new", then renamed over the program's folder, then the
// version file written, so the version names only a whole install.
tl::expected<fs::path, Error> install_place(const fs::path& folder, const Release& release, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return tl::make_unexpected(disk_error(ec));
    const fs::path fresh = folder / fmt::format("{}.new", release.folder);
    const fs::path target = folder / release.folder;
    fs::remove_all(fresh, ec);
    if (auto unpacked = unpack(bytes, fresh); !unpacked) return tl::make_unexpected(std::move(unpacked.error()));
    fs::remove_all(target, ec);
    fs::rename(fresh, target, ec);
    if (ec) return tl::make_unexpected(disk_error(ec));
    if (auto written = kavro_os::atomic_write(folder / fmt::format("{}.version", release.asset), release.version);
        !written) {
        return tl::make_unexpected(install_fail(ErrorCode::Disk, written.error().text));
    }
    return target / release.program;
}

}  // namespace

Release pinned_release() {
#if defined(__APPLE__)
    const std::string system = "macos";
#else
    const std::string system = "linux";
#endif
    Release release;
    release.version = KAVRO_YTDLP_VERSION;
    release.asset = "yt-dlp_" + system + ".zip";
    release.folder = "yt-dlp_" + system + "_dir";
    release.program = "yt-dlp_" + system;
    release.code_host = KAVRO_YTDLP_CODE_HOST;
    release.files_domain = KAVRO_YTDLP_FILES_DOMAIN;
    release.digest = install_digest_in(KAVRO_YTDLP_DIGESTS, release.asset);
    std::string origin = "https://" + release.code_host;
    // A release host on this computer (tests, trying the install by hand): the same path on its origin, requests to
    // that host and port only, and its own digest, which is taken only for such a host.
    if (const char* base = std::getenv("KAVRO_YTDLP_BASE"); base != nullptr && *base != '\0') {
        auto parsed = boost::urls::parse_absolute_uri(base);
        if (parsed && parsed->scheme() == "https" && install_loopback(parsed->host()) && parsed->has_port()) {
            origin = fmt::format("https://{}:{}", std::string(parsed->host()), std::string(parsed->port()));
            release.code_host = parsed->host();
            release.files_domain.clear();
            release.port = static_cast<std::uint16_t>(std::atoi(std::string(parsed->port()).c_str()));
            const char* digest = std::getenv("KAVRO_YTDLP_DIGEST");
            release.digest = digest != nullptr ? digest : "";
        }
    }
    release.url = origin + fmt::format(fmt::runtime(INSTALL_RELEASE_PATH), release.version, release.asset);
    return release;
}

std::string hex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) out += fmt::format("{:02x}", static_cast<unsigned char>(c));
    return out;
}

tl::expected<fs::path, Error> ensure(const fs::path& folder, http::Http& http, const Release& release,
                                     const InstallOptions& options) {
    if (release.digest.size() != 64) {
        return tl::make_unexpected(install_fail(
            ErrorCode::Unchecked, "yt-dlp could not be checked: this app has no checksum for this system."));
    }
    // Installs of this process never overlap: the link worker and the video run share the one folder.
    static std::mutex one_install;
    const std::lock_guard lock(one_install);
    install_drop_old(folder, release);
    if (auto program = install_found(folder, release)) return *program;
    auto bytes = install_fetch(http, release, options);
    if (!bytes) return tl::make_unexpected(std::move(bytes.error()));
    // Nothing reaches the disk before the bytes are proved to be the pinned release.
    if (library::sha256_hex(*bytes) != release.digest) {
        return tl::make_unexpected(install_fail(ErrorCode::Checksum,
                                                "yt-dlp's download does not match the checksum built "
                                                "into Kavro, so it was not kept."));
    }
    if (install_cancelled(options)) return tl::make_unexpected(install_stopped());
    auto program = install_place(folder, release, *bytes);
    if (!program) return program;
    // The first start of a new copy unpacks its own files; its outcome is not judged.
    const std::atomic<bool> never{false};
    (void)run(*program, {"--version"}, reader_env(program->parent_path()), folder, std::chrono::seconds(90), never);
    return program;
}

std::vector<fs::path> system_readers() {
    if (const char* given = std::getenv("KAVRO_YTDLP"); given != nullptr && *given != '\0') return {given};
    return {"/usr/bin/yt-dlp", "/usr/local/bin/yt-dlp"};
}

std::optional<fs::path> system_reader(const std::vector<fs::path>& candidates) {
    for (const fs::path& exe : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(exe, ec) && ::access(exe.c_str(), X_OK) == 0) return exe;
    }
    return std::nullopt;
}

tl::expected<fs::path, Error> find_reader(const fs::path& folder, const Source& source, const InstallOptions& options) {
    if (auto own = system_reader(source.system)) return *own;
    std::shared_ptr<http::Http> http = source.http;
    if (!http) {
        http::HttpOptions settings = http::app_options(std::chrono::seconds(30));
        settings.download_timeout = std::chrono::seconds(900);
        http = std::make_shared<http::HttpClient>(settings);
    }
    return ensure(folder, *http, source.release, options);
}

}  // namespace kavro_net::ytdlp
