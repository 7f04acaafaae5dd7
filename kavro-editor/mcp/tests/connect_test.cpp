/*
 * Exercises the two steps by which another application's settings file is changed: prepare_desktop
 * reads the file and works out the new text without writing, then apply_desktop makes the change
 * and keeps the earlier version under the name backup_of gives for the same time. The tests build
 * the file in a temporary folder, run the steps in that order and read back the file, its backup
 * and desktop_state. Some alter the file between the steps, because the second works on what is
 * there at that moment. The last one ages files by hand and passes the sweep its clock, so nothing
 * has to wait.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

namespace connect = kavro_editor::mcp::connect;
namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

constexpr std::string_view PROGRAM = "/opt/kavro/bin/kavro";

// Text that does not parse fails the test through EXPECT_TRUE and comes back as null, so the
// caller can go on. ASSERT_TRUE would not compile here, since it needs a function returning void.
bj::value json_of(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : bj::value(nullptr);
}

}  // namespace

TEST(McpConnect, ChangesOnlyKavrosOwnEntry) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect");
    const auto kavro = bj::value(connect::server_entry(PROGRAM));
    struct Case {
        const char* name;
        std::optional<std::string> before;  // none: no file
        std::string after;
        // Servers in the file besides the kavro entry: the last case holds kavro and b, and counts
        // 1.
        std::size_t others;
    };
    const std::vector<Case> cases = {
        {"no file yet", std::nullopt, R"({"mcpServers":{"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}}})",
         0},
        {"other keys and servers stay, in their order",
         R"({"theme":"dark","mcpServers":{"notes":{"command":"notes-mcp","args":[]}},"zoom":1.5})",
         R"({"theme":"dark","mcpServers":{"notes":{"command":"notes-mcp","args":[]},)"
         R"("kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}},"zoom":1.5})",
         1},
        {"an older entry of ours is replaced in place",
         R"({"mcpServers":{"kavro":{"command":"/old/kavro","args":["--mcp"]},"b":{}}})",
         R"({"mcpServers":{"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]},"b":{}}})", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so no backup or file of an earlier case is seen. With
        // no file before, the Claude folder is missing too, and apply_desktop has to make it.
        const auto file = tmp / std::to_string(n++) / "Claude" / "claude_desktop_config.json";
        if (c.before) {
            fs::create_directories(file.parent_path());
            // The temporary stream closes at the end of the statement, so the text is in the file
            // before prepare_desktop reads it.
            std::ofstream(file) << *c.before;
        }
        auto a = connect::prepare_desktop(file, PROGRAM);
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ(a->other_servers, c.others);
        // Both sides are parsed and written out again, which evens out spacing but keeps the order
        // of members. Comparing the values themselves would miss a changed order, as boost::json
        // objects are equal whatever the order of their keys.
        EXPECT_EQ(kavro_core::json::to_text(json_of(a->new_text)), kavro_core::json::to_text(json_of(c.after)));
        // Where there was no file, both sides are empty optionals, so this also shows that the
        // preview created none.
        EXPECT_EQ(kavro_os::folders::read_text(file), c.before) << "nothing is written before Add";

        // The same time goes to apply_desktop and backup_of, because the backup's name is made
        // from it; a second reading of the clock could name another file.
        const auto when = std::chrono::system_clock::now();
        ASSERT_TRUE(connect::apply_desktop(*a, when));
        EXPECT_EQ(kavro_os::folders::read_text(file), a->new_text);
        EXPECT_EQ(connect::desktop_state(file, PROGRAM), connect::Added::Yes);
        // An entry under our name that starts a different program is told apart from having no
        // entry at all.
        EXPECT_EQ(connect::desktop_state(file, "/another/kavro"), connect::Added::OtherCopy);
        const auto backup = connect::backup_of(file, when);
        // With no file before, this expects no backup to exist either.
        EXPECT_EQ(kavro_os::folders::read_text(backup), c.before) << "the file as it was is kept first";
    }
}

TEST(McpConnect, AFileThatCannotBeChangedGetsOneSentence) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-bad");
    const auto file = tmp / "claude_desktop_config.json";

    // Cut off inside an object, as a half-written file would be.
    std::ofstream(file) << "{\"mcpServers\": {";
    auto broken = connect::prepare_desktop(file, PROGRAM);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), connect::NOT_JSON);
    EXPECT_EQ(broken.error().code, "not-json");

    std::ofstream(file, std::ios::trunc) << "{}";
    ::chmod(file.c_str(), 0444);
    // The content is now valid JSON and can still be read, so the refusal can come only from the
    // mode 0444.
    auto read_only = connect::prepare_desktop(file, PROGRAM);
    ASSERT_FALSE(read_only);
    EXPECT_EQ(read_only.error(), connect::READ_ONLY);
    EXPECT_EQ(read_only.error().code, "read-only");
    ::chmod(file.c_str(), 0644);

    // Something there that cannot be read is never written over without its backup.
    const auto folder = tmp / "folder" / "claude_desktop_config.json";
    // A folder at the settings file's own path: it exists, so it must not be taken for "no file
    // yet", but it has no text to read.
    fs::create_directories(folder);
    auto unreadable = connect::prepare_desktop(folder, PROGRAM);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), connect::UNREADABLE);
    EXPECT_EQ(unreadable.error().code, "unreadable");

    // Something in the backup's place is passed over, never replaced.
    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a);
    const auto when = std::chrono::system_clock::now();
    // Takes the very name the backup would get, so apply_desktop has to move on to the one ending
    // in "-2".
    fs::create_directories(connect::backup_of(file, when));
    ASSERT_TRUE(connect::apply_desktop(*a, when));
    EXPECT_TRUE(fs::is_directory(connect::backup_of(file, when)));
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when).string() + "-2"),
              std::optional<std::string>("{}"));
}

// Content whose other parts a new entry would drop is refused, and so is a file far larger than any settings;
// the file stays as it was.
TEST(McpConnect, RefusesWhatItCannotChangeWithoutLoss) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-refused");
    // The padding alone is MAX_SETTINGS_BYTES long, so the whole is over the bound by the JSON
    // around it. It is otherwise a well-formed object with an object of servers, which leaves size
    // as the only ground for refusal.
    const std::string big = R"({"mcpServers":{},"pad":")" + std::string(connect::MAX_SETTINGS_BYTES, 'x') + "\"}";
    struct Case {
        const char* name;
        std::string text;
        std::string_view said;
    };
    const std::vector<Case> cases = {
        {"a list", R"([{"mcpServers":{}}])", connect::NOT_OBJECT},
        {"a string", R"("mcpServers")", connect::NOT_OBJECT},
        {"null", "null", connect::NOT_OBJECT},
        {"servers as a list", R"({"mcpServers":[{"command":"notes-mcp"}]})", connect::SERVERS_NOT_OBJECT},
        {"servers as a string", R"({"mcpServers":"notes"})", connect::SERVERS_NOT_OBJECT},
        {"servers as null", R"({"mcpServers":null})", connect::SERVERS_NOT_OBJECT},
        {"larger than any settings", big, connect::TOO_LARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tmp / "claude_desktop_config.json";
        std::ofstream(file, std::ios::trunc) << c.text;
        auto prepared = connect::prepare_desktop(file, PROGRAM);
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error(), c.said);
        // The state of such a file is a plain No, with no error of its own.
        EXPECT_EQ(connect::desktop_state(file, PROGRAM), connect::Added::No);

        // Turned into such content after the preparation: refused at the change itself.
        std::ofstream(file, std::ios::trunc) << "{}";
        // Prepared on a file that is fine, so that a refusal further down can come only from
        // apply_desktop reading the file again.
        auto a = connect::prepare_desktop(file, PROGRAM);
        ASSERT_TRUE(a);
        std::ofstream(file, std::ios::trunc) << c.text;
        auto applied = connect::apply_desktop(*a, std::chrono::system_clock::now());
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), c.said);
        // A refused change must leave every byte as it was, not just an equivalent JSON value.
        EXPECT_EQ(kavro_os::folders::read_text(file), c.text);
    }
}

// The change is made on the file as it is when Add is pressed: what the other application wrote since the preview
// stays, and so does the backup of that version; two changes in one second keep both earlier versions.
TEST(McpConnect, KeepsWhatChangedSinceThePreviewAndEveryBackup) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-changed");
    const auto file = tmp / "claude_desktop_config.json";
    const std::string first = R"({"mcpServers":{}})";
    std::ofstream(file) << first;
    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a);
    // Neither notes nor theme was there at the preview, so writing the text prepared then would
    // lose both.
    const std::string meanwhile = R"({"mcpServers":{"notes":{"command":"notes-mcp"}},"theme":"dark"})";
    std::ofstream(file, std::ios::trunc) << meanwhile;

    const auto when = std::chrono::system_clock::now();
    ASSERT_TRUE(connect::apply_desktop(*a, when));
    const auto after = json_of(*kavro_os::folders::read_text(file));
    // The new entry goes after notes, the last server there, and theme keeps its place after
    // mcpServers.
    EXPECT_EQ(kavro_core::json::to_text(after),
              kavro_core::json::to_text(json_of(R"({"mcpServers":{"notes":{"command":"notes-mcp"},)"
                                                R"("kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}},)"
                                                R"("theme":"dark"})")));
    // The backup holds the version the change replaced, not the one the preview read.
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when)), meanwhile);

    // Again within the same second, from another copy of the program.
    auto b = connect::prepare_desktop(file, "/another/kavro");
    ASSERT_TRUE(b);
    // Read before the second change, as this is the version its backup must hold.
    const auto edited = kavro_os::folders::read_text(file);
    // The same time gives the same backup name, which is already taken. The first backup must stay
    // as it is and the second goes to the name with "-2".
    ASSERT_TRUE(connect::apply_desktop(*b, when));
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when)), meanwhile);
    EXPECT_EQ(kavro_os::folders::read_text(connect::backup_of(file, when).string() + "-2"), edited);
    EXPECT_EQ(connect::desktop_state(file, "/another/kavro"), connect::Added::Yes);
}

// The file keeps its permissions and owner, a link in its place stays a link, and the backup is no easier to read
// than the file (settings often hold keys).
TEST(McpConnect, KeepsTheFilesAccessAndLinks) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-access");
    const auto real = tmp / "dotfiles" / "claude.json";
    const auto file = tmp / "Claude" / "claude_desktop_config.json";
    fs::create_directories(real.parent_path());
    fs::create_directories(file.parent_path());
    std::ofstream(real) << R"({"mcpServers":{"notes":{"env":{"KEY":"secret"}}}})";
    // Set explicitly, so that the result does not depend on the umask and a file written anew with
    // default access would show up below.
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // Another owner only where this process may give files away.
    const bool root = ::geteuid() == 0;
    // Without root, giving a file away normally fails, so the ownership checks are left out and
    // only the mode is compared.
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 4321, 4321), 0);
    }
    fs::create_symlink(real, file);

    auto a = connect::prepare_desktop(file, PROGRAM);
    ASSERT_TRUE(a) << a.error();
    const auto when = std::chrono::system_clock::now();
    ASSERT_TRUE(connect::apply_desktop(*a, when));
    // Renaming a new file onto this path would have replaced the link itself, leaving the file in
    // dotfiles unchanged.
    EXPECT_TRUE(fs::is_symlink(file));
    // Asked through the real path, which shows that the text reached the file the link names.
    EXPECT_EQ(connect::desktop_state(real, PROGRAM), connect::Added::Yes);
    // The backup is looked for beside the link, under the settings file's own name, and not in
    // dotfiles.
    for (const auto& p : {real, connect::backup_of(file, when)}) {
        SCOPED_TRACE(p.string());
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions with setuid, setgid and
        // sticky, so an extra bit among those would fail too.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4321u);
        }
    }
}

TEST(McpConnect, FindsTheSettingsFileAndNamesTheBackup) {
    EXPECT_EQ(connect::desktop_config("/home/u", std::nullopt),
              fs::path("/home/u/.config/Claude/claude_desktop_config.json"));
    // An absolute configuration folder wins over the home folder. A relative one, as in the next
    // case, is ignored and the path falls back to .config under home.
    EXPECT_EQ(connect::desktop_config("/home/u", "/cfg"), fs::path("/cfg/Claude/claude_desktop_config.json"));
    EXPECT_EQ(connect::desktop_config("/home/u", "relative"),
              fs::path("/home/u/.config/Claude/claude_desktop_config.json"));
    EXPECT_EQ(connect::desktop_config(std::nullopt, std::nullopt), std::nullopt);
    // An empty home counts as none, otherwise the result would be a path that starts at the root
    // or the working folder.
    EXPECT_EQ(connect::desktop_config("", std::nullopt), std::nullopt);
    const auto name = connect::backup_of("/c/claude_desktop_config.json", std::chrono::system_clock::now()).string();
    EXPECT_TRUE(name.starts_with("/c/claude_desktop_config.json.bak-kavro-2")) << name;
    // The time itself is not known here, so only the form is checked: the 2 that begins the year,
    // and the length of a stamp with eight digits, a dash and six digits.
    EXPECT_EQ(name.size(), std::string("/c/claude_desktop_config.json.bak-kavro-20261228-081500").size());
    EXPECT_EQ(json_of(connect::entry_text(PROGRAM)),
              json_of(R"({"kavro":{"command":"/opt/kavro/bin/kavro","args":["--mcp"]}})"));
}

// Beside another application's settings the sweep takes only what our own writes make there: the new text's
// temporary file beside the file written (the one a link in the settings file's place names) and a backup's beside
// the settings file's own name, once long unwritten. Everything else in those folders is the other application's,
// however much it looks like ours.
TEST(McpConnect, TheSweepTakesOnlyWhatOurWritesMakeBesideTheSettings) {
    const kavro_os::folders::TempFolder tmp("kavro-mcp-connect-sweep");
    const fs::path root = tmp / "x";
    const fs::path plain = root / "plain" / "claude_desktop_config.json";
    // A link into a folder of dotfiles, to a file of the same name, and one to a file named otherwise.
    const fs::path linked = root / "linked" / "claude_desktop_config.json";
    const fs::path renamed = root / "renamed" / "claude_desktop_config.json";
    // The first target has the same file name as its link and the second a different one. Only the
    // second can show whether the sweep goes by the target's name or by the link's.
    for (const auto& [file, target] : {std::pair{linked, root / "dotfiles" / "claude_desktop_config.json"},
                                       std::pair{renamed, root / "elsewhere" / "claude.json"}}) {
        fs::create_directories(file.parent_path());
        fs::create_directories(target.parent_path());
        std::ofstream(target) << "{}";
        fs::create_symlink(target, file);
    }
    fs::create_directories(plain.parent_path());
    std::ofstream(plain) << "{}";

    enum class Kind { File, Folder, Link };
    struct Neighbour {
        std::string path;  // below root
        // What the sweep is expected to do, not an instruction to the setup; the final loop checks
        // it.
        bool removed;
        Kind kind = Kind::File;
        // Five minutes is old enough to be swept, while the entry with ten seconds is still young
        // and could belong to a write under way.
        std::chrono::seconds age = std::chrono::minutes(5);
    };
    const std::string cfg = "claude_desktop_config.json";
    const std::string bak = cfg + ".bak-kavro-20250101-101010";
    // A temporary name is the stem, ".kavro-", a number, a dash, eight lowercase hex digits and
    // ".tmp". So 0a1b2c3d is taken, but 0a1b2c3 (seven), 0a1b2c3d0 (nine), 0A1B2C3D (capitals) and
    // an empty number are left. A backup's stem needs a whole stamp as well: 2025010 is a digit
    // short.
    const std::vector<Neighbour> neighbours = {
        {"plain/" + cfg + ".kavro-4242-0a1b2c3d.tmp", true},
        {"plain/" + bak + ".kavro-77-00ff00ff.tmp", true},
        // Other stems, and look-alikes of ours.
        {"plain/notes.txt.kavro-4242-0a1b2c3d.tmp", false},
        {"plain/x" + cfg + ".kavro-4242-0a1b2c3d.tmp", false},
        {"plain/other.json.bak-kavro-20250101-101010.kavro-77-00ff00ff.tmp", false},
        {"plain/" + cfg + ".kavro-4242-0A1B2C3D.tmp", false},
        {"plain/" + cfg + ".kavro-4242-0a1b2c3.tmp", false},
        {"plain/" + cfg + ".kavro-4242-0a1b2c3d0.tmp", false},
        {"plain/" + cfg + ".kavro--0a1b2c3d.tmp", false},
        {"plain/" + cfg + ".4242.0a1b2c3d.tmp", false},
        {"plain/" + cfg + ".bak.kavro-4242-0a1b2c3d.tmp", false},
        {"plain/" + cfg + ".bak-kavro-2025010-101010.kavro-4242-0a1b2c3d.tmp", false},
        {"plain/" + bak + "-2.kavro-4242-0a1b2c3d.tmp", false},
        {"plain/" + bak, false},
        // Young, and of the temporary form yet no regular file.
        {"plain/" + cfg + ".kavro-4243-0a1b2c3d.tmp", false, Kind::File, std::chrono::seconds(10)},
        {"plain/" + cfg + ".kavro-1-00000000.tmp", false, Kind::Folder},
        {"plain/" + cfg + ".kavro-2-00000000.tmp", false, Kind::Link},
        // Behind a link the new text is written beside the file it names; the backup beside the link.
        {"dotfiles/" + cfg + ".kavro-4242-0a1b2c3d.tmp", true},
        {"dotfiles/other.db.kavro-4242-0a1b2c3d.tmp", false},
        {"dotfiles/" + bak + ".kavro-77-00ff00ff.tmp", false},
        {"linked/" + bak + ".kavro-77-00ff00ff.tmp", true},
        {"linked/" + cfg + ".kavro-4242-0a1b2c3d.tmp", false},
        {"linked/notes.txt.kavro-4242-0a1b2c3d.tmp", false},
        {"elsewhere/claude.json.kavro-4242-0a1b2c3d.tmp", true},
        {"elsewhere/" + cfg + ".kavro-4242-0a1b2c3d.tmp", false},
        {"elsewhere/other.db.kavro-4242-0a1b2c3d.tmp", false},
        {"renamed/" + bak + ".kavro-77-00ff00ff.tmp", true},
    };
    // One reading of the clock serves both the ages set below and the sweep, so an age of ten
    // seconds is exactly that, however slowly the test runs.
    const auto now = fs::file_time_type::clock::now();
    const fs::path pointed = root / "pointed-at";
    std::ofstream(pointed) << "an old file of ours elsewhere";
    // An hour old and a regular file, so a sweep that followed the link to it would find it ripe
    // for removal. Only looking at the link itself keeps both.
    fs::last_write_time(pointed, now - std::chrono::hours(1));
    for (const auto& n : neighbours) {
        const fs::path p = root / n.path;
        if (n.kind == Kind::Folder) {
            fs::create_directory(p);
        } else if (n.kind == Kind::Link) {
            fs::create_symlink(pointed, p);
            // Skips setting the time, because last_write_time follows links and would change the
            // age of pointed instead.
            continue;
        } else {
            std::ofstream(p) << "not to be lost";
        }
        // Has to come after the write, which sets the time to the present.
        fs::last_write_time(p, now - n.age);
    }

    // All three are swept before anything is checked, so a sweep of one settings file that reached
    // into another's folder would be noticed.
    for (const auto& file : {plain, linked, renamed}) connect::sweep_desktop_leftovers(file, now);

    for (const auto& n : neighbours) {
        SCOPED_TRACE(n.path);
        // symlink_status looks at the entry itself and does not follow it, so the Link neighbour
        // is judged by its own presence and not by that of pointed.
        EXPECT_EQ(fs::exists(fs::symlink_status(root / n.path)), !n.removed);
    }
    EXPECT_TRUE(fs::exists(pointed)) << "a link's file stays";
    // Here exists follows links, so for linked and renamed both the link and the file it names
    // must still be there.
    for (const auto& file : {plain, linked, renamed}) EXPECT_TRUE(fs::exists(file)) << file;
}
