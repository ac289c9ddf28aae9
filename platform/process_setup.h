#pragma once
// What a command-line program sets up before it reads its arguments and
// writes its output, the same on every system.
#include <string>
#include <vector>

namespace qm {

// The program's arguments (argv[0] included) as UTF-8. On Windows they come
// from the wide-character command line, so every file name survives.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Standard output and error carry the bytes as written: no line-end
// translation on Windows, and its console shows UTF-8.
void UseBinaryStandardStreams();

// Past a file-size limit (ulimit -f) a write fails like one on a full disk,
// and the temporary file is removed, instead of the process being killed.
void FailWritesPastFileSizeLimit();

}  // namespace qm
