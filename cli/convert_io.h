#pragma once
// The two directions of `convert` over its input and output: a plugin read
// record by record into JSON text, and a JSON array read element by element
// into records. Also used by merge3, which reads plugins or JSON alike.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"
#include "cli/plugin_json.h"
#include "platform/file.h"

namespace qm::cli {

// IN: a file read in place, or standard input held in memory.
class ConvertInput {
public:
    // Throws CommandFailure naming IN when it cannot be opened.
    static ConvertInput Open(const std::string& name);
    const std::string& name() const { return name_; }
    int64_t size() const;
    size_t ReadSome(int64_t offset, char* buffer, size_t n) const;
    // Its first text, past white space and a byte-order mark, is '['.
    bool IsJson() const;
    void Close();

private:
    std::string name_;
    bool memory_ = false;
    std::string bytes_;
    File file_;
};

using ByteSink = std::function<void(std::string_view bytes)>;

// Throws CommandFailure naming IN when it does not read to its end as whole
// records, so that nothing is written from a damaged plugin.
void RequireWholeRecords(const ConvertInput& input);

// Returns the number of records written.
int64_t PluginToJson(const ConvertInput& input, TextEncoding encoding, bool compact, const ByteSink& sink);
// `edited` gets a line for each record written from its edited fields.
int64_t JsonToPlugin(const ConvertInput& input, TextEncoding encoding, const ByteSink& sink,
                     std::vector<std::string>& edited);

// Every record of IN, a plugin or JSON. Throws CommandFailure naming IN.
std::vector<RawRecord> ReadAllRecords(const ConvertInput& input, TextEncoding encoding);
// The records as JSON text (the form, indented unless `compact`).
std::string RecordsAsJson(const std::vector<RawRecord>& records, TextEncoding encoding, bool compact);

// Runs `produce` into OUT (beside, then replaced) or, for "-", into
// standard output: held until whole, unless `cannotFail` (JSON of a plugin
// already checked whole), which streams. Returns what `produce` returns.
int64_t WriteOutputOf(const std::string& out, bool force, ConvertInput& input,
                      const std::function<int64_t(const ByteSink&)>& produce, bool cannotFail = false);

void PrintError(const std::string& line);

}  // namespace qm::cli
