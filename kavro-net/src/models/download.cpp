#include "kavro_net/models.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/url.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <vector>

#include "kavro_net/app_http.h"
#include "kavro_os/fs.h"
#include "kavro_os/keep.h"

namespace kavro_net::models {

namespace {

// The parts of the model table that are build settings: the hub's domains, each file's address and digest.
#ifndef KAVRO_MODEL_HUB
#define KAVRO_MODEL_HUB "huggingface.co"
#endif
#ifndef KAVRO_MODEL_HUB_SHORT
#define KAVRO_MODEL_HUB_SHORT "hf.co"
#endif
#ifndef KAVRO_MODEL_URLS
#define KAVRO_MODEL_URLS ""
#endif
#ifndef KAVRO_MODEL_DIGESTS
#define KAVRO_MODEL_DIGESTS ""
#endif

// "name=value;name=value" of a build setting: the value of `name`, empty when it is not there.
std::string setting(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto end = list.find(';');
        const std::string_view entry = list.substr(0, end);
        const auto eq = entry.find('=');
        if (eq != std::string_view::npos && entry.substr(0, eq) == name) return std::string(entry.substr(eq + 1));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return {};
}

// A descriptor: the build settings' address and digest for "folder/file" where they name one, else the published
// file's pinned address and its published SHA-256.
SpeechModel described(std::string label, std::string file, std::string folder, std::uint64_t size,
                      std::string default_url, std::string default_sha256) {
    const std::string key = folder + "/" + file;
    std::string url = setting(KAVRO_MODEL_URLS, key);
    if (url.empty()) url = std::move(default_url);
    std::string sha256 = setting(KAVRO_MODEL_DIGESTS, key);
    if (sha256.empty()) sha256 = std::move(default_sha256);
    return SpeechModel{std::move(label), std::move(file), std::move(sha256), std::move(url), std::move(folder), size};
}

// A file's address on the hub: account/repository, the revision, the path inside the repository.
std::string hub_url(std::string_view repository, std::string_view revision, std::string_view path) {
    return fmt::format("https://{}/{}/resolve/{}/{}", KAVRO_MODEL_HUB, repository, revision, path);
}

constexpr std::string_view SIGLIP_REPO = "onnx-community/siglip2-base-patch16-224-ONNX";
constexpr std::string_view SIGLIP_REVISION = "ba1f3b0843f24bc5417d38e19c37b287d719b2f4";

constexpr std::size_t CHUNK = 262'144;
constexpr int MAX_REDIRECTS = 5;

struct DigestFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestFree>;

std::string hex_of(const unsigned char* bytes, std::size_t n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(DIGITS[bytes[i] >> 4]);
        out.push_back(DIGITS[bytes[i] & 15]);
    }
    return out;
}

DownloadError save_error(std::string text) { return DownloadError{Save{std::move(text)}}; }
DownloadError save_error(int errno_value) { return save_error(kavro_os::os_error(errno_value).text); }

// The open "<file>.part", closed with the value.
struct PartFile {
    int fd = -1;
    PartFile() = default;
    explicit PartFile(int f) : fd(f) {}
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() {
        if (fd >= 0) ::close(fd);
    }
    // Writes every byte; an interrupted write is tried again.
    bool write_all(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
};

// The bytes a cut download left in "<file>.part": fed to the digest, the count of them, the file open at its end.
// A part that cannot be read, is not a plain file or is not shorter than the model starts the file afresh.
std::uint64_t resume_from(const std::filesystem::path& part, std::uint64_t size, EVP_MD_CTX* digest) {
    struct stat st {};
    if (::lstat(part.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) >= size)
        return 0;
    auto file = kavro_os::open_regular(part, size);
    if (!file) return 0;
    std::vector<char> buffer(CHUNK);
    std::uint64_t have = 0;
    for (;;) {
        const ssize_t n = ::read(file->fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0) break;
        EVP_DigestUpdate(digest, buffer.data(), static_cast<std::size_t>(n));
        have += static_cast<std::uint64_t>(n);
    }
    return have;
}

// The URL `location` names, seen from `current`; none when it does not read.
std::optional<std::string> resolved(const std::string& current, const std::string& location) {
    for (const char c : location) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 || b > 0x7e) && c != '\t') return std::nullopt;
    }
    auto base = boost::urls::parse_absolute_uri(current);
    auto ref = boost::urls::parse_uri_reference(location);
    if (!base || !ref) return std::nullopt;
    boost::urls::url out;
    if (!boost::urls::resolve(*base, *ref, out)) return std::nullopt;
    return std::string(out.buffer());
}

