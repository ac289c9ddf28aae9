/*
 * Converts between plugin records and JSON as a pipeline: one batch is read while the batch before
 * it is converted on other threads and the one before that is written. Input from a file or from
 * standard input is read by offset through one type, so it can be examined for its form, checked
 * and then read again from the start. Producers hand their bytes to a sink, and WriteOutputOf
 * decides whether that sink is a file, standard output or a buffer held until the end. Plugin
 * input must pass RequireWholeRecords before it is read in batches, since the batch reader relies
 * on the lengths in the record headers.
 */
#include "cli/convert_io.h"

#include <cstdio>
#include <cstring>
#include <future>
#include <optional>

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
#include "platform/usable_cpus.h"
#include "records/record_header.h"

namespace qm::cli {
namespace {

// Output gathers to about 1 MiB before it goes to the sink, which spares a write for each small
// record.
constexpr size_t kFlushBytes = size_t{1} << 20;
// Records are converted in batches of about this many bytes, each batch's
// records shared among the usable CPUs, the results written in order: the
// memory a conversion holds is a few batches, whatever the file's size.
constexpr size_t kBatchBytes = size_t{8} << 20;

// Runs work(first, end) over [0, count) in slices, one per worker, and
// waits for all. Slices are whole records, so each result stays in order.
void InSlices(size_t count, const std::function<void(size_t first, size_t end)>& work) {
    // At least one worker, even if the CPU count comes back as zero, and at most eight.
    const size_t workers = std::max<size_t>(1, std::min<size_t>(UsableCpuCount(), 8));
    // With fewer than two items per worker, starting threads is not worth it and the caller does
    // all the work. This also covers a count of zero.
    if (workers == 1 || count < 2 * workers) {
        work(0, count);
        return;
    }
    // Rounded up, so no item is left over. 20 items for 8 workers give slices of 3: the caller
    // takes 0 to 3, and six tasks take the rest, the last one just 18 to 20.
    const size_t slice = (count + workers - 1) / workers;
    std::vector<std::future<void>> running;
    for (size_t first = slice; first < count; first += slice)
        running.push_back(std::async(std::launch::async, work, first, std::min(count, first + slice)));
    // An exception is held back until all tasks are done, because they work on the caller's local
    // data. The caller's slice comes first in order, so its failure wins over later ones.
    std::exception_ptr failure;
    try {
        work(0, std::min(count, slice));
    } catch (...) {
        failure = std::current_exception();
    }
    // get() waits for the task and rethrows what it threw. The failure of the earliest slice is
    // kept and the others are dropped.
    for (std::future<void>& task : running) {
        try {
            task.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::string Quoted(const std::string& name) { return name == "-" ? "standard input" : "\"" + name + "\""; }

}  // namespace

// Standard input cannot be read twice, yet the callers start again at offset 0 after looking at
// the content, so all of it is taken into memory. A file is left on disk and read piece by piece.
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

// May return fewer bytes than asked for; zero means the end. Callers that need an exact number
// have to loop.
size_t ConvertInput::ReadSome(int64_t offset, char* buffer, size_t n) const {
    if (memory_) {
        // Tested before the subtraction below, which is unsigned and would wrap round for an
        // offset past the end.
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

// The first byte that is not white space decides. Input that is empty or all white space counts as
// a plugin, and so does JSON that starts with an object instead of an array.
bool ConvertInput::IsJson() const {
    char head[4096];
    int64_t offset = 0;
    for (;;) {
        const size_t got = ReadSome(offset, head, sizeof head);
        if (got == 0)
            return false;
        size_t i = 0;
        // The byte-order mark is skipped at the very start alone; further on, the same bytes mean
        // that this is not JSON.
        if (offset == 0 && got >= 3 && std::string_view(head, 3) == "\xEF\xBB\xBF")
            i = 3;
        for (; i < got; ++i) {
            const char c = head[i];
            if (c == '[')
                return true;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return false;
        }
        // The whole block was white space, so the search goes on in the next one.
        offset += static_cast<int64_t>(got);
    }
}

// Does nothing for input in memory or for a file already closed, so it may be called more than
// once.
void ConvertInput::Close() {
    if (!memory_ && file_.isOpen())
        file_.close();
}

// Goes from header to header without reading the data between them, so even a large file is
// checked quickly. An empty input passes, as zero records.
void RequireWholeRecords(const ConvertInput& input) {
    const int64_t size = input.size();
    int64_t offset = 0, records = 0;
    unsigned char header[kRecordHeaderSize];
    // Captures offset and records by reference, so the message tells where the walk stood when it
    // failed.
    auto fail = [&](const std::string& why) {
        throw CommandFailure(Quoted(input.name()) + " is damaged or not a TES3 plugin: reading stopped at offset " +
                             std::to_string(offset) + " after " + std::to_string(records) + " records (" + why + ")");
    };
    while (offset < size) {
        if (size - offset < static_cast<int64_t>(kRecordHeaderSize))
            fail("the file ends inside a record header");
        if (input.ReadSome(offset, reinterpret_cast<char*>(header), sizeof header) != sizeof header)
            fail("the file could not be read");
        // A tag is four printable ASCII characters. This stops text with line breaks, or a walk
        // that has lost its place, before the length is used.
        for (int i = 0; i < 4; ++i)
            if (header[i] < 0x20 || header[i] > 0x7E)
                fail("no record tag here");
        // The length includes the header, so adding it leads to the next record.
        const int64_t length = RecordLength(header);
        if (length > size - offset)
            fail("the record runs past the end of the file");
        offset += length;
        ++records;
    }
}

// The records of IN from `offset` on, read in one block of about
// kBatchBytes (a record larger than that alone).
std::vector<RawRecord> ReadBatch(const ConvertInput& input, int64_t& offset) {
    const int64_t size = input.size();
    // The block is cut by size and not at a record's end, so its tail may hold part of a record.
    std::string block(static_cast<size_t>(std::min<int64_t>(size - offset, static_cast<int64_t>(kBatchBytes))), '\0');
    // Reads until n bytes are there, since ReadSome may give fewer. The sizes were checked
    // beforehand, so an early end means the input has become shorter since.
    auto readExact = [&](int64_t at, char* to, size_t n) {
        for (size_t got = 0; got < n;) {
            const size_t read = input.ReadSome(at + static_cast<int64_t>(got), to + got, n - got);
            if (read == 0)
                throw CommandFailure(Quoted(input.name()) + " changed while it was read");
            got += read;
        }
    };
    readExact(offset, block.data(), block.size());
    std::vector<RawRecord> batch;
    size_t at = 0;
    // at is the place in the block and offset the same place in the input; both move by whole
    // records. The caller's offset thus ends at the first record not taken.
    while (offset < size) {
        // A header cut off by the block's end is left for the next batch. The first record is
        // taken in any case, or the caller would make no progress.
        if (at + kRecordHeaderSize > block.size() && !batch.empty())
            break;
        unsigned char header[kRecordHeaderSize];
        if (at + kRecordHeaderSize <= block.size())
            std::memcpy(header, block.data() + at, kRecordHeaderSize);
        else
            readExact(offset, reinterpret_cast<char*>(header), kRecordHeaderSize);
        const size_t length = static_cast<size_t>(RecordLength(header));
        // The same for the data. In a block of 8388608 bytes, a record of 1000 bytes at 8388000
        // has 608 of them here; it is left out and read whole at the start of the next block.
        if (at + length > block.size() && !batch.empty())
            break;
        RawRecord& raw = batch.emplace_back();
        raw.tag.assign(reinterpret_cast<const char*>(header), 4);
        // This word and the flags are carried along as they stand, because the conversion has to
        // give back the same bytes.
        raw.headerWord = ReadLittleEndian32(header + 8);
        raw.flags = RecordFlags(header);
        if (at + length <= block.size()) {
            raw.data.assign(block.data() + at + kRecordHeaderSize, length - kRecordHeaderSize);
        } else {
            // The first record is larger than the block, so its data is read straight from the
            // input into the record. at then lies past the block, which ends the batch in the next
            // round.
            raw.data.resize(length - kRecordHeaderSize);
            readExact(offset + static_cast<int64_t>(kRecordHeaderSize), raw.data.data(), raw.data.size());
        }
        at += length;
        offset += static_cast<int64_t>(length);
    }
    return batch;
}

// Expects input that RequireWholeRecords has passed. The batches may finish their work on several
// threads, but their texts are taken up in the order they were read.
int64_t PluginToJson(const ConvertInput& input, TextEncoding encoding, bool compact, const ByteSink& sink) {
    const int64_t size = input.size();
    std::string out = compact ? "[" : "[\n  ";
    int64_t offset = 0, records = 0;
    // Takes the batch by value: it runs on another thread, while the loop below goes on to read
    // the next one.
    auto convert = [&](std::vector<RawRecord> batch) {
        // Sized beforehand, so each slice writes to elements of its own and no lock is needed.
        std::vector<std::string> texts(batch.size());
        InSlices(batch.size(), [&](size_t first, size_t end) {
            std::string text;
            for (size_t i = first; i < end; ++i) {
                // Needed after the move below too, which leaves the string in an unspecified
                // state.
                text.clear();
                AppendLosslessRecordJson(text, batch[i], encoding);
                if (compact)
                    texts[i] = std::move(text);
                else
                    AppendIndented(texts[i], text, 1);
            }
        });
        return texts;
    };
    // Each batch is converted while the next is read and the last written.
    std::future<std::vector<std::string>> converting;
    auto write = [&](std::vector<std::string> texts) {
        for (const std::string& text : texts) {
            // The separator goes before a record, not after it, so no comma follows the last one.
            // The count runs on across batches, so a new batch does not start without a comma.
            if (records > 0)
                out += compact ? "," : ",\n  ";
            out += text;
            ++records;
            if (out.size() >= kFlushBytes) {
                sink(out);
                out.clear();
            }
        }
    };
    while (offset < size) {
        std::vector<RawRecord> batch = ReadBatch(input, offset);
        std::vector<std::string> done;
        // The finished texts must be fetched before converting is assigned again; otherwise the
        // assignment would wait for the old task and throw its result away. They are written after
        // the next task has started, so writing and converting overlap.
        const bool pending = converting.valid();
        if (pending)
            done = converting.get();
        converting = std::async(std::launch::async, convert, std::move(batch));
        if (pending)
            write(std::move(done));
    }
    // The loop writes a batch one round late, so the last one is still waiting here. Without any
    // record there is none.
    if (converting.valid())
        write(converting.get());
    out += compact ? "]\n" : "\n]\n";
    // An empty plugin has sent nothing to the sink yet, so the opening bracket can still be
    // replaced.
    if (records == 0)
        out = "[]\n";
    sink(out);
    return records;
}

namespace {

// One element of a JSON array of records, and the record built from it.
struct Element {
    // The element as it stood in the input, dropped once the record is built.
    std::string text;
    // Where the element begins in the input, for messages.
    int64_t line = 0, column = 0;
    std::string bytes;                 // the record built
    std::optional<std::string> note;   // written from edited fields
    std::optional<std::string> error;  // why it could not be built
};

// Runs on a worker thread and stores a fault in the element instead of throwing it. The writer
// goes through the elements in order, so the first fault in the input is reported whichever thread
// finishes first.
void BuildElement(Element& element, int64_t index, TextEncoding encoding) {
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(element.text);
    } catch (const nlohmann::json::parse_error& e) {
        int64_t line = element.line, column = element.column;
        for (size_t at = 0; at + 1 < e.byte && at < element.text.size(); ++at) {
            const unsigned char c = static_cast<unsigned char>(element.text[at]);
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        // The library's text starts with an identifier in brackets and a position within the
        // element. Both are cut off, up to the first colon and space after the bracket, since the
        // right position is given here.
        std::string what = e.what();
        if (const size_t colon = what.find(": ", what.find("]")); colon != std::string::npos)
            what = what.substr(colon + 2);
        element.error =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": malformed JSON (" + what + ")";
        return;
    }
    // Built when a message needs it. An element that is not an object, or has no type in text
    // form, is named by its number and line alone. The number counts from 0.
    auto name = [&] {
        const auto type = object.is_object() ? object.find("type") : object.end();
        std::string text = "record " + std::to_string(index);
        if (type != object.end() && type->is_string())
            text += " (" + type->get<std::string>() + " \"" + JsonRecordName(object) + "\")";
        return text + " at line " + std::to_string(element.line);
    };
    try {
        const RecordFromJsonResult result = LosslessRecordFromJson(object, encoding);
        if (result.fromFields)
            element.note = name() + ": written from its edited fields";
        AppendRecordBytes(element.bytes, result.record);
    } catch (const JsonFieldError& e) {
        element.error = name() + ": " + e.what();
    } catch (const nlohmann::json::exception& e) {
        // Thrown by the library itself, for example when a value has another type than the one
        // asked for.
        element.error = name() + ": " + e.what();
    }
    // Assigning a new string frees the memory, which clear() would keep while the element waits to
    // be written.
    element.text = std::string();
}

}  // namespace

// Records may already have gone to the sink when a later one turns out bad, so a caller that must
// not leave partial output has to hold back or discard what the sink received.
int64_t JsonToPlugin(const ConvertInput& input, TextEncoding encoding, const ByteSink& sink,
                     std::vector<std::string>& edited) {
    int64_t offset = 0;
    JsonArrayReader reader([&](char* buffer, size_t n) {
        const size_t got = input.ReadSome(offset, buffer, n);
        offset += static_cast<int64_t>(got);
        return got;
    });
    std::string out;
    int64_t records = 0;
    bool more = true;
    // The elements of the next batch, their texts only.
    auto readBatch = [&] {
        std::vector<Element> batch;
        size_t bytes = 0;
        try {
            // The limit is tested before an element is read, so a batch goes past it by one
            // element at most, and an element of any size still gets through.
            while (more && bytes < kBatchBytes) {
                Element element;
                if (!reader.Next(element.text)) {
                    more = false;
                    break;
                }
                element.line = reader.line();
                element.column = reader.column();
                bytes += element.text.size();
                batch.push_back(std::move(element));
            }
        } catch (const JsonSyntaxError& e) {
            // The records before it are checked first: the first fault is named.
            batch.push_back(Element{});
            batch.back().error = e.message;
            // The reader is not used again after a syntax error; the outer loop ends and the
            // batches already read are finished.
            more = false;
        }
        return batch;
    };
    auto build = [&](std::vector<Element> batch, int64_t firstIndex) {
        InSlices(batch.size(), [&](size_t first, size_t end) {
            for (size_t i = first; i < end; ++i) {
                Element& element = batch[i];
                // This element stands for a syntax error and has no text to parse.
                if (element.error)
                    continue;
                const int64_t index = firstIndex + static_cast<int64_t>(i);
                BuildElement(element, index, encoding);
            }
        });
        return batch;
    };
    auto write = [&](std::vector<Element> batch) {
        for (Element& element : batch) {
            // Reached after the elements before it have been written, so the fault named is the
            // first in the input. If another batch is being built at that moment, the destructor
            // of its future waits for it.
            if (element.error)
                throw CommandFailure(Quoted(input.name()) + ": " + *element.error);
            if (element.note)
                edited.push_back(*element.note);
            out += element.bytes;
            ++records;
            if (out.size() >= kFlushBytes) {
                sink(out);
                out.clear();
            }
        }
    };
    // Each batch is built while the next is read and the last written.
    std::future<std::vector<Element>> building;
    int64_t read = 0;
    while (more) {
        std::vector<Element> batch = readBatch();
        const size_t count = batch.size();
        std::vector<Element> done;
        const bool pending = building.valid();
        if (pending)
            done = building.get();
        // The number of the batch's first element is copied into the task, so read can be moved on
        // right after this.
        building = std::async(std::launch::async, build, std::move(batch), read);
        read += static_cast<int64_t>(count);
        if (pending)
            write(std::move(done));
    }
    if (building.valid())
        write(building.get());
    // Sends what is left below the flush size, which is nothing at all for an empty array.
    sink(out);
    return records;
}

// Holds all records in memory at once, unlike the two conversions above, which work in batches.
std::vector<RawRecord> ReadAllRecords(const ConvertInput& input, TextEncoding encoding) {
    std::vector<RawRecord> records;
    if (input.IsJson()) {
        std::string bytes;
        // Filled because JsonToPlugin asks for it; the notes are not passed on to the caller.
        std::vector<std::string> edited;
        JsonToPlugin(input, encoding, [&](std::string_view chunk) { bytes += chunk; }, edited);
        // These bytes were put together record by record just before, so the length in each header
        // leads to the next one.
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
        // The buffer already has its final size, and the loop fills it however small the pieces
        // are that ReadSome returns.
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

// Gives the same layout as PluginToJson, but on the calling thread and as one string, for records
// already in memory.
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

// Chooses where the produced bytes go and returns the number of records that produce reports. An
// exception from produce passes through to the caller.
int64_t WriteOutputOf(const std::string& out, bool force, ConvertInput& input,
                      const std::function<int64_t(const ByteSink&)>& produce, bool cannotFail) {
    // The caller vouches that produce will not fail midway, so the bytes are passed on as they
    // come and memory stays small.
    if (out == "-" && cannotFail) {
        StandardOutput stdoutText;
        return produce([&](std::string_view bytes) { stdoutText.Write(bytes); });
    }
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
                // Counted within this callback, so the position belongs to the one file being
                // written. The sink receives its chunks in order, and each goes where the one
                // before it ended.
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

// Goes to standard error, so a message does not mix with converted data on standard output.
void PrintError(const std::string& line) {
    std::fprintf(stderr, "quillmarsh-cli: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace qm::cli
