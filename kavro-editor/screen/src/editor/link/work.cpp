/*
 * Reads a web video page and cuts a stretch of its video into a file, with one guard proxy,
 * started on first need, passed to the page reads, stills and whole downloads. A page read is kept
 * in memory under its canonical address, so a later cut can skip the reading while the entry is
 * fresh. Cutting takes one of three routes: a kept YouTube download, the video's own file on the
 * web, or a whole download that is deleted afterwards. The outer calls for reading and cutting
 * wrap inner ones with timing and log lines. Separate mutexes guard the proxy and the kept pages.
 */
#include "kavro_editor/editor/link/work.h"

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "editor/link/work_log.h"
#include "kavro_core/text.h"
#include "kavro_editor/applog.h"
#include "kavro_media/trim.h"
#include "kavro_net/library_client.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::editor::link::work {

namespace fs = std::filesystem;
namespace ytdlp = kavro_net::ytdlp;
namespace guard = kavro_net::guard;
namespace trim = kavro_media::trim;

namespace {

// The host a link names, for the log: the rest of an address may carry a token.
std::string link_log_host(std::string_view text) {
    const std::string host = kavro_net::link::host_of(kavro_core::text::trim(text));
    return host.empty() ? std::string("no web address") : host;
}

// Whether the bytes start as a JPEG, a PNG or a WebP picture.
bool link_is_picture(std::string_view b) {
    // Goes by the leading bytes, with a size test before each comparison. WebP needs two checks,
    // since the four bytes between "RIFF" and "WEBP" hold a size that differs from file to file.
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return true;
    if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1A\n") return true;
    return b.size() >= 13 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP";
}

// A link as the page check takes it: trimmed, "http://" in any case read as "https://".
std::string link_upgraded(std::string_view text) {
    const std::string_view t = kavro_core::text::trim(text);
    // Only the first 7 characters are lowercased and compared, so the rest of the address keeps
    // its case, which can matter in a path. Shorter text goes back as trimmed.
    if (t.size() >= 7) {
        std::string head(t.substr(0, 7));
        // The cast to unsigned char is needed because `tolower` is undefined for negative values,
        // which a plain char can hold for non-ASCII text.
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == "http://") return "https://" + std::string(t.substr(7));
    }
    return std::string(t);
}

}  // namespace

// The first 16 hex digits, 64 bits of the hash: fixed in length and free of characters a file name
// cannot hold, which suits the download name built in `clip_now`.
std::string sha16(std::string_view text) { return kavro_net::library::sha256_hex(text).substr(0, 16); }

// Gives the default reach unless the variable reads as a name ending in ".test", an equals sign
// and a port from 1 to 65535. "video.test=8443" gives that host and port; "video.test=0", a name
// with another ending, or text without "=" changes nothing.
Reach reach_from_environment() {
    const char* text = std::getenv("KAVRO_LINK_STAND_IN");
    if (text == nullptr) return {};
    const std::string_view t(text);
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || !t.substr(0, eq).ends_with(".test")) return {};
    const int port = std::atoi(std::string(t.substr(eq + 1)).c_str());
    if (port <= 0 || port > 65535) return {};
    const std::string host(t.substr(0, eq));
    Reach reach;
    // The stand-in site's certificate is the test's own: the reader does not check it, the still fetches and the
    // cuts from the web trust the stand-ins' authority ("KAVRO_CA_FILE") when one is named.
    reach.reader_args = {"--no-check-certificates"};
    if (const char* ca = std::getenv("KAVRO_CA_FILE"); ca != nullptr && *ca != '\0') reach.ca_file = ca;
    // Host and port are captured by value because this callable outlives the locals: it runs
    // later, when `guard_url` first needs a proxy.
    reach.start_guard = [host, p = static_cast<std::uint16_t>(port)]() {
        // A documentation-range address stands for the test name; only it is sent to the loopback port.
        const auto marker = boost::asio::ip::make_address("192.0.32.10");
        // The two callbacks work as a pair. The first resolves the test host to the marker
        // address, the second turns a connection to the marker into one to loopback at the given
        // port; other names and addresses go to the system versions.
        auto started = guard::GuardProxy::start_with(
            [host, marker](const std::string& h) { return h == host ? std::vector{marker} : guard::system_resolve(h); },
            [marker, p](const boost::asio::ip::address& address, std::uint16_t port) {
                if (address == marker) return guard::Endpoint{boost::asio::ip::make_address("127.0.0.1"), p};
                return guard::system_connect(address, port);
            });
        return started;
    };
    return reach;
}

