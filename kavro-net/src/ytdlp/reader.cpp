#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_net/guard.h"
#include "kavro_net/ytdlp.h"
#include "kavro_os/process.h"

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace kavro_net::ytdlp {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

namespace {

// Applies to each stream by itself, 8 MiB each. The size is tested before a line is added, so the
// last line kept is whole and may go past the limit.
constexpr std::size_t KEEP_BYTES = std::size_t{8} << 20;

// The guard's address rebuilt from its port; none unless it is plain http on 127.0.0.1.
std::optional<std::string> guard_address(std::string_view proxy) {
    auto parsed = boost::urls::parse_uri(proxy);
    if (!parsed || parsed->scheme() != "http" || parsed->host() != "127.0.0.1") return std::nullopt;
    const std::string port = parsed->has_port() ? std::string(parsed->port()) : "80";
    return "http://127.0.0.1:" + port;
}

}  // namespace

std::string_view skip_code(Skip skip) {
    // Indexed by the numeric value of Skip, so the order must match the enum, and a new Skip needs
    // an entry here and in skip_sentence. The index is not range-checked.
    static constexpr std::array<std::string_view, 8> CODES = {"unreadable", "live",    "no-video", "too-short",
                                                              "too-long",   "too-big", "refused",  "timeout"};
    return CODES[static_cast<std::size_t>(skip)];
}

std::string_view skip_sentence(Skip skip) {
    // Same order as CODES. The "4 hours" is fixed text, while parse_page_info takes its limit as
    // an argument, so the two have to be changed together.
    static constexpr std::array<std::string_view, 8> SENTENCES = {"Kavro couldn't read a video on this page.",
                                                                  "A live stream can't be clipped.",
                                                                  "There is no video on this page.",
                                                                  "This video is too short.",
                                                                  "This video is longer than 4 hours.",
                                                                  "This video is too big to read.",
                                                                  "Kavro opens only public https video pages.",
                                                                  "The page did not answer in time."};
    return SENTENCES[static_cast<std::size_t>(skip)];
}

tl::expected<fs::path, Error> reader() {
    if (auto found = system_reader()) return *found;
    return tl::make_unexpected(Error{ErrorCode::Missing, "The web-video reader (yt-dlp) is not installed."});
}

// Copies only the variables named here; others of this process, such as proxy settings, are not
// put in the result. PATH is built from fixed folders rather than inherited, with the reader's own
// folder first.
Environment reader_env(const fs::path& folder) {
    Environment env;
    for (const char* name :
         {"HOME", "USER", "LOGNAME", "SHELL", "TMPDIR", "LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string v(value);
        // A value that the lossy conversion changes was not valid UTF-8 and is left out.
        if (kavro_core::utf8::lossy(v) != v) continue;
        env.emplace_back(name, v);
    }
    std::vector<std::string> path = {folder.string(), "/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    // std::unique drops only neighbouring duplicates. A reader in /usr/local/bin is listed once;
    // one in /usr/bin is listed twice, which does not alter what is found first.
    path.erase(std::unique(path.begin(), path.end()), path.end());
    std::string joined;
    for (const auto& p : path) joined += (joined.empty() ? "" : ":") + p;
    env.emplace_back("PATH", joined);
    return env;
}

// `on_line` gets the lines of both streams, also after the kept text is full, so progress does not
// stop with KEEP_BYTES.
tl::expected<Ran, Skip> run(const fs::path& exe, const std::vector<std::string>& args, const Environment& env,
                            const fs::path& cwd, std::chrono::milliseconds limit, const std::atomic<bool>& cancel,
                            const std::function<void(std::string_view)>& on_line) {
    kavro_os::process::Command command;
    command.program = exe;
    command.args = args;
    command.cwd = cwd;
    for (const auto& [name, value] : env) command.env[name] = value;
    // With no input attached, the reader cannot sit waiting for an answer.
    command.in = kavro_os::process::Stdio::Null;
    Ran ran;
    kavro_os::process::RunOptions options;
    options.time_limit = limit;
    options.cancel = &cancel;
    options.on_line = [&](const kavro_os::process::Line& line) {
        std::string& into = line.stream == kavro_os::process::Stream::Out ? ran.out : ran.err;
        if (into.size() < KEEP_BYTES) {
            into.append(line.text);
            into.push_back('\n');
        }
        if (on_line) on_line(line.text);
        return true;
    };
    const auto ended = kavro_os::process::run(command, options);
    if (!ended) {
        // Only a timeout has its own reason. Every other stop becomes Unreadable, so a caller that
        // must recognise a cancel has to look at its flag, as download does.
        return tl::make_unexpected(ended.error().stop == kavro_os::process::Stop::TimedOut ? Skip::Timeout
                                                                                           : Skip::Unreadable);
    }
    // An ending without an exit code is stored as exited false and code -1.
    ran.exited = ended->code.has_value();
    ran.code = ended->code.value_or(-1);
    // Output that is not text reads as none.
    if (kavro_core::utf8::lossy(ran.out) != ran.out) ran.out.clear();
    if (kavro_core::utf8::lossy(ran.err) != ran.err) ran.err.clear();
    return ran;
}

tl::expected<std::vector<std::string>, Error> reader_args(std::string_view page, std::string_view proxy) {
    const auto guard = guard_address(proxy);
    if (!guard)
        return tl::make_unexpected(
            Error{ErrorCode::Refused, "yt-dlp reads web pages only through the guard on 127.0.0.1."});
    // "-J" prints the details as JSON without downloading. "--no-playlist" and "-I 1" hold the run
    // to one item, and "--" makes what follows an address even if it starts with a dash. The page
    // is not checked here; read_page does that before the call.
    return std::vector<std::string>{
        "--no-update",    "--ignore-config",  "--no-cookies", "--no-playlist", "-I",   "1",  "--match-filters",
        "!is_live",       "--socket-timeout", "20",           "--proxy",       *guard, "-J", "--",
        std::string(page)};
}

// yt-dlp tries the choices between slashes from left to right. Protocol outweighs codec: any https
// format comes before an avc1 one over m3u8_native. The "?" in "<=?720" also admits formats whose
// height is unknown.
std::string web_format() {
    std::string out;
    for (const std::string_view protocol : {"https", "m3u8_native", "http_dash_segments"}) {
        for (const std::string_view form :
             {"bv*[height<=?720][protocol={}][vcodec^=avc1]", "bv*[height<=?720][protocol={}]"}) {
            if (!out.empty()) out.push_back('/');
            // The pattern is a loop variable, not a constant, so fmt needs runtime() to accept it.
            out += fmt::format(fmt::runtime(form), protocol);
        }
    }
    return out;
}

tl::expected<std::vector<std::string>, Error> download_args(std::string_view page, std::string_view proxy,
                                                            const fs::path& output, std::string_view ffmpeg) {
    const auto checked = guard::check_page_url(page);
    if (!checked) return tl::make_unexpected(Error{ErrorCode::Refused, "This web page is not a public https address."});
    const auto guard = guard_address(proxy);
    if (!guard) return tl::make_unexpected(Error{ErrorCode::Refused, "Web pages are read only through the guard."});
    // download depends on several of these. "--print after_move:filepath" puts the final path on
    // standard output but also makes yt-dlp quiet, so "--progress" is needed to bring the progress
    // back, and "--newline" gives each update its own line for share_of. yt-dlp fills in
    // "%(ext)s", so the extension is known only from the printed path.
    return std::vector<std::string>{"--no-update",
                                    "--ignore-config",
                                    "--no-cookies",
                                    "--no-playlist",
                                    "-I",
                                    "1",
                                    "--proxy",
                                    *guard,
                                    "--socket-timeout",
                                    "20",
                                    "--match-filters",
                                    "!is_live",
                                    "--downloader",
                                    "native",
                                    "--ffmpeg-location",
                                    std::string(ffmpeg),
                                    "-f",
                                    web_format(),
                                    "--max-filesize",
                                    "512M",
                                    "--retries",
                                    "3",
                                    "--fragment-retries",
                                    "3",
                                    "--concurrent-fragments",
                                    "4",
                                    "-o",
                                    output.string() + ".%(ext)s",
                                    "--print",
                                    "after_move:filepath",
                                    "--progress",
                                    "--newline",
                                    "--",
                                    *checked};
}

}  // namespace kavro_net::ytdlp
