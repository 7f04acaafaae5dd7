/*
 * Runs real shell scripts and small programs through the process runner, then checks the lines
 * handed over, how the run ended and which processes are left. `shell` builds the command, and
 * `collecting` makes options whose line handler fills a `Collected`. A run gives a value when the
 * child ended by itself, and an error with a `Stop` kind when it was stopped or could not start.
 * Scripts that start process trees print their ids as output, so a test reads the ids from the
 * collected lines and looks for those processes once the run has returned.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kavro_os::process::Command;
using kavro_os::process::Line;
using kavro_os::process::RunOptions;
using kavro_os::process::Stop;
using kavro_os::process::Stream;
using kavro_test::group_gone;
using kavro_test::is_running;

namespace {

// The script travels as one argument after `-c`, so quotes, `&` and `$!` in it are read by the
// shell itself. The child's environment holds nothing but PATH unless a caller passes another, so
// results don't depend on the variables of whoever runs the tests.
Command shell(const std::string& script, kavro_os::process::Environment env = {{"PATH", "/usr/bin:/bin"}}) {
    Command c;
    c.program = "/bin/sh";
    c.args = {"-c", script};
    c.env = std::move(env);
    return c;
}

// `out_complete` runs parallel to `out`: entry i tells whether output line i ended with a newline.
// Error lines keep their text alone.
struct Collected {
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::vector<bool> out_complete;
};

// The handler holds a reference to `c`, so `c` has to outlive the options and the run that uses
// them. It returns true each time and so never ends a run; the 120 seconds keep a hanging child
// from blocking the test, and tests about limits or cancelling replace them.
RunOptions collecting(Collected& c) {
    RunOptions o;
    o.time_limit = 120s;
    o.on_line = [&c](const Line& line) {
        if (line.stream == Stream::Out) {
            c.out.emplace_back(line.text);
            c.out_complete.push_back(line.complete);
        } else {
            c.err.emplace_back(line.text);
        }
        return true;
    };
    return o;
}

// The script prints its own process id (the group's), then the ids of two processes it starts in the background,
// one of them through a subshell, and hangs.
const char* HANGING_TREE = "echo $$; sleep 1000 & echo $!; (sleep 1000 & echo $!; wait) & wait";

}  // namespace

TEST(ChildRun, HandsOverEveryLineAsItArrives) {
    Collected c;
    auto o = collecting(c);
    const auto r = kavro_os::process::run(
        shell("i=0; while [ $i -lt 100000 ]; do echo \"line $i\"; i=$((i+1)); done; echo oops >&2; printf tail"), o);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->code, 0);
    // An ASSERT, because the loop below indexes up to 99999 and would read past the end of a
    // shorter vector.
    ASSERT_EQ(c.out.size(), 100001u);
    // The comparisons are folded into one flag so that a shift in the lines is reported once and
    // not up to 100000 times.
    bool in_order = true;
    for (std::size_t i = 0; i < 100000; ++i) in_order = in_order && c.out[i] == "line " + std::to_string(i);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(c.out.back(), "tail");
    EXPECT_FALSE(c.out_complete.back());
    EXPECT_TRUE(c.out_complete.front());
    EXPECT_EQ(c.err, std::vector<std::string>{"oops"});

    // The child goes on only once the first line has been handed over: lines held back until the end would leave
    // it waiting until the limit.
    const kavro_os::folders::TempFolder dir("kavro-child-lines");
    const auto go = dir / "go";
    Collected live;
    auto lo = collecting(live);
    lo.on_line = [&](const Line& line) {
        live.out.emplace_back(line.text);
        // The temporary stream is destroyed at the end of the statement, which closes the file.
        // The script tests only that the file exists, not what is in it.
        if (line.text == "ready") std::ofstream(go) << "go";
        return true;
    };
    const auto waited = kavro_os::process::run(
        shell("echo ready; while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; echo on"), lo);
    ASSERT_TRUE(waited) << waited.error().message;
    EXPECT_EQ(live.out, (std::vector<std::string>{"ready", "on"}));
}

TEST(ChildRun, ReportsHowTheChildEnded) {
    const kavro_os::folders::TempFolder dir("kavro-child-end");
    // `code` and `signal` are both compared for each case, so the one that doesn't apply is
    // expected to be empty: `exit 3` gives code 3 and no signal, `kill -9 $$` gives SIGKILL and no
    // code.
    struct Case {
        const char* name;
        Command command;
        std::string input;
        std::optional<int> code;
        std::optional<int> signal;
        std::vector<std::string> out;
    };
    // The expected path goes through `fs::canonical`, so that a temporary folder reached through a
    // symbolic link still equals what `pwd` prints.
    Command in_folder = shell("pwd");
    in_folder.cwd = dir.path();
    // No shell takes part here: printf gets the words directly, so `;` and `$(echo no)` must come
    // out as plain text. The doubled backslash leaves `\n` for printf itself to turn into the
    // newline.
    Command words;
    words.program = "/usr/bin/printf";
    words.args = {"%s|%s\\n", "a; echo no", "$(echo no) \"b\""};
    // 3 << 20 is 3145728 bytes, far more than a pipe holds by default, so the input can't be
    // written in one go before the child reads. It also makes the child that closes its input
    // early leave a large part unwritten, which must not turn into an error.
    const std::string big(3 << 20, 'x');
    std::vector<Case> cases = {
        {"exit code", shell("exit 3"), "", 3, std::nullopt, {}},
        {"killed by a signal", shell("kill -9 $$"), "", std::nullopt, SIGKILL, {}},
        {"working folder", in_folder, "", 0, std::nullopt, {fs::canonical(dir.path()).string()}},
        {"arguments stay words", words, "", 0, std::nullopt, {"a; echo no|$(echo no) \"b\""}},
        {"input written while output is read", shell("wc -c"), big, 0, std::nullopt, {std::to_string(big.size())}},
        {"input closed early by the child", shell("exec <&-; echo closed"), big, 0, std::nullopt, {"closed"}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        Collected c;
        auto o = collecting(c);
        o.input = k.input;
        const auto r = kavro_os::process::run(k.command, o);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->code, k.code);
        EXPECT_EQ(r->signal, k.signal);
        // Some versions of `wc` pad the count with spaces. For a line of nothing but spaces the
        // search gives npos, and the erase then empties the line.
        for (auto& line : c.out) line.erase(0, line.find_first_not_of(' '));
        EXPECT_EQ(c.out, k.out);
    }

    // A program that can't be started comes back as an error with the system's own text, not as a
    // run with an exit code.
    Command missing;
    missing.program = dir / "no-such-program";
    const auto r = kavro_os::process::run(missing, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().stop, Stop::Failed);
    EXPECT_NE(r.error().message.find("No such file or directory"), std::string::npos) << r.error().message;
}

TEST(ChildRun, EndsTheWholeTreeAtTheTimeLimit) {
    struct Case {
        const char* name;
        std::string script;
    };
    // A signal ignored by the shell stays ignored in the processes it starts, so in the second
    // case SIGTERM ends neither the shell nor its sleeps, and the run has to use a stronger way.
    const Case cases[] = {
        {"hanging with grandchildren", HANGING_TREE},
        {"ignoring SIGTERM", std::string("trap '' TERM; ") + HANGING_TREE},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Collected c;
        auto o = collecting(c);
        // Long enough for the tree to print its three ids, which the size check below relies on,
        // and short enough to keep the test quick.
        o.time_limit = 2s;
        const auto r = kavro_os::process::run(shell(k.script), o);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().stop, Stop::TimedOut);
        EXPECT_EQ(r.error().message, "The program did not finish within 2 seconds.");
        ASSERT_EQ(c.out.size(), 3u) << "the tree did not start within the limit";
        // The first line is the shell's `$$`. The child leads its own process group, so this id is
        // the group's id as well.
        const pid_t group = std::stoi(c.out[0]);
        EXPECT_TRUE(group_gone(group));
        for (const auto& pid : c.out) EXPECT_FALSE(is_running(std::stoi(pid))) << pid;
    }
}

TEST(ChildRun, CancelEndsTheTree) {
    std::atomic<bool> cancel{false};
    Collected c;
    auto o = collecting(c);
    o.cancel = &cancel;
    // Without a time limit, the flag is what can stop this tree; a run that missed it would hang
    // here.
    o.time_limit.reset();
    o.on_line = [&](const Line& line) {
        c.out.emplace_back(line.text);
        // The third line means that both background sleeps have started, so the cancel meets a
        // full tree. The handler still returns true, so the stop is owed to the flag and not to
        // the return value.
        if (c.out.size() == 3) cancel.store(true, std::memory_order_release);
        return true;
    };
    const auto r = kavro_os::process::run(shell(HANGING_TREE), o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().stop, Stop::Cancelled);
    ASSERT_EQ(c.out.size(), 3u);
    EXPECT_TRUE(group_gone(std::stoi(c.out[0])));

    // The line handler can end the run itself.
    Collected h;
    auto ho = collecting(h);
    ho.on_line = [&](const Line& line) {
        h.out.emplace_back(line.text);
        // The size is taken after the push: lines one and two give 1 and 2 and the run goes on,
        // the third gives 3 and returns false.
        return h.out.size() < 3;
    };
    const auto ended = kavro_os::process::run(shell(HANGING_TREE), ho);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().stop, Stop::Ended);
    ASSERT_EQ(h.out.size(), 3u);
    EXPECT_TRUE(group_gone(std::stoi(h.out[0])));

    // A flag set from another thread is seen too.
    std::atomic<bool> later{false};
    RunOptions lo;
    lo.cancel = &later;
    // Declared after `later`, so the thread is joined before the flag it writes to is destroyed.
    // The child prints nothing, so the run has to notice the flag without a line arriving to wake
    // it.
    std::jthread setter([&] {
        std::this_thread::sleep_for(50ms);
        later.store(true, std::memory_order_release);
    });
    const auto stopped = kavro_os::process::run(shell("sleep 1000"), lo);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().stop, Stop::Cancelled);
}

TEST(ChildRun, BadlyBehavedChildrenGiveOneErrorAndLeaveNothing) {
    // Closes its output but keeps running: the limit still ends it.
    {
        Collected c;
        auto o = collecting(c);
        o.time_limit = 1s;
        // Both streams are closed before the sleep starts, so the run sees the end of the output
        // long before the child ends. The id is printed first, while there is still an output to
        // print it to.
        const auto r = kavro_os::process::run(shell("echo $$; exec >&- 2>&-; sleep 1000"), o);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().stop, Stop::TimedOut);
        ASSERT_EQ(c.out.size(), 1u);
        EXPECT_TRUE(group_gone(std::stoi(c.out[0])));
    }
    // Writes without a pause: the limit is still looked at.
    {
        RunOptions o;
        o.time_limit = 1s;
        std::size_t lines = 0;
        // Counts the line and goes on: after the increment the count is above zero, so the result
        // is true.
        o.on_line = [&](const Line&) { return ++lines > 0; };
        const auto r = kavro_os::process::run(shell("exec yes"), o);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().stop, Stop::TimedOut);
        EXPECT_EQ(r.error().message, "The program did not finish within 1 second.");
        EXPECT_GT(lines, 0u);
    }
    // One line of 100 MB: refused at the bound, the writers killed.
    {
        Collected c;
        auto o = collecting(c);
        // 104857600 bytes are 100 times the bound of 1048576, and `tr` makes them all `a`, so no
        // newline comes before the bound. The id goes to the error stream because the output is
        // expected to hand over nothing, not even the start of the long line.
        const auto r = kavro_os::process::run(
            shell("echo $$ >&2; head -c 104857600 /dev/zero | tr '\\000' a; echo; echo after"), o);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().stop, Stop::LineTooLong);
        EXPECT_EQ(r.error().message, "The program wrote a line longer than 1048576 bytes.");
        EXPECT_TRUE(c.out.empty());
        ASSERT_EQ(c.err.size(), 1u);
        EXPECT_TRUE(group_gone(std::stoi(c.err[0])));
    }
    // Exits at once but leaves a process behind holding its output: the run ends with the exit, and what it left
    // behind is gone.
    {
        Collected c;
        auto o = collecting(c);
        // The sleep inherits the output pipe, so waiting for the end of the output would last as
        // long as the sleep does.
        const auto r = kavro_os::process::run(shell("echo $$; sleep 1000 & echo $!"), o);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->code, 0);
        ASSERT_EQ(c.out.size(), 2u);
        EXPECT_TRUE(group_gone(std::stoi(c.out[0])));
    }
    // Exits, leaving a daemon of its own session that keeps the output open: the exit still comes back (no time
    // limit here, so holding on for the daemon would never return).
    {
        Collected c;
        auto o = collecting(c);
        o.time_limit.reset();
        const auto r = kavro_os::process::run(shell("setsid sleep 1000 & echo $!"), o);
        ASSERT_EQ(c.out.size(), 1u);
        // The daemon is killed before `r` is checked, because a failing ASSERT leaves the test and
        // would leave the daemon running.
        const pid_t daemon = std::stoi(c.out[0]);
        ::kill(daemon, SIGKILL);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->code, 0);
    }
}

// A grandchild that starts a session of its own leaves the child's process group: it is still ended with the
// tree however the run ends, and when the child is dropped.
TEST(ChildRun, EndsGrandchildrenInNewSessions) {
    const kavro_os::folders::TempFolder dir("kavro-child-session");
    // The grandchild prints its id, then marks that it has; the child goes on only once it has.
    auto tree = [&](const std::string& name, const std::string& trap, const std::string& then) {
        const std::string mark = (dir / name).string();
        return shell(trap + "setsid sh -c '" + trap + "echo $$; : > " + mark + "; exec sleep 1000' & while [ ! -e " +
                     mark + " ]; do sleep 0.01; done; " + then);
    };
    struct Case {
        const char* name;
        Command command;
        std::optional<std::chrono::nanoseconds> limit;
        bool cancel_on_line;
        bool end_on_line;
        std::optional<Stop> stop;  ///< none: the child exits by itself
    };
    const Case cases[] = {
        {"time limit", tree("a", "", "sleep 1000"), 1s, false, false, Stop::TimedOut},
        {"cancel", tree("b", "", "sleep 1000"), std::nullopt, true, false, Stop::Cancelled},
        {"line handler ends it", tree("c", "", "sleep 1000"), std::nullopt, false, true, Stop::Ended},
        {"the child exits", tree("d", "", "exit 4"), std::nullopt, false, false, std::nullopt},
        {"ignoring SIGTERM", tree("e", "trap \"\" TERM; ", "sleep 1000"), 1s, false, false, Stop::TimedOut},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::atomic<bool> cancel{false};
        std::vector<pid_t> seen;
        RunOptions o;
        o.time_limit = k.limit;
        o.cancel = &cancel;
        o.on_line = [&](const Line& line) {
            seen.push_back(std::stoi(std::string(line.text)));
            if (k.cancel_on_line) cancel.store(true, std::memory_order_release);
            return !k.end_on_line;
        };
        const auto r = kavro_os::process::run(k.command, o);
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_NE(::getsid(seen[0]), ::getsid(0)) << "the grandchild did not start a session of its own";
        if (k.stop) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().stop, *k.stop);
        } else {
            ASSERT_TRUE(r) << r.error().message;
            EXPECT_EQ(r->code, 4);
        }
        EXPECT_FALSE(is_running(seen[0])) << seen[0];
        // Reached even when the check above fails, as EXPECT goes on, so a surviving sleep doesn't
        // outlast the test.
        if (is_running(seen[0])) ::kill(seen[0], SIGKILL);
    }

    // Here the test holds the `Child` itself, without `run`. The `wait` keeps the shell alive, so
    // the grandchild is ended by the drop and not by the shell's exit.
    Command c = shell("setsid sh -c 'echo $$; exec sleep 1000' & wait");
    c.in = kavro_os::process::Stdio::Null;
    c.err = kavro_os::process::Stdio::Null;
    auto child = kavro_os::process::Child::start(c);
    ASSERT_TRUE(child) << child.error();
    char buf[32];
    std::string line;
    // A read may bring part of the line or no bytes at all, so pieces are gathered until the
    // newline. A closed output before that means the id will not come, and the test fails.
    while (line.find('\n') == std::string::npos) {
        const auto got = kavro_os::process::read_some(child->out_fd(), buf, sizeof buf, 1000ms);
        ASSERT_NE(got.kind, kavro_os::process::Read::Kind::Closed);
        line.append(buf, got.bytes);
    }
    const pid_t grandchild = std::stoi(line);
    EXPECT_TRUE(is_running(grandchild));
    // Assigning an error destroys the `Child` held in `child`, and its destructor has to end the
    // tree before the next line looks.
    child = tl::make_unexpected(kavro_os::process::ProcessError{0, "dropped"});
    EXPECT_FALSE(is_running(grandchild));
    if (is_running(grandchild)) ::kill(grandchild, SIGKILL);
}

TEST(ChildRun, PassesOnlyTheAllowedEnvironment) {
    ASSERT_EQ(::setenv("KAVRO_TEST_API_KEY", "sk-do-not-pass", 1), 0);
    ASSERT_EQ(::setenv("KAVRO_TEST_ALLOWED", "yes", 1), 0);
    // Three names are allowed but one of them is not set, so two entries are left: a missing
    // variable is skipped, not passed on as empty.
    const auto env = kavro_os::process::allowed(kavro_os::process::parent_environment(),
                                                {"PATH", "KAVRO_TEST_ALLOWED", "KAVRO_TEST_NOT_SET"});
    ::unsetenv("KAVRO_TEST_API_KEY");
    ::unsetenv("KAVRO_TEST_ALLOWED");
    EXPECT_EQ(env.size(), 2u);
    EXPECT_EQ(env.at("KAVRO_TEST_ALLOWED"), "yes");
    Command c;
    c.program = "/usr/bin/env";
    c.env = env;
    Collected got;
    const auto r = kavro_os::process::run(c, collecting(got));
    ASSERT_TRUE(r) << r.error().message;
    // `env` prints the variables in no promised order; sorted, KAVRO_TEST_ALLOWED comes before
    // PATH.
    std::sort(got.out.begin(), got.out.end());
    EXPECT_EQ(got.out, (std::vector<std::string>{"KAVRO_TEST_ALLOWED=yes", "PATH=" + env.at("PATH")}));
}

TEST(Child, EndsItsTreeWhenDropped) {
    Command c = shell("echo $$; sleep 1000 & wait");
    c.in = kavro_os::process::Stdio::Null;
    c.err = kavro_os::process::Stdio::Null;
    auto child = kavro_os::process::Child::start(c);
    ASSERT_TRUE(child) << child.error();
    // Copied now, because `child` holds no `Child` to ask once it has been dropped.
    const pid_t group = child->pid();
    ASSERT_EQ(child->group(), group);
    EXPECT_EQ(::getpgid(group), group);
    // The outer value says that the look at the child worked, the empty inner one that it has not
    // ended yet.
    EXPECT_FALSE(child->try_wait().value().has_value());
    child = tl::make_unexpected(kavro_os::process::ProcessError{0, "dropped"});
    EXPECT_TRUE(group_gone(group));
}