// What identifies a file placed by hand as the one that was checked: its size, change time and inode.
std::optional<std::string> placed_identity(const std::filesystem::path& file, std::uint64_t size) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != size)
        return std::nullopt;
    return "placed " + std::to_string(size) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + " " + std::to_string(st.st_ino);
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// What identifies a kept file as the one that was checked: device, inode, size, modification and change times.
// None for anything but a regular file with one name (a link is never followed; a file with a second name can be
// changed through it, so it is checked again).
std::optional<std::string> kept_identity(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return std::nullopt;
    return fmt::format("{} {} {} {}.{:09} {}.{:09}", st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec,
                       st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
}

// The marker of a checked file: the digest, then the file's identity, on one line.
std::string marker_text(std::string_view sha256, std::string_view identity) {
    return fmt::format("{} {}", sha256, identity);
}

// The SHA-256 of the whole regular file at `file` as lower-case hex, read without following a link; none when it
// cannot be read.
std::optional<std::string> file_digest(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const PartFile held(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Digest digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(CHUNK);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int sum_size = 0;
    EVP_DigestFinal_ex(digest.get(), sum, &sum_size);
    return hex_of(sum, sum_size);
}

// Whether the regular file at `target` is the published file of `model`: its size, then its whole content's digest.
// `identity` is what it was before it was read, so a file swapped meanwhile is not taken for the one hashed.
bool is_the_model(const std::filesystem::path& target, const SpeechModel& model, const std::string& identity) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != model.size) return false;
    return file_digest(target) == model.sha256 && kept_identity(target) == identity;
}

// Whatever stands at the model's name without a marker that vouches for it (placed by hand, replaced, or marked by
// an older build): the published file is hashed once and marked; anything else is set aside under a name of its own
// (never deleted: it may be the owner's) so that the download has the name to itself.
tl::expected<Found, DownloadError> adopt(const std::filesystem::path& folder, const SpeechModel& model) {
    const auto target = folder / model.file;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return Found{};
    const auto before = kept_identity(target);
    if (before && is_the_model(target, model, *before)) {
        if (auto marked = kavro_os::atomic_write(folder / (model.file + ".ok"), marker_text(model.sha256, *before));
            !marked)
            return tl::make_unexpected(save_error(marked.error().text));
        return Found{target, std::nullopt};
    }
    kavro_os::remove_quietly(folder / (model.file + ".ok"));
    auto moved = kavro_os::set_aside(target, "not-the-model");
    if (!moved) return tl::make_unexpected(save_error(moved.error().text));
    return Found{std::nullopt, std::move(*moved)};
}

// Opens "<file>.part" for writing, only ever as a regular file: a FIFO, a device or a link in its place is not
// opened (opening a FIFO for writing would wait for a reader forever); when `append` is false such a thing is
// removed and the part made afresh. -1 with errno set when it cannot be had.
int open_part(const std::filesystem::path& part, bool append) {
    const int base = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(part.c_str(), base | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::fcntl(fd, F_SETFL, append ? O_APPEND : 0);
        return fd;
    }
    const int why = fd >= 0 ? EINVAL : errno;
    if (fd >= 0) ::close(fd);
    if (append || (why != EINVAL && why != ENXIO && why != ELOOP && why != EISDIR)) {
        errno = why;
        return -1;
    }
    // Something other than a regular file stands at the part's name: it goes, and a new part is made.
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) return -1;
    fd = ::open(part.c_str(), base | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) ::fcntl(fd, F_SETFL, 0);
    return fd;
}

