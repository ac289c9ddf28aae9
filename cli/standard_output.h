#pragma once
// Command output gathered in large blocks and written to standard output,
// so that listing 300k rows costs a few hundred writes, not 300k.
#include <string>
#include <string_view>

namespace qm::cli {

class StandardOutput {
public:
    StandardOutput() = default;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;
    // Whatever is still pending goes out, also when a command fails midway.
    ~StandardOutput();

    std::string& text() { return pending_; }
    // Call after each line: writes once enough has gathered.
    void LineDone() {
        if (pending_.size() >= kBlockBytes)
            Flush();
    }
    // Throws CommandFailure when standard output refuses the bytes.
    void Flush();
    // Writes what is pending, then `block`, at once.
    void Write(std::string_view block);

private:
    static constexpr size_t kBlockBytes = size_t{1} << 20;
    std::string pending_;
};

// One line to standard output, such as "Saved " and a file name.
void PrintLine(const std::string& line);

}  // namespace qm::cli
