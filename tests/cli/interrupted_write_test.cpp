// A write interrupted at the last moment: a signal that ends the run, or an
// OUT that another program creates while the run writes. The test copy of the
// tool stops before each commit, so the test acts at that exact moment.
#include <gtest/gtest.h>

#ifdef _WIN32

// The gate is a socket handed over as descriptor 3, and the interrupts are
// POSIX signals; Windows has neither. Its Ctrl-C handler removes the same
// registered temporary files.
TEST(InterruptedWriteTest, SignalRemovesTheTemporaryFileAndEndsTheRunAsTheSignalDoes) {
    GTEST_SKIP() << "POSIX signals and the descriptor-3 commit gate";
}
TEST(InterruptedWriteTest, OutCreatedMeanwhileIsKeptUnlessForced) {
    GTEST_SKIP() << "the descriptor-3 commit gate is POSIX";
}

#else

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include "cli/cli_runner.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// A running tool held at its commit.
class HeldRun {
public:
    explicit HeldRun(const std::vector<std::string>& args) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        gate_ = ends[0];
        CliLimits limits;
        limits.gateFd = ends[1];
        started_ = StartCli(args, limits);
        ::close(ends[1]);
    }
    ~HeldRun() {
        if (gate_ >= 0)
            ::close(gate_);
    }

    // True once the tool has written everything and waits to commit.
    bool ReachedTheCommit() {
        char byte = 0;
        return ::read(gate_, &byte, 1) == 1 && byte == 'r';
    }
    void Signal(int sig) const { ::kill(started_.pid, sig); }
    CliRun Release() {
        ::close(gate_);
        gate_ = -1;
        return Finish(started_);
    }

private:
    int gate_ = -1;
    StartedCli started_;
};

class InterruptedWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A few megabytes of records, so the temporary file is worth losing.
        std::string bytes = HeaderRecord("Jane", "Large");
        for (int i = 0; i < 4000; ++i)
            bytes += Record("STAT", {{"NAME", "rock" + std::to_string(i) + std::string(1, '\0')},
                                     {"MODL", std::string(1000, 'm')}});
        all_ = bytes;
        WriteFile(Input(), bytes);
    }
    std::string Input() const { return (folder_ / "big.esp").string(); }
    std::string Out() const { return (folder_ / "out.esp").string(); }

    TempFolder folder_;
    std::string all_;
};

TEST_F(InterruptedWriteTest, SignalRemovesTheTemporaryFileAndEndsTheRunAsTheSignalDoes) {
    // Those that dump core (SIGQUIT, SIGABRT) dump none here.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Every signal that ends a process by default, sent by a terminal, a
    // closed pipe, a timer, a user or a script.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGABRT, SIGXCPU, SIGVTALRM,
                    SIGPROF, SIGIO, SIGPWR, static_cast<int>(SIGRTMIN), static_cast<int>(SIGRTMAX)}) {
        for (bool over : {false, true}) {
            if (over)
                WriteFile(Out(), "previous");
            HeldRun run({"clean", Input(), "--delete", "7", "-o", Out(), "--force"});
            ASSERT_TRUE(run.ReachedTheCommit()) << sig;
            // The temporary file is there, as large as the result.
            EXPECT_EQ(FileNamesIn(folder_.path()).size(), over ? 3u : 2u) << sig;
            run.Signal(sig);
            const CliRun done = run.Release();
            EXPECT_EQ(done.signal, sig) << done.err;
            if (over) {
                EXPECT_EQ(ReadFile(Out()), "previous") << sig;
                EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"big.esp", "out.esp"})) << sig;
                fs::remove(Out());
            } else {
                EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"big.esp"}) << sig;
            }
        }
    }
}

