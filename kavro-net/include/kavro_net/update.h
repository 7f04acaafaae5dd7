// The application's update feed, apart from the operating system: web addresses and versions, the signed manifest
// and its checks, and the digest check of a download. Every function here is pure or takes the transport or a file as
// an argument; none keeps state between calls, and all may run on any thread.
#pragma once

#include "kavro_net/error.h"
#include "kavro_net/http.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace boost::json {
class value;
}

namespace kavro_net::update {

// ---- Web addresses ----

/// An http or https address after normalisation.
struct Url {
    /// "http" or "https".
    std::string scheme{};
    /// Lower case; an IPv6 literal keeps its brackets ("[::1]").
    std::string host{};
    /// Begins with "/".
    std::string path{};
    /// Query and fragment: "" or beginning with "?" or "#".
    std::string rest{};
    /// Decimal text; absent for the scheme's default port.
    std::optional<std::string> port{};
    bool operator==(const Url&) const = default;

    /// Absent when the text is not an http or https address with a clean host and port.
    [[nodiscard]] static std::optional<Url> parse(std::string_view text);
    /// origin + path + rest.
    [[nodiscard]] static std::string text(const Url& url);
    /// "{scheme}://{host}" and ":{port}" when there is one.
    [[nodiscard]] static std::string origin(const Url& url);
};

/// Percent-encodes controls, non-ASCII and the place's reserved set (`query`: the query's set, else the path's).
/// "%" is never encoded, so the encoding is idempotent on its own output.
[[nodiscard]] std::string encode(std::string_view text, bool query);
/// Encodes a query-and-fragment ("?a b#c" → "?a%20b#c").
[[nodiscard]] std::string encode_rest(std::string_view rest);
/// Splits at the first "?" or "#": (path, rest).
[[nodiscard]] std::pair<std::string, std::string> split_rest(std::string_view text);
/// Removes "." and ".." segments (also their percent-encoded forms) from a path beginning with "/".
[[nodiscard]] std::string remove_dots(std::string_view path);
/// Resolves a link against a base address: an absolute normalised address; a link of another scheme comes back
/// unchanged (and then fails `is_update_url`); absent when nothing readable results.
[[nodiscard]] std::optional<std::string> resolve(std::string_view link, std::string_view base);
/// Whether a download may come from this address: any https one, http only to this computer or a private network.
[[nodiscard]] bool is_update_url(std::string_view text);
/// host, ":port" and path without trailing "/", for display; absent for an empty or unreadable address.
[[nodiscard]] std::optional<std::string> source_of(std::string_view text);

// ---- Versions ----

/// One pre-release identifier: a number or a text.
using Part = std::variant<double, std::string>;

/// A version "major.minor.patch[-pre][+build]"; the build part is dropped.
struct Parsed {
    double major = 0;
    double minor = 0;
    double patch = 0;
    std::optional<std::vector<Part>> pre{};
    bool operator==(const Parsed&) const = default;
};

enum class Order { Less, Equal, Greater };

/// Absent for anything but a dotted triple with an optional pre-release and build ("v1.2.0-beta.2+abc").
[[nodiscard]] std::optional<Parsed> parse(std::string_view text);
/// Orders like semantic versions; a text that does not parse compares equal to everything.
[[nodiscard]] Order compare_versions(std::string_view a, std::string_view b);
/// True only when both parse and `a` is above `b`.
[[nodiscard]] bool is_newer(std::string_view a, std::string_view b);

// ---- The server's rules ----

struct UpdateRules {
    /// At most 300 characters; "" when the server gave none.
    std::string note{};
    /// Versions below it must update before the app can be used.
    std::optional<std::string> min_version{};
    /// The server asks clients not to check now.
    bool paused = false;
    bool operator==(const UpdateRules&) const = default;
};

/// Absent for a body that is not JSON; fields of the wrong type keep their defaults.
[[nodiscard]] std::optional<UpdateRules> parse_rules(std::string_view body);
/// GET {api_base}/v1/app/updates?app=… (with "&channel=beta" when `beta`); absent on any failure.
[[nodiscard]] std::optional<UpdateRules> fetch_rules(http::Http& http, std::string_view api_base, std::string_view app,
                                                     bool beta, std::stop_token stop = {});

// ---- The signed manifest ----

/// The failure of one feed fetch.
struct FetchError {
    enum class Kind { Offline, Status, Signature };
    Kind kind = Kind::Offline;
    /// The server's status for `Status` (0 for a body that is not text).
    std::uint16_t status = 0;
    bool operator==(const FetchError&) const = default;
    /// "Offline", "Status(404)" or "Signature".
    [[nodiscard]] std::string debug_text() const;
};

/// Fetches one address's body, or says why not.
using Fetch = std::function<tl::expected<std::string, FetchError>(const std::string& url)>;

/// A fetch over the transport: GET with `cache-control: no-cache`; a 2xx body is the result, another status is
/// `Status(code)`, no answer is `Offline`.
[[nodiscard]] Fetch http_fetch(http::Http& http, std::stop_token stop = {});

/// The most bytes a manifest may hold; a larger one is refused before it is parsed or its signature fetched.
inline constexpr std::size_t MANIFEST_LIMIT = std::size_t{1} << 20;

/// "{name}.{hex}.sig", hex being the lower-case SHA-256 of the body.
[[nodiscard]] std::string sig_name(std::string_view name, std::string_view body);
/// Whether `sig_text` (base64 of 64 bytes, whitespace around it ignored) is the Ed25519 signature of the body by
/// `key` (base64 of the 44-byte SubjectPublicKeyInfo of an Ed25519 key).
[[nodiscard]] bool verify_manifest(std::string_view body, std::string_view sig_text, std::string_view key);
/// The public key release manifests are signed with, in the form `verify_manifest` takes: the build setting
/// `KAVRO_UPDATE_KEY`. Empty in a build made without one, so no manifest verifies.
[[nodiscard]] std::string_view release_key();
/// Fetches "{base}/{name}?t={t}" and its signature file, and gives the manifest's bytes once the signature holds.
[[nodiscard]] tl::expected<std::string, FetchError> fetch_signed(std::string_view base, std::string_view name,
                                                                 const Fetch& fetch, std::string_view key,
                                                                 std::uint64_t t);

/// One download of the manifest.
struct MacFile {
    /// "arm64" or "x64".
    std::string arch{};
    /// Resolved, absolute, and passed `is_update_url`.
    std::string url{};
    /// Base64 text of the SHA-512 digest.
    std::string sha512{};
    /// Bytes; finite and above zero.
    double size = 0;
    bool operator==(const MacFile&) const = default;
};

/// The SHA-512 digest of a stream of bytes, fed as they arrive (a download while it is written).
class Sha512Stream {
  public:
    Sha512Stream();
    ~Sha512Stream();
    Sha512Stream(const Sha512Stream&) = delete;
    Sha512Stream& operator=(const Sha512Stream&) = delete;
    void add(std::span<const std::uint8_t> bytes);
    /// The digest as base64 text (the manifest's form) and the bytes fed; the stream starts afresh.
    [[nodiscard]] std::pair<std::string, std::uint64_t> finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The SHA-512 (base64) and byte count of the regular file at `path`, read in blocks; the sentence why not for a
/// file that is missing, unreadable or not a regular file.
[[nodiscard]] tl::expected<std::pair<std::string, std::uint64_t>, Error> digest_file(const std::filesystem::path& path);

/// Whether the file at `path` is the download `file` names: its byte count equals `size` exactly and its SHA-512
/// equals `sha512` byte for byte. The checksum sentence otherwise ("The download wasn’t the right file …"), or the
/// sentence why the file could not be read.
[[nodiscard]] tl::expected<void, Error> check_download(const std::filesystem::path& path, const MacFile& file);

struct MacManifest {
    /// As written in the file.
    std::string version{};
    /// Never empty.
    std::vector<MacFile> files{};
    std::optional<std::string> release_date{};
    /// Trimmed and cut to 20,000 UTF-16 code units.
    std::optional<std::string> notes{};
    bool operator==(const MacManifest&) const = default;
};

/// Three download addresses read from the manifest.
struct Links {
    std::optional<std::string> arm64{};
    std::optional<std::string> x64{};
    std::optional<std::string> windows{};
    bool operator==(const Links&) const = default;
};

/// Reads a parsed manifest; links resolve against the folder `base`. The error is the first failed check's
/// sentence ("The update file lists no download.").
[[nodiscard]] tl::expected<MacManifest, Error> parse_mac_manifest(const boost::json::value& document,
                                                                  std::string_view base);
/// Reads manifest bytes: the same, and "The update file is not readable." for bytes that are not JSON or are over
/// `MANIFEST_LIMIT`.
[[nodiscard]] tl::expected<MacManifest, Error> read_mac_manifest(std::string_view bytes, std::string_view base);
/// The manifest's download links: the first file of each architecture and the document's `links.windows`.
[[nodiscard]] Links manifest_links(const MacManifest& manifest, const boost::json::value& document,
                                   std::string_view base);

}  // namespace kavro_net::update