ytdlp::RunSettings LinkWork::settings() const {
    ytdlp::RunSettings s;
    s.download_limit = limit_;
    s.extra_args = reach_.reader_args;
    return s;
}

// Starts the proxy on the first call and hands out the same one's address afterwards. The lock is
// held through the start, so two threads arriving together cannot start two. A failed start stores
// nothing, so the next call tries again.
tl::expected<std::string, LinkError> LinkWork::guard_url() {
    const std::lock_guard lock(guard_mutex_);
    if (!guard_) {
        auto started = reach_.start_guard ? reach_.start_guard() : guard::GuardProxy::start();
        if (!started) return tl::make_unexpected(LinkError{LinkCode::Guard, std::move(started.error().text)});
        guard_ = std::make_shared<guard::GuardProxy>(std::move(*started));
    }
    return guard_->address();
}

// A missing still carries no reason: no proxy, a failed fetch, an empty body and bytes that are no
// known picture all give nothing.
std::optional<std::string> LinkWork::still(std::string_view url) {
    const auto proxy = guard_url();
    if (!proxy) return std::nullopt;
    guard::GetOptions options;
    options.ca_file = reach_.ca_file;
    auto got = guard::guarded_get(*proxy, url, STILL_LIMIT, options);
    if (!got || got->empty() || !link_is_picture(*got)) return std::nullopt;
    return std::move(*got);
}

tl::expected<kavro_net::link::LinkInfo, ytdlp::Skip> LinkWork::read(std::string_view text,
                                                                    const std::atomic<bool>& cancel) {
    const auto start = std::chrono::steady_clock::now();
    link_log(applog::Level::Info, fmt::format("page read: start ({})", link_log_host(link_upgraded(text))));
    auto info = read_now(text, cancel);
    if (!info) {
        link_log(applog::Level::Info,
                 fmt::format("page read failed after {} ms: {}", link_ms_since(start), ytdlp::skip_code(info.error())));
        return info;
    }
    link_log(applog::Level::Info, fmt::format("page read: {:.1f} s of video, {} stills, in {} ms", info->duration,
                                              info->stills.size(), link_ms_since(start)));
    link_log(applog::Level::Debug,
             fmt::format("page read: {} ({}), {:.0f}\u00d7{:.0f}, licence {}", link_log_host(info->url),
                         ytdlp::youtube_id(info->url) ? "YouTube" : "web page", info->width.value_or(0),
                         info->height.value_or(0), info->licence.value_or("not given")));
    return info;
}