// The descriptor's address, its scheme and host replaced by `base` when one is given (a stand-in hub).
std::string rebased(const std::string& url, const std::string& base) {
    if (base.empty()) return url;
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed) return url;
    std::string tail(parsed->encoded_path());
    if (!parsed->encoded_query().empty()) tail += "?" + std::string(parsed->encoded_query());
    std::string head = base;
    while (!head.empty() && head.back() == '/') head.pop_back();
    return head + tail;
}

// A model without a digest: the file the owner placed by hand, once its structure check passed.
tl::expected<std::filesystem::path, DownloadError> take_placed(const std::filesystem::path& root,
                                                               const SpeechModel& model,
                                                               const DownloadOptions& options) {
    const auto folder = root / "models" / model.folder;
    const auto target = folder / model.file;
    const auto identity = placed_identity(target, model.size);
    if (!identity || !options.placed)
        return tl::make_unexpected(DownloadError{NotPlaced{place_by_hand(root, std::span(&model, 1))}});
    if (auto wrong = options.placed(model, target))
        return tl::make_unexpected(DownloadError{Unfit{model.file, *wrong}});
    // The file may have been swapped while it was read: the marker names what it is now only if it still is.
    if (placed_identity(target, model.size) != identity)
        return tl::make_unexpected(DownloadError{Unfit{model.file, "it changed while it was checked"}});
    if (auto marked = kavro_os::atomic_write(folder / (model.file + ".placed"), *identity); !marked)
        return tl::make_unexpected(save_error(marked.error().text));
    return target;
}

// The transport of a download: the caller's, or a new client (TLS checked, 30-minute bound on the transfer).
std::shared_ptr<kavro_net::http::Http> transport_of(const DownloadOptions& options) {
    if (options.http) return options.http;
    kavro_net::http::HttpOptions settings;
    settings.timeout = std::chrono::seconds(30);
    settings.download_timeout = std::chrono::seconds(1800);
    return std::make_shared<kavro_net::http::HttpClient>(settings);
}

// The GET of `url`, following at most five redirects, each within `hub`, asking for the bytes from `had` on when a
// part is there; the last answer (or the transport's failure). None: a host outside the hub, a redirect without a
// readable location, or too many redirects.
std::optional<kavro_net::http::HttpResult<kavro_net::http::HttpReply>> request(
    kavro_net::http::Http& transport, std::string url, const Hub& hub, std::uint64_t had,
    const kavro_net::http::Sink& sink, std::uint64_t limit, const std::stop_token& stop) {
    namespace http = kavro_net::http;
    for (int redirects = 0;;) {
        if (!model_host(url, hub)) return std::nullopt;
        http::HttpRequest asked{.url = url, .headers = {{"user-agent", "Kavro"}}};
        if (had > 0) asked.headers.emplace_back("range", "bytes=" + std::to_string(had) + "-");
        auto reply = http::stream_get(transport, std::move(asked), sink, limit, stop);
        if (!reply || reply->status < 300 || reply->status > 399) return reply;
        if (!reply->location) return std::nullopt;
        auto next = resolved(url, *reply->location);
        if (!next || ++redirects > MAX_REDIRECTS) return std::nullopt;
        url = std::move(*next);
    }
}

