/*
 * Runs the update client against a loopback server: a manifest signed with a key made in the test
 * is served beside its signature file, fetched, verified and then read into fields. Feed ties
 * server and HTTP client together, while SigningKey supplies both the signature and the public key
 * text that the fetch needs. Fetching and reading are separate steps, so a correctly signed
 * manifest can still be refused for its content. Other tests parse manifests and rules directly
 * from text, and the rules document is fetched without a key.
 */
#include "kavro_net/update.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/system_words.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <boost/json.hpp>

#include <memory>
#include <string>

namespace {

namespace update = kavro_net::update;
using kavro_net::http::HttpClient;
using kavro_net::http::HttpOptions;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using namespace std::chrono_literals;

// The buffer holds four characters for each started group of three bytes: 64 bytes give (64 + 2) /
// 3 * 4 = 88. EVP_EncodeBlock also writes a closing zero, which lands on the string's own
// terminator.
std::string base64(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return out;
}

// An Ed25519 key made for one test: signs texts and gives its public key in the feed's text form.
class SigningKey {
  public:
    // Each instance generates a fresh key pair, so two instances in one test stand for two
    // unrelated signers.
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    [[nodiscard]] std::string public_text() const {
        std::string raw(32, '\0');
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        // The length is passed because the last byte is zero, and a constructor taking a plain C
        // string would stop before it. With the 32 key bytes this makes 44 bytes, or 60 base64
        // characters.
        static const std::string header("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12);
        return base64(header + raw);
    }
    // Signs in one call over the whole text. Ed25519 takes no separate digest, hence the null
    // digest argument to EVP_DigestSignInit, and OpenSSL offers no update and final steps for it.
    // The result is 64 bytes, returned as 88 characters.
    [[nodiscard]] std::string sign(std::string_view text) const {
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size());
        return base64(signature);
    }

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// It has the form of a base64 SHA-512, 88 characters with two of padding, which is enough for
// manifest parsing: no file is hashed in these tests.
const std::string SHA = std::string(86, 'A') + "==";

// Builds the JSON by joining strings without escaping, so version and url must not contain quotes
// or backslashes. The spaces around the notes are there to be trimmed, and the default url is
// relative so that it has to be resolved against the feed.
std::string manifest(std::string_view version, std::string_view url = "files/Kavro-arm64.zip") {
    return "{\"version\":\"" + std::string(version) + "\",\"files\":[{\"arch\":\"arm64\",\"url\":\"" +
           std::string(url) + "\",\"sha512\":\"" + SHA +
           "\",\"size\":1234}],\"notes\":\"  Faster export. \",\"releaseDate\":\"2026-12-01\"}";
}

// A loopback feed at /feed serving one manifest and whatever signature file the test gives.
struct Feed {
    explicit Feed(Scheme scheme = Scheme::Https) : server(scheme) {}
    // The server must stay declared before the client: members are initialised in declaration
    // order, and the client's options read the server's CA file.
    TestServer server;
    HttpClient client{HttpOptions{.timeout = 20s, .ca_file = server.ca_file()}};

