// Decoding every record of a large plugin with the schema, encoding it back,
// and listing its fields by path, against a walk of its subrecords alone:
// what `show`, `diff` and the field comparisons cost per megabyte.
//
//   quillmarsh_schema_bench [PLUGIN]   (generates the benchmark plugin if none given)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/best_of.h"
#include "bench/bench_arguments.h"
#include "bench/plugin_generator.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "records/record_header.h"
#include "records/subrecord_walk.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// The views point into the string given to Records, which must outlive them and stay unchanged;
// main keeps it as a const local.
struct Record {
    std::string_view tag;
    uint32_t flags;
    std::string_view data;
};

// Steps from header to header using the stored data sizes and stops at the first record that does
// not fit, so a damaged tail is left out and the records before it are kept.
std::vector<Record> Records(const std::string& bytes) {
    std::vector<Record> out;
    // p never passes the end, because a record is stepped over only after its whole length was
    // checked; the unsigned subtraction therefore cannot wrap.
    for (size_t p = 0; bytes.size() - p >= qm::kRecordHeaderSize;) {
        const uint32_t size = qm::ReadLittleEndian32(bytes.data() + p + qm::kRecordSizeAt);
        // Compares with the bytes left instead of adding size to p, so a huge stored size cannot
        // overflow the sum.
        if (size > bytes.size() - p - qm::kRecordHeaderSize)
            break;
        out.push_back({std::string_view(bytes).substr(p, 4), qm::ReadLittleEndian32(bytes.data() + p + qm::kRecordFlagsAt),
                       std::string_view(bytes).substr(p + qm::kRecordHeaderSize, size)});
        p += qm::kRecordHeaderSize + size;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures decoding, encoding and listing the fields of every record of a plugin.",
                   "quillmarsh_schema_bench"};
    usage.add_option("PLUGIN", given, "the plugin to measure; without it one of 100 MB is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;

    const fs::path folder = fs::temp_directory_path() / ("quillmarsh-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path plugin = qm::bench::BenchPlugin(given, folder / "large.esp");
    std::ifstream in(plugin, std::ios::binary);
    // The whole file is in memory before the first timing, so the loops below measure no file
    // reading.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Record> records = Records(bytes);
    const double mb = static_cast<double>(bytes.size()) / (1 << 20);

    size_t subrecords = 0;
    // Each timed loop resets its counter first, so after three runs it holds the count of one run
    // and not three times that.
    const double walk = BestSeconds(3, [&] {
        subrecords = 0;
        // The comma expression counts the subrecord and then returns true to go on with the walk.
        for (const Record& r : records)
            qm::ForEachSubrecord(r.data, [&](std::string_view, std::string_view) { return ++subrecords, true; });
    });
    // Counts the subrecords the decoder yields, to be held against the walk's count in the exit
    // code.
    size_t kept = 0;
    const double decode = BestSeconds(3, [&] {
        kept = 0;
        for (const Record& r : records)
            kept += qm::records::DecodeRecord(r.tag, r.flags, r.data).subrecords.size();
    });
    // Counts the records whose decoded form encodes back to exactly the bytes it came from.
    size_t same = 0;
    const double roundTrip = BestSeconds(3, [&] {
        same = 0;
        for (const Record& r : records)
            same += qm::records::EncodeRecordData(qm::records::DecodeRecord(r.tag, r.flags, r.data)) == r.data;
    });
    // The time includes the decoding, so the listing alone costs about this time less the decode
    // time.
    size_t fields = 0;
    const double list = BestSeconds(3, [&] {
        fields = 0;
        for (const Record& r : records)
            fields += qm::records::ListFields(qm::records::DecodeRecord(r.tag, r.flags, r.data)).size();
    });
    std::printf("%s: %.1f MB, %zu records, %zu subrecords, %zu fields\n", plugin.filename().string().c_str(), mb,
                records.size(), subrecords, fields);
    // All four rates divide the whole file's size, headers included, by the time, which keeps them
    // comparable with each other.
    std::printf("  subrecord walk        %7.3f s  %8.0f MB/s\n", walk, mb / walk);
    std::printf("  decode                %7.3f s  %8.0f MB/s\n", decode, mb / decode);
    std::printf("  decode + encode       %7.3f s  %8.0f MB/s  (%zu of %zu records byte for byte)\n", roundTrip,
                mb / roundTrip, same, records.size());
    std::printf("  decode + field list   %7.3f s  %8.0f MB/s\n", list, mb / list);
    fs::remove_all(folder);
    // Also serves as a check: the program succeeds only if each record came back byte for byte and
    // decoding found as many subrecords as the plain walk.
    return same == records.size() && kept == subrecords ? 0 : 1;
}