// The whole "<file>.part" of `count` bytes whose running digest is `digest`: kept under the model's name with its
// marker when size and digest match; removed otherwise.
tl::expected<std::filesystem::path, DownloadError> keep(const std::filesystem::path& folder, const SpeechModel& model,
                                                        EVP_MD_CTX* digest, std::uint64_t count) {
    const auto part = folder / (model.file + ".part");
    const auto target = folder / model.file;
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int sum_size = 0;
    EVP_DigestFinal_ex(digest, sum, &sum_size);
    if (count != model.size || hex_of(sum, sum_size) != model.sha256) {
        kavro_os::remove_quietly(part);
        return tl::make_unexpected(DownloadError{Mismatch{}});
    }
    std::error_code ec;
    std::filesystem::rename(part, target, ec);
    if (ec) return tl::make_unexpected(save_error(kavro_os::os_error(ec).text));
    const auto identity = kept_identity(target);
    if (!identity) return tl::make_unexpected(save_error("the kept file changed as it took its name"));
    if (auto marked = kavro_os::atomic_write(folder / (model.file + ".ok"), marker_text(model.sha256, *identity));
        !marked)
        return tl::make_unexpected(save_error(marked.error().text));
    return target;
}

// One request's body on its way to "<file>.part" and the digest, and what stopped it.
struct PartWriting {
    const SpeechModel& model;
    const std::filesystem::path& part;
    std::uint64_t had;
    bool stop_now;
    EVP_MD_CTX* digest;
    PartFile file{};
    std::uint64_t count = 0;
    bool oversized = false, stopped = false, unwritable = false;
    int write_errno = 0;
};

// The part file opened on the first bytes: appended to a resumed part when the server answers 206, over a fresh
// one when it answers 200.
bool start_part(PartWriting& w, std::uint16_t status) {
    const bool append = status == 206 && w.had > 0;
    if (!append && w.had > 0) EVP_DigestInit_ex(w.digest, EVP_sha256(), nullptr);
    w.count = append ? w.had : 0;
    w.file.fd = open_part(w.part, append);
    if (w.file.fd < 0) {
        w.write_errno = errno;
        w.unwritable = true;
        return false;
    }
    return true;
}

// One chunk of the body written and hashed a piece at a time; false when it passes the model's size, cannot be
// written or the download is cancelled.
bool take_chunk(PartWriting& w, std::string_view chunk, const Progress& progress, const Cancel& cancel) {
    for (std::size_t at = 0; at < chunk.size(); at += CHUNK) {
        const auto piece = chunk.substr(at, CHUNK);
        if (w.count + piece.size() > w.model.size) {
            w.oversized = true;
            return false;
        }
        EVP_DigestUpdate(w.digest, piece.data(), piece.size());
        if (!w.file.write_all(piece)) {
            w.write_errno = errno;
            w.unwritable = true;
            return false;
        }
        w.count += piece.size();
        if (progress) progress(w.count);
        if (cancel && cancel->load()) {
            w.stopped = true;
            return false;
        }
    }
    return true;
}

// The body goes straight to the part file and the digest.
kavro_net::http::Sink part_sink(PartWriting& w, const Progress& progress, const Cancel& cancel) {
    return [&w, &progress, &cancel](std::uint16_t status, std::string_view chunk) {
        if (w.stop_now) {
            w.stopped = true;
            return false;
        }
        if (status != 200 && !(status == 206 && w.had > 0)) return false;
        if (w.file.fd < 0 && !start_part(w, status)) return false;
        return take_chunk(w, chunk, progress, cancel);
    };
}

// The request's outcome: the part file synced and closed when the whole answer came, or why not.
tl::expected<void, DownloadError> closed_part(PartWriting& w,
                                              const kavro_net::http::HttpResult<kavro_net::http::HttpReply>& reply,
                                              const Cancel& cancel) {
    const auto failed = [] { return tl::make_unexpected(DownloadError{Failed{}}); };
    if (!reply && cancel && cancel->load()) w.stopped = true;
    const bool resumed = reply && reply->status == 206 && w.had > 0;
    if (w.stopped || (w.stop_now && reply && (reply->status == 200 || resumed))) {
        kavro_os::remove_quietly(w.part);
        return tl::make_unexpected(DownloadError{Stopped{}});
    }
    if (w.unwritable) return tl::make_unexpected(save_error(w.write_errno));
    if (w.oversized) {
        kavro_os::remove_quietly(w.part);
        return failed();
    }
    // A connection cut in the middle keeps what arrived for the next attempt to go on from.
    if (!reply) return failed();
    if (reply->status != 200 && !resumed) return failed();
    if (w.file.fd < 0) {
        // An empty body: nothing reached the sink.
        w.file.fd = open_part(w.part, resumed);
        if (w.file.fd < 0) return tl::make_unexpected(save_error(errno));
        w.count = resumed ? w.had : 0;
    }
    if (::fsync(w.file.fd) != 0) return tl::make_unexpected(save_error(errno));
    ::close(w.file.fd);
    w.file.fd = -1;
    return {};
}

}  // namespace

