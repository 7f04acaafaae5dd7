#include <gtest/gtest.h>
#include "kavro_os/folders.h"

#include <filesystem>
#include <fstream>

#include "kavro_editor/storage.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

TEST(SizeWords, UnitsOf1024) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 KB"},
        {1, "1 KB"},
        {1023, "1 KB"},
        {1536, "2 KB"},
        {1'048'575, "1024 KB"},
        {1'048'576, "1 MB"},
        {1'610'612'736, "1.5 GB"},
        {1'073'741'824, "1.0 GB"},
    };
    for (const auto& [bytes, words] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(storage::size_words(bytes), words);
    }
}

TEST(ChosenRoot, TrimmedExistingFolderOnly) {
    const auto data = kavro_os::folders::fresh_temp_dir("kavro-chosen-root");
    fs::remove_all(data);
    fs::create_directories(data / "my projects");
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "no file";

    std::ofstream(data / "projects-root.txt") << "  " << (data / "my projects").string() << "\n";
    EXPECT_EQ(storage::chosen_root(data), data / "my projects");

    std::ofstream(data / "projects-root.txt") << (data / "gone").string();
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "a folder that does not exist";

    std::ofstream(data / "projects-root.txt") << " \n\t";
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "only white space";

    fs::remove(data / "projects-root.txt");
    fs::create_directories(data / "projects-root.txt");
    EXPECT_EQ(storage::chosen_root(data), std::nullopt) << "unreadable: a folder in the file's place";
    fs::remove_all(data);
}
