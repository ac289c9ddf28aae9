#pragma once
// Errors raised by the file layer. Commands catch what they can handle;
// the rest reaches the editor's error report with the message as its text.
#include <stdexcept>
#include <string>

namespace qm {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fewer bytes remain than a read needs.
class ReadError : public FileError {
public:
    using FileError::FileError;
};

class WriteError : public FileError {
public:
    using FileError::FileError;
};

// A file could not be opened or created.
class OpenError : public FileError {
public:
    using FileError::FileError;
};

// An exclusive open found the file held by another process.
class FileInUseError : public OpenError {
public:
    using OpenError::OpenError;
};

// A pipe, a device or anything else that is not a plain file: it could block
// a read forever or read as empty, so it is refused before any read.
class NotRegularFileError : public OpenError {
public:
    using OpenError::OpenError;
};

}  // namespace qm

namespace qm {

// A write that must not replace anything found its destination taken.
class DestinationExistsError : public WriteError {
public:
    using WriteError::WriteError;
};

}  // namespace qm