std::string names_of(std::span<const SpeechModel> files) {
    std::string names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) names += i + 1 == files.size() ? " and " : ", ";
        names += "\u201c" + files[i].file + "\u201d";
    }
    return names;
}

std::string place_by_hand(const std::filesystem::path& root, std::span<const SpeechModel> files) {
    const std::string names = names_of(files);
    std::uint64_t bytes = 0;
    for (const auto& f : files) bytes += f.size;
    const std::string folder =
        files.empty() ? (root / "models").string() : (root / "models" / files[0].folder).string();
    const std::string label = files.empty() ? std::string("model") : files[0].label;
    return "This build carries no checksum to download the " + label + " model with, so put " + names + " (" +
           std::to_string(bytes) + " bytes" + (files.size() > 1 ? " in all" : "") + ") into " + folder +
           " yourself; each is checked before it is used.";
}

const SpeechModel MODNET =
    described("Person cut-out (better)", "modnet.onnx", "modnet", 25'888'640,
              hub_url("Xenova/modnet", "fa2fa546052fba4c08921230a26cc69a333fca12", "onnx/model.onnx"),
              "07c308cf0fc7e6e8b2065a12ed7fc07e1de8febb7dc7839d7b7f15dd66584df9");
const SpeechModel HTDEMUCS = described(
    "Voice isolation", "htdemucs_fp16weights.onnx", "htdemucs", 165'612'636,
    hub_url("StemSplitio/htdemucs-onnx", "d54ed9eb60e258ea82131c6ee14578628816456a", "htdemucs_fp16weights.onnx"),
    "d05c269d0178d2a72ad484b10b11dd370193fc923201c3b27a99f848745db70a");
const SpeechModel WHISPER_BASE = described("Fast", "ggml-base-q5_1.bin", "whisper", 59'707'625,
                                           hub_url("ggerganov/whisper.cpp", "main", "ggml-base-q5_1.bin"),
                                           "422f1ae452ade6f30a004d7e5c6a43195e4433bc370bf23fac9cc591f01a8898");
const SpeechModel WHISPER_SMALL = described("Better", "ggml-small-q5_1.bin", "whisper", 190'085'487,
                                            hub_url("ggerganov/whisper.cpp", "main", "ggml-small-q5_1.bin"),
                                            "ae85e4a935d7a567bd102fe55afc16bb595bdb618e11b2fc7591bc08120411bb");
const SpeechModel SIGLIP_TOKENIZER = described("Picture check", "tokenizer.json", "siglip2-base-patch16-224",
                                               34'363'039, hub_url(SIGLIP_REPO, SIGLIP_REVISION, "tokenizer.json"),
                                               "cb9140fae3ac5122c972d37adf83e1248471a38147ad76f8215c8872c6fd8322");
const SpeechModel SIGLIP_TEXT_MODEL =
    described("Picture check", "text_model_quantized.onnx", "siglip2-base-patch16-224", 283'438'275,
              hub_url(SIGLIP_REPO, SIGLIP_REVISION, "onnx/text_model_quantized.onnx"),
              "3a0603d3a00c05a80a6ded4743c16aaac7b1e62cdcc7e362e7ce418659b96400");
const SpeechModel SIGLIP_VISION_MODEL =
    described("Picture check", "vision_model_fp16.onnx", "siglip2-base-patch16-224", 186'039'516,
              hub_url(SIGLIP_REPO, SIGLIP_REVISION, "onnx/vision_model_fp16.onnx"),
              "a1959f7bd3993a607e48839f6d01e25b876fe76afda301b028b78eef68aabd95");
