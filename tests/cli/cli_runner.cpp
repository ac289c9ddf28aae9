/*
 * Starts the tool with fork and exec and gathers its two output streams through descriptors that
 * the parent keeps. StartCli makes a pipe for each stream, or a raw pseudo-terminal for standard
 * output, and hands back the reading ends with the process id. Finish polls both until each has
 * ended and only then reaps the child. A StartedCli goes to Finish exactly once, because Finish
 * closes its descriptors and waits for its process.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <termios.h>

namespace qm::test {
namespace {

// A pseudo-terminal `columns` wide whose output is not translated, so the
// bytes read from its master are those the program wrote. Returns the
// master; `terminal` gets the terminal's own side for the child.
int OpenTerminal(unsigned short columns, int& terminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        throw std::runtime_error("pseudo-terminal cannot be opened");
    termios mode{};
    ::tcgetattr(terminal, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(terminal, TCSANOW, &mode);
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ::ioctl(terminal, TIOCSWINSZ, &size);
    return master;
}

}  // namespace

StartedCli StartCli(const std::vector<std::string>& args, const CliLimits& limits) {
    int outPipe[2], errPipe[2];
    if (limits.terminalColumns > 0)
        outPipe[0] = OpenTerminal(limits.terminalColumns, outPipe[1]);
    else if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // pointers borrows the characters of argv's strings, so argv must not change once the loop
    // below has run. Both are built before the fork, which leaves the child nothing to allocate.
    std::vector<std::string> argv{limits.gateFd >= 0 ? QUILLMARSH_CLI_GATED_PATH : QUILLMARSH_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    const pid_t pid = ::fork();
    // The copies dup2 makes do not carry close-on-exec, so 1 and 2 survive the exec while the
    // original descriptors close by themselves.
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        if (limits.gateFd >= 0)
            ::dup2(limits.gateFd, 3);
        // A test run from a background job inherits ignored interrupts.
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            ::signal(sig, SIG_DFL);
        if (limits.maxFileBytes >= 0) {
            rlimit limit{static_cast<rlim_t>(limits.maxFileBytes), static_cast<rlim_t>(limits.maxFileBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.timeoutSeconds > 0)
            ::alarm(limits.timeoutSeconds);  // kept across exec; SIGALRM ends the process
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's own writing ends are closed by now. With one left open, Finish would wait
    // forever for the end of that stream.
    return {pid, outPipe[0], errPipe[0]};
}

// Both streams are drained together: a child blocked on a full error pipe would never end its
// output if the two were read in turn.
CliRun Finish(StartedCli started) {
    CliRun run;
    pollfd fds[2] = {{started.outFd, POLLIN, 0}, {started.errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // poll skips a negative descriptor and reports no events for it, so a stream that has
            // ended stays quiet.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // A hang-up without data also comes here. The read then gives 0 for a pipe, or an
            // error for a Linux terminal whose other side is closed, and both count as the end.
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    // An exit with 1 gives status 1 and signal 0; an alarm that runs out gives status -1 and
    // signal SIGALRM.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

}  // namespace qm::test