tl::expected<kavro_net::link::LinkInfo, ytdlp::Skip> LinkWork::read_now(std::string_view text,
                                                                        const std::atomic<bool>& cancel) {
    // The address is checked before the reader is looked up or the proxy started, so a refused
    // link costs neither. A missing reader or proxy is reported as unreadable, an address turned
    // down before or after the read as refused.
    const auto checked = guard::check_page_url(link_upgraded(text));
    if (!checked) return tl::make_unexpected(ytdlp::Skip::Refused);
    const auto exe = bin();
    if (!exe) return tl::make_unexpected(ytdlp::Skip::Unreadable);
    const auto proxy = guard_url();
    if (!proxy) return tl::make_unexpected(ytdlp::Skip::Unreadable);
    std::error_code ec;
    fs::create_directories(cache(), ec);
    auto page = ytdlp::read_page(*exe, *checked, *proxy, LONGEST_PAGE, cancel, settings());
    if (!page) return tl::make_unexpected(page.error());
    // The page reached may differ from the link typed, so its own address is brought to canonical
    // form and used both as the key here and as `info.url`. A later `page_info` with that address
    // finds the entry; under the typed text it could miss.
    const auto canonical = kavro_net::link::canonical_page(page->page_url);
    if (!canonical) return tl::make_unexpected(ytdlp::Skip::Refused);
    {
        const std::lock_guard lock(pages_mutex_);
        pages_[*canonical] = {*page, std::chrono::steady_clock::now()};
    }
    kavro_net::link::LinkInfo info;
    info.url = *canonical;
    info.title = page->title;
    info.creator = page->creator;
    info.licence = page->license;
    info.width = page->width;
    info.height = page->height;
    info.duration = page->duration;
    for (const std::string& still : page->stills) {
        // Both lists grow together, so the same index in each names the same still; one without a
        // media name is left out of both.
        if (const auto name = kavro_net::link::still_media_url(still)) {
            info.stills.push_back(*name);
            info.web_stills.push_back(still);
        }
    }
    return info;
}

// Answers from the kept pages while an entry is younger than `PAGE_KEPT`, otherwise reads again
// and replaces it. A failed read stores nothing.
tl::expected<ytdlp::PageInfo, LinkError> LinkWork::page_info(std::string_view page, const std::atomic<bool>& cancel) {
    {
        const std::lock_guard lock(pages_mutex_);
        if (const auto it = pages_.find(std::string(page)); it != pages_.end()) {
            const auto now = std::chrono::steady_clock::now();
            if (now < it->second.second || now - it->second.second < PAGE_KEPT) return it->second.first;
        }
    }
    // The lock is released before this slow part, so other pages can be looked up meanwhile. Two
    // callers missing the same page may both read it, and the later result is the one kept.
    auto exe = bin();
    if (!exe) return tl::make_unexpected(std::move(exe.error()));
    auto proxy = guard_url();
    if (!proxy) return tl::make_unexpected(std::move(proxy.error()));
    std::error_code ec;
    fs::create_directories(cache(), ec);
    auto info = ytdlp::read_page(*exe, page, *proxy, LONGEST_PAGE, cancel, settings());
    if (!info) return tl::make_unexpected(LinkError{LinkCode::Page, std::string(ytdlp::skip_code(info.error()))});
    const std::lock_guard lock(pages_mutex_);
    pages_[std::string(page)] = {*info, std::chrono::steady_clock::now()};
    return *info;
}

tl::expected<void, LinkError> LinkWork::make_clip(std::string_view page, const fs::path& output,
                                                  const std::atomic<bool>& cancel, double from, double to,
                                                  const std::function<void(float)>& progress) {
    const auto start = std::chrono::steady_clock::now();
    link_log(applog::Level::Info,
             fmt::format("clip: start, {:.3f}\u2013{:.3f} s of {}", from, to, link_log_host(page)));
    auto done = clip_now(page, output, cancel, from, to, progress);
    if (!done) {
        link_log(applog::Level::Info,
                 fmt::format("clip failed after {} ms: {}", link_ms_since(start), done.error().text));
        return done;
    }
    std::error_code ec;
    // The size serves the log only: if it cannot be read, 0 is logged and the clip still counts as
    // made.
    const auto bytes = fs::file_size(output, ec);
    link_log(applog::Level::Info,
             fmt::format("clip made: {} bytes, {:.3f} s, in {} ms", ec ? 0 : bytes, to - from, link_ms_since(start)));
    return done;
}