    // The signature's file name is derived from the manifest text by sig_name, so another body
    // gets its signature from another path. Without a signature no route is added and that request
    // fails. The handlers capture copies because they run after this call has returned.
    void serve(const std::string& body, std::optional<std::string> signature) {
        server.route("GET", "/feed/latest-mac.json",
                     [body](const Asked&) { return Answer{.content_type = "application/json", .body = body}; });
        if (signature) {
            server.route("GET", "/feed/" + update::sig_name("latest-mac.json", body), [signature](const Asked&) {
                return Answer{.content_type = "text/plain", .body = *signature};
            });
        }
    }
    [[nodiscard]] std::string base() const { return server.url("/feed/"); }
    // The last argument is a fixed time, which lets a test predict the query string of the
    // manifest request.
    [[nodiscard]] tl::expected<std::string, update::FetchError> fetch(const std::string& key) {
        return update::fetch_signed(base(), "latest-mac.json", update::http_fetch(client), key, 1766900000123);
    }
};

TEST(UpdateFeed, GoodSignatureGivesTheManifest) {
    const SigningKey key;
    Feed feed;
    const auto body = manifest("1.3.0");
    // Blank space and line ends around the signature text must not make it fail.
    feed.serve(body, "\n " + key.sign(body) + " \n");
    const auto fetched = feed.fetch(key.public_text());
    ASSERT_TRUE(fetched) << fetched.error().debug_text();
    EXPECT_EQ(*fetched, body);
    const auto asked = feed.server.last("/feed/latest-mac.json");
    ASSERT_TRUE(asked);
    // The time goes out as a query parameter, and together with the no-cache header below it keeps
    // an intermediate cache from answering with an old manifest.
    EXPECT_EQ(asked->query, "t=1766900000123");
    EXPECT_EQ(asked->header("cache-control"), "no-cache");

    // The base has no closing slash here, while the fetch above used one. Both must mean the same
    // folder, or the relative link would resolve to /files instead of /feed/files.
    const auto read = update::read_mac_manifest(*fetched, feed.server.url("/feed"));
    ASSERT_TRUE(read) << read.error().sentence;
    EXPECT_EQ(read->version, "1.3.0");
    ASSERT_EQ(read->files.size(), 1u);
    EXPECT_EQ(read->files[0], (update::MacFile{"arm64", feed.server.url("/feed/files/Kavro-arm64.zip"), SHA, 1234}));
    EXPECT_EQ(read->notes, "Faster export.");
    EXPECT_EQ(read->release_date, "2026-12-01");
    EXPECT_TRUE(update::is_newer(read->version, "1.2.0"));
}

TEST(UpdateFeed, SignaturesThatDoNotHoldAreRefused) {
    const SigningKey key;
    const SigningKey stranger;
    const auto body = manifest("1.3.0");
    const auto good = key.sign(body);
    // One input is spoiled per case, and each must end in the same "Signature" error, including
    // the absent signature file, whose failed request is not reported as a status. The changed
    // byte swaps A for B, or anything else for A, so it differs whatever the signature holds. The
    // key cut to 56 characters is still whole base64 groups, giving 42 bytes instead of 44, so
    // only its length is wrong.
    const struct {
        const char* name;
        std::optional<std::string> signature;
        std::string key;
    } cases[] = {
        {"signed by another key", stranger.sign(body), key.public_text()},
        {"signature over another manifest", key.sign(manifest("1.3.1")), key.public_text()},
        {"signature of 63 bytes", base64(std::string(63, 'x')), key.public_text()},
        {"signature of 65 bytes", base64(std::string(65, 'x')), key.public_text()},
        {"signature with one byte changed", good.substr(0, 10) + (good[10] == 'A' ? 'B' : 'A') + good.substr(11),
         key.public_text()},
        {"signature not base64", "!!" + good.substr(2), key.public_text()},
        {"empty signature file", "", key.public_text()},
        {"no signature file", std::nullopt, key.public_text()},
        {"key without its header", good, base64(std::string(44, '\0'))},
        {"key of the wrong length", good, key.public_text().substr(0, 56)},
        {"no key", good, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed feed;
        feed.serve(body, c.signature);
        const auto fetched = feed.fetch(c.key);
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error().debug_text(), "Signature");
        // The same inputs go straight to the verifier, which shows that the refusal doesn't depend
        // on the transport. An absent signature is passed as empty text.
        EXPECT_FALSE(update::verify_manifest(body, c.signature.value_or(""), c.key));
    }
}

TEST(UpdateFeed, OnlyTheBuildsOwnKeyVerifiesWithIt) {
    // Whether this build holds a release key or none, a manifest signed by a key made here never passes with it.
    const SigningKey key;
    const auto body = manifest("1.3.0");
    EXPECT_FALSE(update::verify_manifest(body, key.sign(body), update::release_key()));
    // The counterpart with the matching key shows that the refusal above comes from the key and
    // not from a malformed manifest or signature.
    EXPECT_TRUE(update::verify_manifest(body, key.sign(body), key.public_text()));
}

TEST(UpdateFeed, FeedFailuresKeepTheirKind) {
    const SigningKey key;
    Feed feed;
    // Nothing is served yet, so the manifest request itself gets a 404. Unlike a missing signature
    // file, this keeps its status in the error.
    EXPECT_EQ(feed.fetch(key.public_text()).error().debug_text(), "Status(404)");
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
    // before any HTTP answer and the error carries no status.
    const auto offline = update::fetch_signed("https://127.0.0.1:1/feed", "latest-mac.json",
                                              update::http_fetch(feed.client), key.public_text(), 1);
    EXPECT_EQ(offline.error().debug_text(), "Offline");
}

TEST(UpdateFeed, HugeManifestIsRefusedBeforeItsSignatureIsFetched) {
    const SigningKey key;
    // Plain HTTP: the refusal is the same, without encrypting 64 MB on the way.
    Feed feed(Scheme::Http);
    // This is 100 MiB of spaces. A signature route exists as well, so zero hits on it prove that
    // the fetch gave up after the manifest and didn't merely fail to find a signature.
    const std::string huge(100u << 20, ' ');
    feed.serve(huge, std::string("not looked at"));
    const auto fetched = feed.fetch(key.public_text());
    ASSERT_FALSE(fetched);
    EXPECT_EQ(feed.server.hits("/feed/" + update::sig_name("latest-mac.json", huge)), 0u);
    EXPECT_EQ(update::read_mac_manifest(huge, feed.base()).error(),
              (kavro_net::Error{kavro_net::ErrorCode::Invalid, "The update file is not readable."}));
    // Over the manifest bound but within what the transport holds: refused as an unreadable answer.
    const std::string large(update::MANIFEST_LIMIT + 1, ' ');
    Feed second;
    second.serve(large, key.sign(large));
    // The status is 200 because the transfer itself succeeded; one byte over the limit is enough
    // for the body to be turned down, even though its signature is genuine.
    EXPECT_EQ(second.fetch(key.public_text()).error().debug_text(), "Status(200)");
}

TEST(UpdateFeed, SignedManifestsThatFailTheirChecksAreRefusedWithTheirSentence) {
    // Each row is one manifest and the sentence a user would see. The checks stop at the first
    // problem: in "universal first" the entry has no digest, size or link either, yet the unknown
    // machine is what gets reported, and the valid x64 entry after it doesn't rescue the manifest.
    const struct {
        const char* name;
        std::string body;
        const char* sentence;
    } cases[] = {
        {"not JSON", "{\"version\": \"1.3.0\",", "The update file is not readable."},
        {"a JSON text", "\"1.3.0\"", "The update file is not readable."},
        {"an array", "[1]", "The update file has no readable version."},
        {"bad version", manifest("1.2.3.4.5.6"), "The update file has no readable version."},
        {"negative version", manifest("01.-1"), "The update file has no readable version."},
        {"no files", "{\"version\":\"1.3.0\",\"files\":[]}", "The update file lists no download."},
        {"universal first",
         "{\"version\":\"1.3.0\",\"files\":[{\"arch\":\"universal\"},{\"arch\":\"x64\",\"url\":\"a.zip\",\"sha512\":"
         "\"" +
             SHA + "\",\"size\":1}]}",
         kavro_os::words::UPDATE_UNKNOWN_MACHINE.data()},
        {"short sha512", "{\"version\":\"1.3.0\",\"files\":[{\"arch\":\"x64\",\"sha512\":\"abc\",\"size\":1}]}",
         "The update file has no sha512 for a download."},
        {"sha512 with a space",
         "{\"version\":\"1.3.0\",\"files\":[{\"arch\":\"x64\",\"sha512\":\"" + SHA.substr(0, 50) + " x\",\"size\":1}]}",
         "The update file has no sha512 for a download."},
        {"size 0", "{\"version\":\"1.3.0\",\"files\":[{\"arch\":\"x64\",\"sha512\":\"" + SHA + "\",\"size\":0}]}",
         "The update file has no size for a download."},
        {"size -1", "{\"version\":\"1.3.0\",\"files\":[{\"arch\":\"x64\",\"sha512\":\"" + SHA + "\",\"size\":-1}]}",
         "The update file has no size for a download."},
        {"size as text",
         "{\"version\":\"1.3.0\",\"files\":[{\"arch\":\"x64\",\"sha512\":\"" + SHA + "\",\"size\":\"9\"}]}",
         "The update file has no size for a download."},
        {"broken link", manifest("1.3.0", "http://bad host/x.zip"), "The update file has a broken download link."},
        {"outside the update host", manifest("1.3.0", "http://example.com/Kavro.zip"),
         "The update file has a download link that is not a safe web link."},
        {"another scheme", manifest("1.3.0", "file:///etc/passwd"),
         "The update file has a download link that is not a safe web link."},
    };
    const SigningKey key;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed feed;
        feed.serve(c.body, key.sign(c.body));
        const auto fetched = feed.fetch(key.public_text());
        // Every body is signed with the right key, so the fetch has to succeed. The refusal below
        // then comes from reading the manifest alone.
        ASSERT_TRUE(fetched);
        const auto read = update::read_mac_manifest(*fetched, feed.base());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().sentence, c.sentence);
    }
}

