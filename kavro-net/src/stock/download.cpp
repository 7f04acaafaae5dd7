/*
 * Finds the file address in a stock visual, downloads the file and puts it in the media folder.
 * media_file_url reads the address from the visual's extra data, and download_media checks it, has
 * the transport write to a hidden staging file, inspects the outcome and renames the file as its
 * last step. A failure after the transfer goes through one helper that removes the staging file,
 * so a visible name appears only for a download that passed the checks.
 */
#include "kavro_core/weburl.h"
#include "kavro_net/stock.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <system_error>

namespace kavro_net::stock {

namespace json = kavro_core::json;

namespace {

// A file name made of the visual's id: letters, digits, "-" and "_" kept, anything else "_", at most 80 bytes.
std::string file_stem(std::string_view id) {
    // Neither a dot nor a slash survives, so an id cannot lead out of the folder: "a/12:3" becomes
    // "a_12_3". The work is done byte by byte, so a two-byte UTF-8 letter turns into two
    // underscores.
    std::string out;
    for (const char c : id.substr(0, 80)) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out.push_back(keep ? c : '_');
    }
    return out.empty() ? std::string("stock") : out;
}

// The address decides only when its extension is one of the known ones. With ".php" or none at
// all, the kind decides: ".mp4" for video, ".jpg" for anything else.
std::string extension_for(const Visual& visual, std::string_view url) {
    static constexpr std::array<std::string_view, 7> KNOWN = {".mp4",  ".mov", ".webm", ".jpg",
                                                              ".jpeg", ".png", ".webp"};
    if (const auto parsed = kavro_core::weburl::WebUrl::parse(url)) {
        const std::string ext = parsed->extension();
        for (const std::string_view k : KNOWN) {
            if (ext == k) return ext;
        }
    }
    return visual.kind == "video" ? ".mp4" : ".jpg";
}

// A web page (an error page, a sign-in page) served where media was expected.
bool looks_like_page(const std::filesystem::path& file, std::string_view content_type) {
    if (content_type == "text/html" || content_type == "application/xhtml+xml") return true;
    std::ifstream in(file, std::ios::binary);
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 512 bytes leaves the rest of the buffer as zeros, so it is cut to what
    // was read. An empty or unopenable file gives an empty start, which is not taken for a page.
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    // Fifteen characters are enough for the longest opening tested, "<!doctype html" with 14.
    // Lowercasing lets "<!DOCTYPE HTML" match too.
    std::string start = head.substr(i, 15);
    for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return start.starts_with("<!doctype html") || start.starts_with("<html") || start.starts_with("<?xml") ||
           start.starts_with("<head") || start.starts_with("<body");
}

}  // namespace

// For video it takes the widest file up to 1920 pixels, otherwise the first one that has an
// address. Widths of 3840, 1920 and 1280 give the 1920 file; 3840 and 2560 alone give the 3840
// one, as the first listed. A result of nullopt means that there is nothing to download.
std::optional<std::string> media_file_url(const Visual& visual) {
    if (visual.kind == "video") {
        const json::Value* clip = visual.extra.may_hold("clip") ? visual.extra.get().if_contains("clip") : nullptr;
        const json::Object* c = clip ? clip->if_object() : nullptr;
        const json::Value* files = c ? c->if_contains("files") : nullptr;
        if (!files || !files->is_array()) return std::nullopt;
        std::optional<std::string> first;
        std::optional<std::string> best;
        double best_width = 0;
        for (const json::Value& f : files->get_array()) {
            const json::Object* o = f.if_object();
            if (!o) continue;
            const auto url = json::str_of(*o, "url");
            if (!url || url->empty()) continue;
            if (!first) first = std::string(*url);
            const double w = json::num_of(*o, "width").value_or(0.0);
            // The strict comparison keeps the earlier of two equal widths. A missing width counts
            // as 0 and can never win here, so such a file is used only through first.
            if (w > best_width && w <= 1920) {
                best_width = w;
                best = std::string(*url);
            }
        }
        return best ? best : first;
    }
    const auto image = json::str_of(visual.extra, "imageUrl");
    if (!image || image->empty()) return std::nullopt;
    return std::string(*image);
}

tl::expected<std::filesystem::path, Error> download_media(http::Http& transport, const Visual& visual,
                                                          const MediaDownload& where,
                                                          std::atomic<std::uint64_t>& received, std::stop_token stop) {
    const auto url = media_file_url(visual);
    if (!url) return tl::make_unexpected(Error{ErrorCode::Missing, "This stock item names no file to download."});
    // Tested before any request is made, so a refused address causes no traffic and leaves no
    // staging file to remove.
    if (!picture_url_ok(*url, where.stand_in_hosts)) {
        return tl::make_unexpected(
            Error{ErrorCode::Refused, "This stock item's file is not on a stock site, so it was not added."});
    }
    const std::string name = file_stem(visual.id) + extension_for(visual, *url);
    const std::filesystem::path target = where.folder / name;
    // The download lands under a hidden name first; only a checked, whole file takes the visible name.
    const std::filesystem::path staging = where.folder / ("." + name + ".download");
    http::HttpRequest request;
    request.url = *url;
    request.headers.emplace_back("accept", "*/*");
    const auto reply = transport.download_counted(std::move(request), staging, where.limit, received, stop);
    std::error_code ec;
    // Removing through ec does not throw, and a staging file that was never created is no error.
    // The call overwrites ec, so the rename result below has to be tested before fail runs.
    const auto fail = [&](ErrorCode code, std::string sentence) -> tl::expected<std::filesystem::path, Error> {
        std::filesystem::remove(staging, ec);
        return tl::make_unexpected(Error{code, std::move(sentence)});
    };
    // Comes before the look at reply, so that a cancelled transfer is reported as cancelled and
    // not as a site out of reach. A stop that arrives just after a complete transfer discards the
    // file as well.
    if (stop.stop_requested()) return fail(ErrorCode::Stopped, "The download was cancelled.");
    if (!reply) {
        // The transport stops a body at the limit without saying why; one read (512 KiB at most) short of it is
        // that stop.
        constexpr std::uint64_t READ = 512 * 1024;
        // With a limit of 104,857,600 bytes and 104,500,000 received, adding 524,288 passes the
        // limit, so the file counts as too large and the sentence says "over 100 MB". With
        // 50,000,000 received the download broke off for another reason.
        const bool too_big = received.load() + READ >= where.limit;
        return fail(too_big ? ErrorCode::Refused : ErrorCode::Offline,
                    too_big ? fmt::format("The file is too large to add (over {} MB).", where.limit >> 20)
                            : "The stock site could not be reached, or the download broke off. Try again.");
    }
    if (reply->status < 200 || reply->status > 299) {
        return fail(ErrorCode::Status, fmt::format("The stock site refused the download (HTTP {}).", reply->status));
    }
    if (looks_like_page(staging, reply->content_type)) {
        return fail(ErrorCode::Invalid,
                    "The stock site sent a web page instead of the media file, so nothing was added.");
    }
    // Both names are in the same folder, so this is a plain rename without copying, and a file
    // already at the target name is replaced.
    std::filesystem::rename(staging, target, ec);
    if (ec) return fail(ErrorCode::Disk, "The downloaded file could not be kept in the project's media folder.");
    return target;
}

}  // namespace kavro_net::stock
