/*
 * Carries out the two yt-dlp runs on a web page: read_page fetches its details and download saves
 * its video in a folder. Each one builds its arguments, puts the extra ones from the settings in
 * front and calls run with its own time limit. read_page passes the output to parse_page_info.
 * download reports progress from the lines, then tests the printed path and the first bytes of the
 * file before returning it. If its run or a later test fails, it deletes the files in the folder
 * whose names start with the stem.
 */
#include "kavro_core/text.h"
#include "kavro_net/guard.h"
#include "kavro_net/ytdlp.h"

#include <fstream>
#include <system_error>

namespace kavro_net::ytdlp {

namespace fs = std::filesystem;

namespace {

// For options that take one value yt-dlp uses the last one given, so the built-in arguments win:
// an extra "--retries 9" gives way to the later "--retries 3".
std::vector<std::string> with_extra(std::vector<std::string> args, const RunSettings& settings) {
    // The page comes last, after "--": extra arguments go before it.
    args.insert(args.begin(), settings.extra_args.begin(), settings.extra_args.end());
    return args;
}

// A bare program name such as "yt-dlp" has no parent, and "/" takes its place.
fs::path folder_of(const fs::path& exe) { return exe.has_parent_path() ? exe.parent_path() : fs::path("/"); }

// "[download]  42.5% of ..." gives 0.425.
std::optional<float> share_of(std::string_view line) {
    if (!line.starts_with("[download]")) return std::nullopt;
    const std::size_t percent = line.find('%');
    if (percent == std::string_view::npos) return std::nullopt;
    std::size_t start = percent;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '.')) --start;
    try {
        // stof throws on empty text, which is what remains when no digit stands before the "%";
        // such a line counts as no progress. "100%" gives 1.
        return std::clamp(std::stof(std::string(line.substr(start, percent - start))) / 100.0f, 0.0f, 1.0f);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Everything the reader left for this download: the file, its parts and temporary pieces.
void remove_leftovers(const fs::path& folder, std::string_view stem) {
    // With an error code, a folder that cannot be opened gives an empty loop, and a file that
    // cannot be removed does not stop the rest. Names are matched by their start, so stems in one
    // folder must not begin one another: "clip1" also matches "clip10.mp4".
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with(stem)) fs::remove(entry.path(), ec);
    }
}

// Rules out text rather than recognising video: a web page or XML starts with "<" and a JSON
// answer with "{", after any leading space. An empty or unopened file leaves nothing to test and
// is refused.
bool looks_like_media(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to what was read, so the zero padding of a short file is not taken for
    // content.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string_view t = kavro_core::text::trim_ascii(head);
    return !(t.empty() || t.starts_with("<") || t.starts_with("{"));
}

}  // namespace

tl::expected<PageInfo, Skip> read_page(const fs::path& exe, std::string_view page, std::string_view proxy,
                                       double longest, const std::atomic<bool>& cancel, const RunSettings& settings) {
    const auto checked = guard::check_page_url(page);
    if (!checked) return tl::make_unexpected(Skip::Refused);
    auto args = reader_args(*checked, proxy);
    if (!args) return tl::make_unexpected(Skip::Refused);
    auto ran = run(exe, with_extra(std::move(*args), settings), reader_env(folder_of(exe)), folder_of(exe),
                   settings.read_limit, cancel);
    if (!ran) return tl::make_unexpected(ran.error());
    if (!ran->ok()) return tl::make_unexpected(Skip::Unreadable);
    return parse_page_info(ran->out, longest);
}

tl::expected<fs::path, Error> download(const fs::path& exe, std::string_view page, std::string_view proxy,
                                       const fs::path& folder, std::string_view stem, const std::atomic<bool>& cancel,
                                       const std::function<void(float)>& progress, const RunSettings& settings) {
    // No FFmpeg is handed to the reader: it keeps to single files it can fetch whole.
    auto args = download_args(page, proxy, folder / stem, (folder / ".no-ffmpeg").string());
    // Nothing has run yet, so there is nothing to clean up.
    if (!args) return tl::make_unexpected(args.error());
    auto ran = run(exe, with_extra(std::move(*args), settings), reader_env(folder_of(exe)), folder,
                   settings.download_limit, cancel, [&](std::string_view line) {
                       if (const auto share = share_of(line); share && progress) progress(*share);
                   });
    const auto fail = [&](std::string sentence, ErrorCode code = ErrorCode::Refused) -> tl::expected<fs::path, Error> {
        remove_leftovers(folder, stem);
        return tl::make_unexpected(Error{code, std::move(sentence)});
    };
    if (!ran) {
        // run has no separate reason for a cancel, so the flag is asked first; any other failed
        // run, a timeout included, is reported as Offline.
        if (cancel.load()) return fail("The download was cancelled.", ErrorCode::Stopped);
        return fail(std::string(skip_sentence(ran.error())), ErrorCode::Offline);
    }
    if (!ran->ok()) return fail("The video could not be downloaded from this page.");
    // The reader prints the kept file's path last; it must be a file it made in the folder for this download.
    std::string_view out = kavro_core::text::trim(ran->out);
    if (const std::size_t nl = out.rfind('\n'); nl != std::string_view::npos) out = out.substr(nl + 1);
    const fs::path file(kavro_core::text::trim(out));
    std::error_code ec;
    // The paths are compared as written, not resolved on disk. `folder` must therefore be spelled
    // as the reader prints it back; one with a trailing slash would not match.
    const bool inside = file.parent_path() == folder && file.filename().string().starts_with(stem);
    if (!inside || !fs::is_regular_file(file, ec)) return fail("The reader did not say where the video went.");
    if (!looks_like_media(file)) return fail("The page sent something that is not a video.");
    return file;
}

}  // namespace kavro_net::ytdlp