TEST(UpdateFeed, OlderOrSameVersionIsNotAnUpdate) {
    const SigningKey key;
    // Against 1.2.0 these are an older patch, the same version, a pre-release that ranks below its
    // release, and a build suffix that doesn't count. Reading still succeeds for all four; only
    // the comparison says there is nothing to install.
    for (const char* version : {"1.1.9", "1.2.0", "1.2.0-rc.1", "1.2.0+build.7"}) {
        SCOPED_TRACE(version);
        Feed feed;
        const auto body = manifest(version);
        feed.serve(body, key.sign(body));
        const auto read = update::read_mac_manifest(feed.fetch(key.public_text()).value(), feed.base());
        ASSERT_TRUE(read);
        EXPECT_FALSE(update::is_newer(read->version, "1.2.0"));
    }
}

TEST(UpdateManifest, LinksNotesAndMissingUrls) {
    // The notes are 19,999 letters plus one character that takes two UTF-16 units, 20,001 in all.
    // Keeping half of it would reach exactly 20,000 but leave a broken character. The first size,
    // 5.5, also shows that parsing accepts a fraction.
    const auto text = "{\"version\":\"2.0.0\",\"files\":[{\"arch\":\"x64\",\"sha512\":\"" + SHA +
                      "\",\"size\":5.5},{\"arch\":\"arm64\",\"url\":7,\"sha512\":\"" + SHA +
                      "\",\"size\":1},{\"arch\":\"x64\",\"url\":\"second.zip\",\"sha512\":\"" + SHA +
                      "\",\"size\":1}],\"links\":{\"windows\":\"win/\"},\"notes\":\"" + std::string(19'999, 'n') +
                      "\xf0\x9f\x8e\xac\"}";
    const auto document = boost::json::parse(text);
    const auto read = update::parse_mac_manifest(document, "https://h.example/feed");
    ASSERT_TRUE(read) << read.error().sentence;
    // A file without a url resolves the text "null" against the folder; a number is taken as its JSON text.
    EXPECT_EQ(read->files[0].url, "https://h.example/feed/null");
    EXPECT_EQ(read->files[1].url, "https://h.example/feed/7");
    // The last character would pass 20,000 UTF-16 units, so it is cut whole.
    EXPECT_EQ(read->notes, std::string(19'999, 'n'));
    // Two entries are for x64 and the first one wins, so the link ends in "null" and second.zip is
    // not used. The relative windows link is resolved against the feed as well.
    const auto links = update::manifest_links(*read, document, "https://h.example/feed/");
    EXPECT_EQ(links, (update::Links{"https://h.example/feed/7", "https://h.example/feed/null",
                                    "https://h.example/feed/win/"}));
    // A plain HTTP link to a public host is dropped from the result instead of failing the whole
    // call.
    const auto unsafe = boost::json::parse("{\"links\":{\"windows\":\"http://example.com/w\"}}");
    EXPECT_FALSE(update::manifest_links(*read, unsafe, "https://h.example/feed").windows);
}

TEST(UpdateRules, ReadsOnlyFieldsOfTheRightForm) {
    // Fields are judged one by one: a field of the wrong type or with an unusable version keeps
    // its default and doesn't spoil the others, and unknown fields are ignored. Valid JSON that
    // isn't an object gives default rules, while text that isn't JSON gives no rules at all.
    const struct {
        const char* body;
        std::optional<update::UpdateRules> rules;
    } cases[] = {
        {"{\"minVersion\":\"1.2.0\",\"paused\":true,\"note\":\"Hi\",\"x\":1}",
         update::UpdateRules{"Hi", "1.2.0", true}},
        {"{\"minVersion\":\"1.2\"}", update::UpdateRules{}},
        {"{\"minVersion\":\"0.0.0-rc\"}", update::UpdateRules{}},
        {"{\"minVersion\":3,\"paused\":\"yes\",\"note\":false}", update::UpdateRules{}},
        {"[]", update::UpdateRules{}},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(update::parse_rules(c.body), c.rules);
    }
    // A note of 400 characters is cut to 300, not rejected.
    EXPECT_EQ(update::parse_rules("{\"note\":\"" + std::string(400, 'x') + "\"}")->note, std::string(300, 'x'));
}

TEST(UpdateRules, FetchAsksTheMakersApi) {
    TestServer server(Scheme::Https);
    HttpClient client(HttpOptions{.timeout = 20s, .ca_file = server.ca_file()});
    server.route("GET", "/api/v1/app/updates",
                 [](const Asked&) { return Answer{.content_type = "application/json", .body = "{\"paused\":true}"}; });
    // The closing slashes of the base are removed before the path is added; otherwise the request
    // would miss the route. The last argument selects the beta channel, and when it is false the
    // channel parameter is left out.
    const auto rules = update::fetch_rules(client, server.url("/api//"), "editor", true);
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->paused);
    const auto asked = server.last("/api/v1/app/updates");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->query, "app=editor&channel=beta");
    EXPECT_EQ(asked->header("accept"), "application/json");
    EXPECT_TRUE(update::fetch_rules(client, server.url("/api"), "assistant", false));
    // The name sent in the query can differ from the one passed in: "assistant" goes out as "ai".
    EXPECT_EQ(server.last("/api/v1/app/updates")->query, "app=ai");
    // No route matches this base, so a failed request gives no rules, which a caller can tell
    // apart from default ones.
    EXPECT_FALSE(update::fetch_rules(client, server.url("/elsewhere"), "editor", false));
}

}  // namespace