const SpeechModel WAV2VEC2 =
    described("Word timing", "model_fp16.onnx", "wav2vec2-base-960h-fp16", 189'192'204,
              hub_url("Xenova/wav2vec2-base-960h", "a19f851b3d42865797e410752b4c570c871e4825", "onnx/model_fp16.onnx"),
              "378348ee38b739cc77e77e3fb8502f0f40ed53da0dbf7401b24c25c8fafe03de");
const SpeechModel ESRGAN =
    described("Upscaler", "real_esrgan_general_x4v3.onnx", "esrgan", 4'872'481,
              hub_url("qualcomm/Real-ESRGAN-General-x4v3", "fe119b62b7cb27c3fa5fd3d992122f8e5a3a52c4",
                      "Real-ESRGAN-General-x4v3.onnx"),
              "bea98dff749104082449888501454b85a05ace135c89249599caec7ef2dace23");
const std::array<SpeechModel, 2> WHISPER_MODELS = {WHISPER_BASE, WHISPER_SMALL};
const std::array<SpeechModel, 3> SIGLIP_FILES = {SIGLIP_TOKENIZER, SIGLIP_TEXT_MODEL, SIGLIP_VISION_MODEL};

const Hub& default_hub() {
    static const Hub hub{KAVRO_MODEL_HUB, KAVRO_MODEL_HUB_SHORT};
    return hub;
}

std::string DownloadError::words() const {
    struct Say {
        std::string operator()(const Stopped&) const { return "Stopped."; }
        std::string operator()(const Failed&) const {
            return "The model couldn't be downloaded. Check the internet connection and try again.";
        }
        std::string operator()(const Mismatch&) const {
            return "The model's download didn't match the checksum built into Kavro, so it was not kept.";
        }
        std::string operator()(const Save& save) const { return "The model couldn't be saved: " + save.error; }
        std::string operator()(const NotPlaced& n) const { return n.sentence; }
        std::string operator()(const Unfit& u) const {
            return "\u201c" + u.file + "\u201d isn't the model file this build expects (" + u.reason +
                   "), so it was not used.";
        }
    };
    return std::visit(Say{}, why);
}

std::string DownloadError::reason() const {
    struct Say {
        std::string operator()(const Stopped&) const { return "it was stopped."; }
        std::string operator()(const Failed&) const { return "check the internet connection and try again."; }
        std::string operator()(const Mismatch&) const {
            return "the download didn't match the checksum built into Kavro, so it was not kept.";
        }
        std::string operator()(const Save& save) const { return "it couldn't be saved (" + save.error + ")."; }
        std::string operator()(const NotPlaced& n) const {
            std::string text = n.sentence;
            if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
            return text;
        }
        // It opens with the file's name, so it reads on as it is.
        std::string operator()(const Unfit& u) const { return DownloadError{u}.words(); }
    };
    return std::visit(Say{}, why);
}

bool model_host(std::string_view url, const Hub& hub) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed || parsed->scheme() != "https" || !parsed->has_authority()) return false;
    std::string host = parsed->host();
    for (char& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (host.empty()) return false;
    auto within = [&](const std::string& domain) {
        if (domain.empty()) return false;
        return host == domain ||
               (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
    };
    return within(hub.long_domain) || within(hub.short_domain);
}

std::optional<std::filesystem::path> model_path(const std::filesystem::path& root, const SpeechModel& model) {
    const auto folder = root / "models" / model.folder;
    const auto file = folder / model.file;
    if (model.sha256.empty()) {
        const auto placed = kavro_os::read_all(folder / (model.file + ".placed"), 4096);
        const auto identity = placed_identity(file, model.size);
        if (!placed || !identity || trimmed(*placed) != *identity) return std::nullopt;
        return file;
    }
    // The marker vouches only for the very file it was written for: the digest and then that file's identity.
    auto marker = kavro_os::read_all(folder / (model.file + ".ok"), 4096);
    if (!marker) return std::nullopt;
    const std::string text = trimmed(*marker);
    const auto space = text.find(' ');
    if (space == std::string::npos || std::string_view(text).substr(0, space) != model.sha256) return std::nullopt;
    const auto identity = kept_identity(file);
    if (!identity || trimmed(std::string_view(text).substr(space + 1)) != *identity) return std::nullopt;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != model.size) return std::nullopt;
    return file;
}

