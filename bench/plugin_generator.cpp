/*
 * Writes a synthetic plugin as a stream of tagged records. GenerateLargePlugin asks a Generator
 * for one record at a time, the Generator fills its RecordBuilder with subrecords, and the builder
 * wraps them in a record header and appends them to a shared buffer that is written out in blocks
 * of about 8 MiB. Small records supply the count and large landscapes supply the bytes. The
 * content follows from the record number and a seeded random engine, so the same options give the
 * same plugin with the same standard library.
 */
#include "bench/plugin_generator.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::bench {
namespace {

// Appends the low byte first whatever the host's byte order: 300 becomes 2C 01 00 00.
void putLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Collects the subrecords of one record at a time; appendTo empties it, so one builder serves the
// whole plugin.
class RecordBuilder {
public:
    // Adds four tag characters, a 32-bit size and the data, so three bytes of data take 11. The
    // tag must have at least four characters, since exactly four are read.
    RecordBuilder& sub(const char* tag, const std::string& data) {
        data_.append(tag, 4);
        putLe32(data_, static_cast<uint32_t>(data.size()));
        data_ += data;
        return *this;
    }
    RecordBuilder& sub(const char* tag, size_t size, char fill) { return sub(tag, std::string(size, fill)); }
    // Writes a 16-byte header (tag, size, eight zero bytes) and then the data. The size leaves the
    // header out, so it is only known once all subrecords are in.
    void appendTo(std::string& out, const char* tag) {
        out.append(tag, 4);
        putLe32(out, static_cast<uint32_t>(data_.size()));
        out.append(8, '\0');
        out += data_;
        data_.clear();
    }

private:
    std::string data_;
};

// The one-character string is built by count because a "\0" literal would be taken as empty and
// add nothing.
std::string zstr(const std::string& s) { return s + std::string(1, '\0'); }

// Average size of the small records below; the landscapes fill the rest.
constexpr int64_t kLandscapeBytes = 4232 + 12675 + 12675 + 512 + 1137 + 81 + 16 + 8 * 8 + 16;

// Holds the random engine and the builder across records, so the order of the calls decides what
// is made.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // HEDR has fixed widths, 4 + 4 + 32 + 256 + 4 = 300 bytes, which is why both texts are padded
    // with zeros by resize.
    void header(std::string& out, int64_t records) {
        std::string hedr("\x66\x66\xa6\x3f", 4);
        putLe32(hedr, 0);
        std::string author = "Benchmark generator";
        author.resize(32, '\0');
        std::string description = "A large plugin made for measuring open, scan and save.";
        description.resize(256, '\0');
        hedr += author + description;
        putLe32(hedr, static_cast<uint32_t>(records));
        builder_.sub("HEDR", hedr);
        for (const char* master : {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"})
            builder_.sub("MAST", zstr(master)).sub("DATA", 8, '\0');
        builder_.appendTo(out, "TES3");
    }

    // The remainder and quotient by 97 give each n its own pair: 200 becomes 6 and 2. With its
    // headers the record takes 30259 bytes, a little under kLandscapeBytes.
    void landscape(std::string& out, int64_t n) {
        std::string intv;
        putLe32(intv, static_cast<uint32_t>(n % 97));
        putLe32(intv, static_cast<uint32_t>(n / 97));
        builder_.sub("INTV", intv).sub("DATA", 4, '\x09').sub("VNML", 12675, 'n').sub("VHGT", 4232, 'h')
            .sub("WNAM", 81, 'w').sub("VCLR", 12675, 'c').sub("VTEX", 512, 't');
        builder_.appendTo(out, "LAND");
    }

    // One of the common small records, chosen by weight.
    void smallRecord(std::string& out, int64_t n) {
        const std::string id = "bench_" + std::to_string(n);
        switch (pick()) {
        case 0:  // static
            builder_.sub("NAME", zstr(id)).sub("MODL", zstr("x\\bench\\" + id + ".nif"));
            builder_.appendTo(out, "STAT");
            break;
        case 1:  // dialogue topic
            builder_.sub("NAME", zstr("topic " + id)).sub("DATA", 1, '\0');
            builder_.appendTo(out, "DIAL");
            break;
        case 2:  // info
            builder_.sub("INAM", zstr(id)).sub("PNAM", zstr(id + "p")).sub("NNAM", zstr(id + "n"))
                .sub("DATA", 12, '\0').sub("ONAM", zstr("npc_" + std::to_string(n % 500)))
                .sub("NAME", std::string(40 + n % 200, 'r'));
            builder_.appendTo(out, "INFO");
            break;
        case 3:  // npc
            builder_.sub("NAME", zstr("npc_" + id)).sub("FNAM", zstr("Npc " + std::to_string(n)))
                .sub("MODL", zstr("b\\npc.nif")).sub("RNAM", zstr("Dark Elf")).sub("CNAM", zstr("Warrior"))
                .sub("ANAM", zstr("Hlaalu")).sub("BNAM", zstr("b_n_dark elf_m_head_01"))
                .sub("NPDT", 52, '\x10').sub("FLAG", 4, '\0');
            // Gives 0 to 5 of these by record number, so that records of one kind differ in size.
            for (int i = 0; i < static_cast<int>(n % 6); ++i)
                builder_.sub("NPCO", 36, 'i');
            builder_.appendTo(out, "NPC_");
            break;
        case 4: {  // script
            std::string schd = id;
            // Pads the id to 32 bytes; the 20 zeros after it bring SCHD to 52.
            schd.resize(32, '\0');
            schd += std::string(20, '\0');
            builder_.sub("SCHD", schd).sub("SCVR", std::string(30, 'v'))
                .sub("SCDT", std::string(60 + n % 300, 'd')).sub("SCTX", std::string(80 + n % 600, 's'));
            builder_.appendTo(out, "SCPT");
            break;
        }
        case 5:  // cell
            builder_.sub("NAME", zstr("Cell " + std::to_string(n))).sub("DATA", 12, '\0')
                .sub("RGNN", zstr("Ascadian Isles Region"));
            // Each of the 0 to 3 references is a run of FRMR, NAME and DATA, in that order.
            for (int i = 0; i < static_cast<int>(n % 4); ++i)
                builder_.sub("FRMR", 4, 'f').sub("NAME", zstr("bench_ref")).sub("DATA", 24, 'p');
            builder_.appendTo(out, "CELL");
            break;
        default:  // misc items, lights, doors, containers
            builder_.sub("NAME", zstr(id)).sub("MODL", zstr("m\\misc.nif")).sub("FNAM", zstr("Thing " + id))
                .sub("MCDT", 12, '\0').sub("ITEX", zstr("m\\misc.dds"));
            // The four kinds share the same subrecords and differ only in the tag; n must not be
            // negative here.
            builder_.appendTo(out, kMiscTags[n % 4]);
            break;
        }
    }

private:
    // The position of a weight is the case number in smallRecord, and the last one, 6, falls to
    // the default. The weights add up to 100, so they read as percentages: 30 in 100 are infos. A
    // new weight needs its own case before the default.
    int pick() {
        static const std::vector<int> weights{25, 5, 30, 12, 5, 8, 15};
        std::discrete_distribution<int> d(weights.begin(), weights.end());
        return d(rng_);
    }

    static constexpr const char* kMiscTags[4] = {"MISC", "LIGH", "DOOR", "CONT"};
    std::mt19937 rng_;
    RecordBuilder builder_;
};

}  // namespace

GeneratedPlugin GenerateLargePlugin(const std::filesystem::path& out, const GeneratorOptions& options) {
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot create " + out.string());
    Generator gen(options.seed);
    std::string buffer;
    // One MiB more than the flush threshold, so the record that crosses the threshold fits without
    // the buffer growing.
    buffer.reserve(size_t{9} << 20);
    GeneratedPlugin result;
    // Bytes are counted only when they are written, so the size so far is result.bytes plus what
    // the buffer holds.
    auto flush = [&](bool force) {
        if (force || buffer.size() >= (size_t{8} << 20)) {
            file.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            result.bytes += static_cast<int64_t>(buffer.size());
            buffer.clear();
        }
    };
    gen.header(buffer, options.records);
    result.records = 1;

    // Spread the landscapes evenly so the file keeps a mix of sizes throughout.
    constexpr int64_t kSmallAverage = 150;
    // The bytes that small records are not expected to fill are shared out among landscapes. The
    // defaults leave 104857600 - 45000000 = 59857600 bytes, which gives 1905 landscapes, one in
    // every 157 records.
    const int64_t landscapes = std::max<int64_t>(0, (options.targetBytes - options.records * kSmallAverage) / kLandscapeBytes);
    // Zero means no landscapes and avoids dividing by zero; the minimum of 1 covers a target so
    // large that every record becomes a landscape.
    const int64_t landEvery = landscapes > 0 ? std::max<int64_t>(1, options.records / landscapes) : 0;
    for (int64_t n = 0; n < options.records; ++n) {
        if (landEvery > 0 && n % landEvery == landEvery - 1)
            gen.landscape(buffer, n);
        else
            gen.smallRecord(buffer, n);
        ++result.records;
        flush(false);
    }
    // Makes up what the estimate left short, going past the target by less than one landscape.
    // Counting on from options.records keeps the landscape coordinates from repeating.
    for (int64_t n = options.records; result.bytes + static_cast<int64_t>(buffer.size()) < options.targetBytes; ++n) {
        gen.landscape(buffer, n);
        ++result.records;
        flush(false);
    }
    // Writes the rest, which is usually below the threshold.
    flush(true);
    // A stream keeps its error state, so this one check also catches a block that failed earlier.
    if (!file.flush())
        throw std::runtime_error("cannot write " + out.string());
    return result;
}

// A given path is returned as it is, without a look at the disk. Otherwise the plugin is made with
// the default options and left in place for the caller.
std::filesystem::path BenchPlugin(const std::string& given, const std::filesystem::path& generated) {
    if (!given.empty())
        return given;
    const GeneratedPlugin made = GenerateLargePlugin(generated);
    std::printf("generated %s: %lld records, %.1f MB\n", generated.string().c_str(), static_cast<long long>(made.records),
                static_cast<double>(made.bytes) / 1048576.0);
    return generated;
}

}  // namespace qm::bench