TEST_F(InterruptedWriteTest, OutCreatedMeanwhileIsKeptUnlessForced) {
    const std::vector<std::vector<std::string>> commands{
        {"clean", Input(), "--delete", "7"},
        {"extract", Input(), "1-3"},
        {"insert", Input(), Input()},
        {"merge", Input(), Input()},
        {"header", Input(), "--author", "Joe"},
    };
    for (const auto& command : commands) {
        std::vector<std::string> args = command;
        args.insert(args.end(), {"-o", Out()});
        HeldRun run(args);
        ASSERT_TRUE(run.ReachedTheCommit()) << command[0];
        WriteFile(Out(), "another program's");
        const CliRun refused = run.Release();
        EXPECT_EQ(refused.status, 1) << command[0];
        EXPECT_NE(refused.err.find(Out()), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "") << command[0];
        EXPECT_EQ(ReadFile(Out()), "another program's") << command[0];
        EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"big.esp", "out.esp"})) << command[0];
        fs::remove(Out());

        // With --force the late file is replaced like any other.
        args.push_back("--force");
        HeldRun forced(args);
        ASSERT_TRUE(forced.ReachedTheCommit()) << command[0];
        WriteFile(Out(), "another program's");
        EXPECT_EQ(forced.Release().status, 0) << command[0];
        EXPECT_NE(ReadFile(Out()), "another program's") << command[0];
        fs::remove(Out());
    }
}

// A kill leaves the temporary file; later runs into the folder remove it
// once it is a day old, and never while its run still writes it.
TEST_F(InterruptedWriteTest, TemporaryFileOfAKilledRunGoesWithALaterRunOnceADayOld) {
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const auto leftOvers = [&] {
        std::vector<std::string> names;
        for (const std::string& name : FileNamesIn(folder_.path()))
            if (name.rfind(".quillmarsh-cli-", 0) == 0)
                names.push_back(name);
        return names;
    };
    const auto write = [&](const std::string& out) {
        const CliRun run = RunCli({"extract", Input(), "1", "-o", (folder_ / out).string(), "--force"});
        EXPECT_EQ(run.status, 0) << run.err;
    };
    HeldRun held({"clean", Input(), "--delete", "7", "-o", Out()});
    ASSERT_TRUE(held.ReachedTheCommit());
    const std::vector<std::string> temporary = leftOvers();
    ASSERT_EQ(temporary.size(), 1u);
    const fs::path path = folder_ / temporary[0];
    fs::last_write_time(path, twoDaysAgo);
    write("a.esd");  // the held run still writes it
    EXPECT_EQ(leftOvers(), temporary);

    held.Signal(SIGKILL);
    EXPECT_EQ(held.Release().signal, SIGKILL);
    EXPECT_EQ(ReadFile(path).size(), all_.size() - Record("STAT", {{"NAME", "rock6" + std::string(1, '\0')},
                                                                   {"MODL", std::string(1000, 'm')}}).size());
    fs::last_write_time(path, fs::file_time_type::clock::now());
    write("b.esd");  // a younger one may still be some run's
    EXPECT_EQ(leftOvers(), temporary);
    fs::last_write_time(path, twoDaysAgo);
    write("c.esd");
    EXPECT_TRUE(leftOvers().empty());
    EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"a.esd", "b.esd", "big.esp", "c.esd"}));
}

// Everything a run writes comes from one open FILE: another program that
// replaces FILE meanwhile goes unseen, one that changes it in place fails the
// run before OUT is touched.
TEST_F(InterruptedWriteTest, InputChangedWhileReadIsRefusedAndAReplacedOneIsUnseen) {
    const std::vector<std::string> clean{"clean", Input(), "--dirty", "--delete", "7", "-o", Out()};
    const CliRun reference = RunCli(clean);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string expected = ReadFile(Out());
    fs::remove(Out());

    const std::vector<std::vector<std::string>> commands{
        clean, {"clean", Input(), "--delete", "7", "-o", Out()}, {"header", Input(), "--sync", "-o", Out()}};
    for (const auto& command : commands) {
        HeldRun grown(command);
        ASSERT_TRUE(grown.ReachedTheCommit()) << command[0];
        std::ofstream(Input(), std::ios::binary | std::ios::app) << Record("STAT", {{"NAME", "late"}});
        const CliRun refused = grown.Release();
        EXPECT_EQ(refused.status, 1) << command[0];
        EXPECT_NE(refused.err.find("big.esp\" changed while it was read"), std::string::npos) << refused.err;
        EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"big.esp"}) << command[0];
        WriteFile(Input(), all_);
    }

    HeldRun replaced(clean);
    ASSERT_TRUE(replaced.ReachedTheCommit());
    WriteFile((folder_ / "new.esp").string(), HeaderRecord("Other", "Other"));
    fs::rename(folder_ / "new.esp", Input());
    const CliRun done = replaced.Release();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(ReadFile(Out()), expected);
}

}  // namespace
}  // namespace qm::test

#endif  // _WIN32