tl::expected<void, Error> remove(const std::filesystem::path& root, const SpeechModel& model) {
    const auto folder = root / "models" / model.folder;
    // The marker first: a file whose marker is gone is no longer taken as kept, whatever stays.
    for (const std::string& name : {model.file + ".ok", model.file + ".placed", model.file, model.file + ".part"}) {
        std::error_code ec;
        std::filesystem::remove(folder / name, ec);
        if (ec) {
            return tl::make_unexpected(
                Error{ErrorCode::Disk, fmt::format("{} could not be removed: {}.", model.label, ec.message())});
        }
    }
    return {};
}

tl::expected<std::filesystem::path, DownloadError> download(const std::filesystem::path& root, const SpeechModel& model,
                                                            const Progress& progress, const Cancel& cancel,
                                                            const DownloadOptions& options) {
    namespace http = kavro_net::http;
    if (auto kept = model_path(root, model)) return *kept;
    const auto failed = [] { return tl::make_unexpected(DownloadError{Failed{}}); };
    // A build that carries no digest for this file cannot check a download, so it never fetches it.
    if (model.sha256.empty()) return take_placed(root, model, options);
    if (model.url.empty()) return failed();

    const auto folder = root / "models" / model.folder;
    if (auto made = kavro_os::make_folders(folder); !made) return tl::make_unexpected(save_error(made.error().text));
    const auto part = folder / (model.file + ".part");
    // A file of the model's size already at its name is the model when it hashes to the digest.
    const auto adopted = adopt(folder, model);
    if (!adopted) return tl::make_unexpected(adopted.error());
    if (adopted->kept) return *adopted->kept;

    const std::shared_ptr<http::Http> transport = transport_of(options);
    const bool stop_now = cancel && cancel->load();
    Digest digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) return failed();
    const std::uint64_t had = stop_now ? 0 : resume_from(part, model.size, digest.get());
    if (had == 0) EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);

    PartWriting writing{model, part, had, stop_now, digest.get()};
    // Stop takes effect while the connection waits for bytes, not only between chunks.
    const kavro_net::http::FlagStop watch(cancel);
    const auto answered = request(*transport, rebased(model.url, options.base), options.hub, had,
                                  part_sink(writing, progress, cancel), model.size + 1, watch.token());
    if (!answered) return failed();
    if (auto closed = closed_part(writing, *answered, cancel); !closed) return tl::make_unexpected(closed.error());
    return keep(folder, model, digest.get(), writing.count);
}

tl::expected<Found, DownloadError> check_kept(const std::filesystem::path& root, const SpeechModel& model) {
    if (auto kept = model_path(root, model)) return Found{std::move(*kept), std::nullopt};
    if (model.sha256.empty()) return Found{};
    return adopt(root / "models" / model.folder, model);
}

DownloadOptions app_options() {
    http::HttpOptions settings = http::app_options(std::chrono::seconds(30));
    settings.download_timeout = std::chrono::seconds(1800);
    DownloadOptions options;
    options.http = std::make_shared<http::HttpClient>(settings);
    // A stand-in hub on this computer: the files' paths on its host, and downloads allowed there only.
    if (const char* base = std::getenv("KAVRO_MODEL_BASE"); base != nullptr && *base != '\0') {
        options.base = base;
        auto parsed = boost::urls::parse_absolute_uri(options.base);
        options.hub = Hub{parsed ? std::string(parsed->host()) : std::string(), {}};
    }
    return options;
}

}  // namespace kavro_net::models
