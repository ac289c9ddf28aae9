// Built into a test copy of quillmarsh-cli: when the test hands it a socket
// as descriptor 3, every write stops just before its commit, says "r" on the
// socket and waits for a byte back. The test then acts at that exact moment
// (creates OUT, sends a signal) without timing anything.
#include <fcntl.h>
#include <unistd.h>

#include "platform/atomic_writer.h"

namespace {

constexpr int kGateFd = 3;

void WaitAtTheGate(const std::filesystem::path&) {
    char byte = 'r';
    if (::write(kGateFd, &byte, 1) != 1)
        return;
    (void)::read(kGateFd, &byte, 1);
}

const bool kInstalled = [] {
    if (::fcntl(kGateFd, F_GETFD) != -1)
        qm::SetBeforeCommitHook(&WaitAtTheGate);
    return true;
}();

}  // namespace
