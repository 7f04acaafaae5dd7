// The on-device model files fetched from the model hub on first use and kept in the data folder's "models" folder:
// their descriptors, the one download routine every feature uses, the check that a model is kept, and the rule of
// which hosts a download may touch.
//
// A descriptor fixes the exact size and SHA-256 digest of its file; a file is kept only when both match, and a
// kept file is recognised afterwards by the marker "<file>.ok" beside it (the digest's text), never hashed again.
#pragma once

#include <tl/expected.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kavro_net/error.h"
#include "kavro_net/http.h"

namespace kavro_net::models {

/// One downloadable model file.
struct SpeechModel {
    std::string label;   ///< what the interface calls the model or its group
    std::string file;    ///< the file name kept in the model's folder
    std::string sha256;  ///< the SHA-256 of the whole file, 64 lower-case hex digits; empty: not available here
    std::string url;     ///< the https address of the file on the model hub at a fixed revision
    std::string folder;  ///< the sub-folder of the models folder that holds the file
    std::uint64_t size = 0;
    bool operator==(const SpeechModel&) const = default;
};

// The model table: each file's pinned address on the hub and its published SHA-256, which the build settings
// KAVRO_MODEL_URLS and KAVRO_MODEL_DIGESTS may replace per file.
extern const SpeechModel MODNET;
extern const SpeechModel HTDEMUCS;
extern const SpeechModel WHISPER_BASE;
extern const SpeechModel WHISPER_SMALL;
extern const SpeechModel SIGLIP_TOKENIZER;
extern const SpeechModel SIGLIP_TEXT_MODEL;
extern const SpeechModel SIGLIP_VISION_MODEL;
extern const SpeechModel WAV2VEC2;
/// The 4x upscaler's network (input "image" [1, 3, 128, 128], output "upscaled_image" [1, 3, 512, 512]).
extern const SpeechModel ESRGAN;
extern const std::array<SpeechModel, 2> WHISPER_MODELS;
extern const std::array<SpeechModel, 3> SIGLIP_FILES;

/// The size of the three picture-check files together.
inline constexpr std::uint64_t SIGLIP_BYTES = 503'840'830;

/// The domains a model download may request: each one itself or any of its subdomains, over https only.
struct Hub {
    std::string long_domain;
    std::string short_domain;
};

/// The hub of this build (build settings).
[[nodiscard]] const Hub& default_hub();

/// Whether a download may request `url`: an absolute https URL whose host is one of the hub's domains or ends
/// with a dot and one of them. Port, user and path are not looked at.
[[nodiscard]] bool model_host(std::string_view url, const Hub& hub = default_hub());

struct Stopped {
    bool operator==(const Stopped&) const = default;
};
struct Failed {
    bool operator==(const Failed&) const = default;
};
struct Mismatch {
    bool operator==(const Mismatch&) const = default;
};
struct Save {
    std::string error;  ///< the file system's sentence
    bool operator==(const Save&) const = default;
};

/// A model this build carries no digest for, whose file the owner has not placed by hand: `sentence` says where.
struct NotPlaced {
    std::string sentence;
    bool operator==(const NotPlaced&) const = default;
};
/// A file the owner placed by hand that failed its structure check (`reason`), so it is not used.
struct Unfit {
    std::string file;
    std::string reason;
    bool operator==(const Unfit&) const = default;
};

/// Why a download did not keep its file.
struct DownloadError {
    std::variant<Stopped, Failed, Mismatch, Save, NotPlaced, Unfit> why;
    /// The sentence to show: "Stopped.", the connection sentence, the checksum sentence, "The model couldn't be
    /// saved: " and the file system's sentence, where to place a file by hand, or why a placed file is not used.
    [[nodiscard]] std::string words() const;
    /// The same failure as the end of a sentence that names what was being fetched ("The picture check couldn't
    /// be downloaded: {}"): "check the internet connection and try again.", "it was stopped.", … — so that the
    /// whole reads as one sentence.
    [[nodiscard]] std::string reason() const;
    bool operator==(const DownloadError&) const = default;
};

/// Set by another thread to stop a download between two chunks.
using Cancel = std::shared_ptr<std::atomic<bool>>;

/// Called on the downloading thread with the bytes of the file received so far (a resumed download counts the
/// bytes it already had).
using Progress = std::function<void(std::uint64_t)>;

/// The kept file of `model` under `root` ("models/<folder>/<file>") when its marker holds the descriptor's digest
/// followed by the identity (device, inode, size, modification and change times) of this very file, and the file
/// has the descriptor's size; the content is not hashed again. A file replaced, given a second name, or a link in
/// its place is not kept until `download` has checked it again.
/// A model without a digest counts as kept when the owner placed its file by hand and it passed its structure
/// check: the marker "<file>.placed" then names the size, change time and inode the file had when checked, and a
/// file changed since is not kept until it is checked again.
[[nodiscard]] std::optional<std::filesystem::path> model_path(const std::filesystem::path& root,
                                                              const SpeechModel& model);

/// Removes `model`'s kept file under `root` with its marker and any part of a stopped download, so it downloads
/// again when next needed; a model not kept removes nothing. One sentence when a file stays.
[[nodiscard]] tl::expected<void, Error> remove(const std::filesystem::path& root, const SpeechModel& model);

/// The structure check of a model file placed by hand: none when the file is what its descriptor names, else why
/// not (a short phrase).
using PlacedCheck = std::function<std::optional<std::string>(const SpeechModel& model, const std::filesystem::path&)>;

struct DownloadOptions {
    /// The transport; none: a new client for the call (TLS checked, 30-minute bound on the transfer).
    std::shared_ptr<kavro_net::http::Http> http{};
    Hub hub = default_hub();
    /// For a model without a digest: the check a file placed by hand must pass before it is used. Without one
    /// such a model is never used.
    PlacedCheck placed{};
    /// An https origin ("https://host:port") that replaces the scheme and host of every address: a stand-in hub.
    std::string base{};
};

/// The options of the application's downloads: a transport that trusts KAVRO_CA_FILE's authority when it is set;
/// with KAVRO_MODEL_BASE set, the files are fetched from that origin (and from its host only) instead of the hub.
[[nodiscard]] DownloadOptions app_options();

/// The files' names as a sentence lists them: "“a”", "“a” and “b”", "“a”, “b” and “c”".
[[nodiscard]] std::string names_of(std::span<const SpeechModel> files);

/// The sentence telling the owner where the files of models without a digest go (one sentence, the files' names
/// and the folder as people read it).
[[nodiscard]] std::string place_by_hand(const std::filesystem::path& root, std::span<const SpeechModel> files);

/// What `check_kept` found of a model.
struct Found {
    std::optional<std::filesystem::path> kept;       ///< the model's file, kept
    std::optional<std::filesystem::path> set_aside;  ///< where a file at the model's name that is not the model went
};

/// `model` under `root` as `download` finds it before it fetches anything: a kept file at once; a file at its name
/// that no marker vouches for is hashed once and kept when it is the published file, anything else is set aside as
/// "<file>.not-the-model-<ms>" (never deleted). Nothing is fetched; a model without a digest is only looked up
/// (`model_path`). One sentence when the marker or the set-aside cannot be written. Blocks while it hashes.
[[nodiscard]] tl::expected<Found, DownloadError> check_kept(const std::filesystem::path& root,
                                                            const SpeechModel& model);

/// Makes sure `model` is kept under `root` and gives its path. A kept model is given at once. A model without a
/// digest is never downloaded: a regular file of its exact size placed by hand is given once `options.placed`
/// passes it (and marked); otherwise `NotPlaced` or `Unfit`. A file already at the model's name that no marker
/// vouches for (placed by hand, or changed since it was kept) is hashed once and kept when it is the published file;
/// anything else there is set aside as "<file>.not-the-model-<ms>" (never deleted) and the model is fetched.
/// The file streams into "<file>.part" through a running SHA-256; at most five redirects are followed, each within the
/// hub. A connection cut in the middle keeps the part, and the next call asks for the rest only ("Range"); the whole
/// file is checked against size and digest before it takes the file's name and gets its marker, and a file that
/// does not match is removed. Blocks; run it on a worker thread, at most one download per descriptor at a time.
[[nodiscard]] tl::expected<std::filesystem::path, DownloadError> download(const std::filesystem::path& root,
                                                                          const SpeechModel& model,
                                                                          const Progress& progress,
                                                                          const Cancel& cancel,
                                                                          const DownloadOptions& options = {});

}  // namespace kavro_net::models
