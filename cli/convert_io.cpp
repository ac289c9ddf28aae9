#include "cli/convert_io.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/cli_errors.h"
#include "cli/input_plugin.h"
#include "cli/json_layout.h"
#include "cli/output_file.h"
#include "cli/plugin_json.h"
#include "cli/record_from_json.h"
#include "cli/standard_output.h"
#include "platform/atomic_writer.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "platform/standard_input.h"
#include "records/record_header.h"

namespace qm::cli {
namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;

std::string Quoted(const std::string& name) { return name == "-" ? "standard input" : "\"" + name + "\""; }

}  // namespace

ConvertInput ConvertInput::Open(const std::string& name) {
    ConvertInput input;
    input.name_ = name;
    if (name == "-") {
        input.memory_ = true;
        try {
            input.bytes_ = ReadAllStandardInput();
        } catch (const FileError& e) {
            throw CommandFailure(e.what());
        }
        return input;
    }
    input.file_ = OpenInput(PathFromText(name));
    return input;
}

int64_t ConvertInput::size() const { return memory_ ? static_cast<int64_t>(bytes_.size()) : file_.size(); }

size_t ConvertInput::ReadSome(int64_t offset, char* buffer, size_t n) const {
    if (memory_) {
        if (offset >= static_cast<int64_t>(bytes_.size()))
            return 0;
        const size_t got = std::min(n, bytes_.size() - static_cast<size_t>(offset));
        std::copy_n(bytes_.data() + offset, got, buffer);
        return got;
    }
    try {
        return file_.readSome(offset, buffer, n);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
}

bool ConvertInput::IsJson() const {
    char head[4096];
    int64_t offset = 0;
    for (;;) {
        const size_t got = ReadSome(offset, head, sizeof head);
        if (got == 0)
            return false;
        size_t i = 0;
        if (offset == 0 && got >= 3 && std::string_view(head, 3) == "\xEF\xBB\xBF")
            i = 3;
        for (; i < got; ++i) {
            const char c = head[i];
            if (c == '[')
                return true;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return false;
        }
        offset += static_cast<int64_t>(got);
    }
}

void ConvertInput::Close() {
    if (!memory_ && file_.isOpen())
        file_.close();
}

void RequireWholeRecords(const ConvertInput& input) {
    const int64_t size = input.size();
    int64_t offset = 0, records = 0;
    unsigned char header[kRecordHeaderSize];
    auto fail = [&](const std::string& why) {
        throw CommandFailure(Quoted(input.name()) + " is damaged or not a TES3 plugin: reading stopped at offset " +
                             std::to_string(offset) + " after " + std::to_string(records) + " records (" + why + ")");
    };
    while (offset < size) {
        if (size - offset < static_cast<int64_t>(kRecordHeaderSize))
            fail("the file ends inside a record header");
        if (input.ReadSome(offset, reinterpret_cast<char*>(header), sizeof header) != sizeof header)
            fail("the file could not be read");
        for (int i = 0; i < 4; ++i)
            if (header[i] < 0x20 || header[i] > 0x7E)
                fail("no record tag here");
        const int64_t length = RecordLength(header);
        if (length > size - offset)
            fail("the record runs past the end of the file");
        offset += length;
        ++records;
    }
}

int64_t PluginToJson(const ConvertInput& input, TextEncoding encoding, bool compact, const ByteSink& sink) {
    const int64_t size = input.size();
    std::string out = compact ? "[" : "[\n  ";
    std::string record, text;
    int64_t offset = 0, records = 0;
    while (offset < size) {
        unsigned char header[kRecordHeaderSize];
        input.ReadSome(offset, reinterpret_cast<char*>(header), sizeof header);
        RawRecord raw;
        raw.tag.assign(reinterpret_cast<const char*>(header), 4);
        raw.headerWord = ReadLittleEndian32(header + 8);
        raw.flags = RecordFlags(header);
        raw.data.resize(static_cast<size_t>(RecordLength(header)) - kRecordHeaderSize);
        size_t got = 0;
        while (got < raw.data.size()) {
            const size_t n = input.ReadSome(offset + static_cast<int64_t>(kRecordHeaderSize + got), raw.data.data() + got,
                                            raw.data.size() - got);
            if (n == 0)
                throw CommandFailure(Quoted(input.name()) + " changed while it was read");
            got += n;
        }
        offset += static_cast<int64_t>(kRecordHeaderSize + raw.data.size());
        if (records > 0)
            out += compact ? "," : ",\n  ";
        text.clear();
        AppendLosslessRecordJson(text, raw, encoding);
        if (compact)
            out += text;
        else
            AppendIndented(out, text, 1);
        ++records;
        if (out.size() >= kFlushBytes) {
            sink(out);
            out.clear();
        }
    }
    out += compact ? "]\n" : "\n]\n";
    if (records == 0)
        out = "[]\n";
    sink(out);
    return records;
}

int64_t JsonToPlugin(const ConvertInput& input, TextEncoding encoding, const ByteSink& sink,
                     std::vector<std::string>& edited) {
    int64_t offset = 0;
    JsonArrayReader reader([&](char* buffer, size_t n) {
        const size_t got = input.ReadSome(offset, buffer, n);
        offset += static_cast<int64_t>(got);
        return got;
    });
    std::string element, out;
    int64_t records = 0;
    try {
        while (reader.Next(element)) {
            nlohmann::json object;
            try {
                object = nlohmann::json::parse(element);
            } catch (const nlohmann::json::parse_error& e) {
                const auto [line, column] = reader.PositionIn(element, e.byte > 0 ? e.byte - 1 : 0);
                std::string what = e.what();
                if (const size_t colon = what.find(": ", what.find("]")); colon != std::string::npos)
                    what = what.substr(colon + 2);
                throw CommandFailure(Quoted(input.name()) + ": line " + std::to_string(line) + ", column " +
                                     std::to_string(column) + ": malformed JSON (" + what + ")");
            }
            auto name = [&] {
                const auto type = object.is_object() ? object.find("type") : object.end();
                std::string text = "record " + std::to_string(records);
                if (type != object.end() && type->is_string())
                    text += " (" + type->get<std::string>() + " \"" + JsonRecordName(object) + "\")";
                return text + " at line " + std::to_string(reader.line());
            };
            RecordFromJsonResult result;
            try {
                result = LosslessRecordFromJson(object, encoding);
            } catch (const JsonFieldError& e) {
                throw CommandFailure(Quoted(input.name()) + ": " + name() + ": " + e.what());
            }
            if (result.fromFields)
                edited.push_back(name() + ": written from its edited fields");
            AppendRecordBytes(out, result.record);
            ++records;
            if (out.size() >= kFlushBytes) {
                sink(out);
                out.clear();
            }
        }
    } catch (const JsonSyntaxError& e) {
        throw CommandFailure(Quoted(input.name()) + ": " + e.message);
    }
    sink(out);
    return records;
}

std::vector<RawRecord> ReadAllRecords(const ConvertInput& input, TextEncoding encoding) {
    std::vector<RawRecord> records;
    if (input.IsJson()) {
        std::string bytes;
        std::vector<std::string> edited;
        JsonToPlugin(input, encoding, [&](std::string_view chunk) { bytes += chunk; }, edited);
        for (size_t at = 0; at < bytes.size();) {
            const auto* header = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            RawRecord raw{std::string(bytes.data() + at, 4), ReadLittleEndian32(header + 8), RecordFlags(header),
                          bytes.substr(at + kRecordHeaderSize, static_cast<size_t>(RecordLength(header)) - kRecordHeaderSize)};
            at += static_cast<size_t>(RecordLength(header));
            records.push_back(std::move(raw));
        }
        return records;
    }
    RequireWholeRecords(input);
    const int64_t size = input.size();
    for (int64_t offset = 0; offset < size;) {
        unsigned char header[kRecordHeaderSize];
        input.ReadSome(offset, reinterpret_cast<char*>(header), sizeof header);
        RawRecord raw{std::string(reinterpret_cast<const char*>(header), 4), ReadLittleEndian32(header + 8),
                      RecordFlags(header), std::string(static_cast<size_t>(RecordLength(header)) - kRecordHeaderSize, '\0')};
        size_t got = 0;
        while (got < raw.data.size()) {
            const size_t n = input.ReadSome(offset + static_cast<int64_t>(kRecordHeaderSize + got), raw.data.data() + got,
                                            raw.data.size() - got);
            if (n == 0)
                throw CommandFailure(Quoted(input.name()) + " changed while it was read");
            got += n;
        }
        offset += static_cast<int64_t>(kRecordHeaderSize + raw.data.size());
        records.push_back(std::move(raw));
    }
    return records;
}

std::string RecordsAsJson(const std::vector<RawRecord>& records, TextEncoding encoding, bool compact) {
    std::string out = compact ? "[" : "[\n  ", text;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            out += compact ? "," : ",\n  ";
        text.clear();
        AppendLosslessRecordJson(text, records[i], encoding);
        if (compact)
            out += text;
        else
            AppendIndented(out, text, 1);
    }
    out += compact ? "]\n" : "\n]\n";
    return records.empty() ? "[]\n" : out;
}

int64_t WriteOutputOf(const std::string& out, bool force, ConvertInput& input,
                      const std::function<int64_t(const ByteSink&)>& produce) {
    if (out == "-") {
        // Held whole, so that a failure midway writes nothing.
        std::string held;
        const int64_t records = produce([&](std::string_view bytes) { held += bytes; });
        StandardOutput stdoutText;
        stdoutText.Write(held);
        return records;
    }
    int64_t records = 0;
    const std::filesystem::path path = PathFromText(out);
    WriteOutput(
        force,
        [&](const AtomicWriteOptions& writeOptions) {
            WriteAtomically(path, writeOptions, [&](File& file) {
                int64_t at = 0;
                records = produce([&](std::string_view bytes) {
                    file.writeExact(at, bytes.data(), bytes.size());
                    at += static_cast<int64_t>(bytes.size());
                });
            });
        },
        [&input] { input.Close(); });
    return records;
}

void PrintError(const std::string& line) {
    std::fprintf(stderr, "quillmarsh-cli: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace qm::cli
