// The download check: a file is the manifest's download only with its exact size and SHA-512.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "kavro_net/update.h"
#include "kavro_os/temp_folder.h"

using kavro_net::update::check_download;
using kavro_net::update::digest_file;
using kavro_net::update::MacFile;
using kavro_net::update::Sha512Stream;

namespace download_test {

// SHA-512 of "abc" (FIPS 180-2), base64.
constexpr const char* ABC = "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==";
// Wrong size and wrong bytes share this one sentence. The escapes are U+2019, so the comparison
// fails if the code under test answers with a plain ASCII apostrophe.
constexpr const char* CHECKSUM = "The download wasn\u2019t the right file (its checksum didn\u2019t match).";

}  // namespace download_test

using download_test::ABC;
using download_test::CHECKSUM;

// Feeding "a" and then "bc" must give the known digest of "abc" and a count of 3, which shows that
// the split between calls doesn't matter.
TEST(UpdateDownload, TheDigestOfAStreamAndOfAFileAgree) {
    Sha512Stream s;
    const std::string a = "a";
    const std::string bc = "bc";
    s.add({reinterpret_cast<const std::uint8_t*>(a.data()), a.size()});
    s.add({reinterpret_cast<const std::uint8_t*>(bc.data()), bc.size()});
    EXPECT_EQ(s.finish(), (std::pair<std::string, std::uint64_t>{ABC, 3}));
    const auto empty = s.finish();  // starts afresh
    EXPECT_EQ(empty.second, 0u);
    // A SHA-512 digest is 64 bytes, and base64 turns these into 22 groups of four characters, 88
    // with padding. No input still gives a full digest.
    EXPECT_EQ(empty.first.size(), 88u);

    const kavro_os::folders::TempFolder dir("kavro-download");
    std::ofstream(dir / "abc") << "abc";
    const auto whole = digest_file(dir / "abc");
    ASSERT_TRUE(whole) << whole.error().sentence;
    EXPECT_EQ(whole->first, ABC);
    // A file larger than one read block.
    std::string big(3u << 20, 'x');
    // One odd byte among the 3 MiB of equal ones makes position count: blocks read in the wrong
    // order would otherwise hash the same.
    big[12345] = 'y';
    std::ofstream(dir / "big", std::ios::binary) << big;
    Sha512Stream b;
    b.add({reinterpret_cast<const std::uint8_t*>(big.data()), big.size()});
    EXPECT_EQ(digest_file(dir / "big").value(), b.finish());
}

TEST(UpdateDownload, OnlyTheExactFileIsAccepted) {
    const kavro_os::folders::TempFolder dir("kavro-download");
    std::ofstream(dir / "abc") << "abc";
    std::ofstream(dir / "ab") << "ab";
    std::ofstream(dir / "abd") << "abd";
    std::filesystem::create_directories(dir / "folder");
    // Opening a FIFO for reading normally blocks until a writer appears, and this one has no
    // writer, so the check must find out the file type without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const MacFile want{"x64", "https://updates.example/kavro.zip", ABC, 3};
    struct Case {
        const char* name;
        std::filesystem::path path;
        MacFile file;
        std::optional<std::string> said;
    };
    MacFile other_size = want;
    other_size.size = 4;
    MacFile fractional = want;
    // The file has 3 bytes, so a size of 3.5 cut down to an integer would match. The case holds
    // only if the comparison keeps the fraction.
    fractional.size = 3.5;
    const Case cases[] = {
        {"the right file", dir / "abc", want, std::nullopt},
        {"one byte shorter", dir / "ab", want, CHECKSUM},
        {"same size, other bytes", dir / "abd", want, CHECKSUM},
        {"another size in the manifest", dir / "abc", other_size, CHECKSUM},
        {"a size that is no byte count", dir / "abc", fractional, CHECKSUM},
        {"no file", dir / "missing", want, "The downloaded update file can\u2019t be read."},
        {"a folder", dir / "folder", want, "The downloaded update is not a file."},
        {"a FIFO never hangs", dir / "fifo", want, "The downloaded update is not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = check_download(c.path, c.file);
        // An empty expectation means the file must be accepted; otherwise the exact sentence is
        // compared.
        if (!c.said) {
            EXPECT_TRUE(r) << r.error().sentence;
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().sentence, *c.said);
        }
    }
}
