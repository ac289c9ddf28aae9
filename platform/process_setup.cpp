#include "platform/process_setup.h"

namespace qm {

// POSIX arguments and streams are bytes already.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseBinaryStandardStreams() {}

}  // namespace qm
