#pragma once
// The text around records in a JSON file of the tes3conv form: the top-level
// array read one element at a time (so that memory holds one record's text,
// whatever the file's size), with the line and column where each starts for
// messages; and the indented layout that form prints (two spaces, one member
// or element a line, "key": value).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qm::cli {

// Thrown for text that is no JSON array of objects; says line and column.
struct JsonSyntaxError {
    std::string message;
    int64_t line = 0, column = 0;
};

// Reads chunks with `read` (returns 0 at the end).
class JsonArrayReader {
public:
    explicit JsonArrayReader(std::function<size_t(char* buffer, size_t n)> read) : read_(std::move(read)) {}

    // The next element's text, or false after the closing bracket and
    // nothing but white space after it. Throws JsonSyntaxError.
    bool Next(std::string& element);
    // Where the last element began (1-based).
    int64_t line() const { return startLine_; }
    int64_t column() const { return startColumn_; }

private:
    int Peek();
    int Get();
    void SkipSpace();
    [[noreturn]] void Fail(const std::string& problem) const;

    std::function<size_t(char*, size_t)> read_;
    std::string buffer_;
    size_t at_ = 0;
    bool ended_ = false, started_ = false, done_ = false;
    int64_t line_ = 1, column_ = 1, startLine_ = 1, startColumn_ = 1;
};

// Appends compact JSON text `compact` with the form's indentation, at
// nesting `depth` (its first line not indented).
void AppendIndented(std::string& out, std::string_view compact, int depth);

}  // namespace qm::cli