tl::expected<void, LinkError> LinkWork::clip_now(std::string_view page, const fs::path& output,
                                                 const std::atomic<bool>& cancel, double from, double to,
                                                 const std::function<void(float)>& progress) {
    std::error_code ec;
    if (output.has_parent_path()) {
        fs::create_directories(output.parent_path(), ec);
        if (ec) return tl::make_unexpected(LinkError{LinkCode::Folder, ec.message()});
    }
    const auto cut = [&](const fs::path& source) -> tl::expected<void, LinkError> {
        const auto done = trim::trim_clip(trim::TrimFile{source}, output, cancel, from, to);
        if (!done) return tl::make_unexpected(LinkError{LinkCode::Cut, std::string(trim::code_of(done.error()))});
        return {};
    };
    // YouTube links return from here either way: neither a failed download nor a failed cut falls
    // on to the web routes below. `progress` is not used on this route; only the whole download at
    // the end gets it.
    if (const auto id = ytdlp::youtube_id(page)) {
        auto file = youtube_file(*id, cancel);
        if (!file) return tl::make_unexpected(std::move(file.error()));
        link_log(applog::Level::Debug,
                 fmt::format("clip: cut from the kept YouTube file {}", file->filename().string()));
        return cut(*file);  // the download stays for later cuts
    }
    auto info = page_info(page, cancel);
    if (!info) return tl::make_unexpected(std::move(info.error()));
    if (info->direct) {
        // Only the window's part of the file is read, straight from the web through the guard.
        link_log(applog::Level::Debug, "clip: cut straight from the video's file on the web");
        auto proxy = guard_url();
        if (!proxy) return tl::make_unexpected(std::move(proxy.error()));
        const auto done = trim::trim_clip(
            trim::TrimWeb{info->direct->url, info->direct->headers, *proxy, reach_.ca_file}, output, cancel, from, to);
        if (done) return {};
        // Falling back needs a downloadable file and one of two errors that a local copy may cure.
        // Any other, an abort among them, ends here, so a cancelled cut does not set off a whole
        // download.
        const bool fall_back = info->can_download && (done.error() == trim::TrimError::CannotCopy ||
                                                      done.error() == trim::TrimError::Unreadable);
        if (!fall_back) {
            return tl::make_unexpected(LinkError{LinkCode::Cut, std::string(trim::code_of(done.error()))});
        }
        link_log(applog::Level::Debug,
                 fmt::format("clip: the file on the web could not be cut ({}); the whole file is fetched",
                             trim::code_of(done.error())));
    }
    if (!info->can_download) return tl::make_unexpected(LinkError{LinkCode::NoFile, std::string(NO_FILE)});
    const fs::path whole = cache() / "whole";
    fs::create_directories(whole, ec);
    if (ec) return tl::make_unexpected(LinkError{LinkCode::Folder, ec.message()});
    auto exe = bin();
    if (!exe) return tl::make_unexpected(std::move(exe.error()));
    auto proxy = guard_url();
    if (!proxy) return tl::make_unexpected(std::move(proxy.error()));
    const auto fetch = std::chrono::steady_clock::now();
    auto file = ytdlp::download(*exe, page, *proxy, whole, "web-" + sha16(page), cancel, progress, settings());
    if (file) {
        std::error_code size_ec;
        const auto bytes = fs::file_size(*file, size_ec);
        link_log(applog::Level::Debug,
                 fmt::format("clip: whole file fetched, {} bytes in {} ms", size_ec ? 0 : bytes, link_ms_since(fetch)));
    }
    // A download that fails once `cancel` is set gives the same abort code as a stopped cut, so
    // both look alike to the caller; other failures become the refusal text.
    if (!file)
        return tl::make_unexpected(cancel.load()
                                       ? LinkError{LinkCode::Cut, std::string(trim::code_of(trim::TrimError::Aborted))}
                                       : LinkError{LinkCode::Refused, std::string(PAGE_REFUSED)});
    auto done = cut(*file);
    // Deleted whether or not the cut worked. Its own error goes into `ec` and is not looked at, so
    // the cut's result is what comes back.
    fs::remove(*file, ec);
    return done;
}

}  // namespace kavro_editor::editor::link::work
