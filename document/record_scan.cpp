#include "document/record_scan.h"

#include <algorithm>

#include "document/record_label.h"
#include "document/record_types.h"
#include "document/working_stream.h"

namespace qm {
namespace {

constexpr int64_t kWindowBytes = int64_t{256} << 10;  // small enough to stay in cache while the walk reads it

// A read-ahead window over the file: bytes(offset, n) serves any range that
// lies within the file, refilling the window from `offset` when needed.
class Window {
public:
    Window(const File& file, const ScanOptions& options)
        : file_(file), fileSize_(options.size >= 0 ? options.size : file.size()), beforeRead_(options.beforeRead) {}

    int64_t fileSize() const { return fileSize_; }

    // Requires offset + n <= fileSize(); the pointer stays valid until the next call.
    const unsigned char* bytes(int64_t offset, int64_t n) {
        if (offset < start_ || offset + n > start_ + length_) {
            int64_t want = std::min(std::max(n, kWindowBytes), fileSize_ - offset);
            if (static_cast<int64_t>(buffer_.size()) < want)
                buffer_.resize(static_cast<size_t>(want));
            if (beforeRead_)
                beforeRead_(offset + want);
            file_.readExact(offset, buffer_.data(), static_cast<size_t>(want));
            start_ = offset;
            length_ = want;
        }
        return buffer_.data() + (offset - start_);
    }

private:
    const File& file_;
    int64_t fileSize_;
    const std::function<void(int64_t)>& beforeRead_;
    std::vector<unsigned char> buffer_;
    int64_t start_ = 0;
    int64_t length_ = 0;
};

const uint32_t kFoldedSchd = FoldedTag("schd");
const uint32_t kFoldedName = FoldedTag("name");
const uint32_t kFoldedFnam = FoldedTag("fnam");

// A first guess at the row count, so the rows rarely move while they grow.
size_t ExpectedRows(int64_t fileSize) { return static_cast<size_t>(std::min<int64_t>(fileSize / 256, 4'000'000)); }

}  // namespace

ScanResult ScanRecords(const File& file) { return ScanRecords(file, ScanOptions{}); }

ScanResult ScanRecords(const File& file, const ScanOptions& options) {
    ScanResult result;
    Window window(file, options);
    const int64_t size = window.fileSize();
    if (!options.onRow)
        result.rows.reserve(ExpectedRows(size));
    int64_t o = 0;
    int64_t sequence = 0;
    // Rows handed to a callback reuse one row; without text it needs no reset.
    RecordRow reused;
    try {
        while (o < size) {
            result.stopOffset = o;
            if (size - o < 8)
                throw PastEndError(file.path(), o + 8);
            const unsigned char* header = window.bytes(o, 8);
            RecordRow fresh;
            RecordRow& row = options.onRow ? reused : fresh;
            if (options.onRow && options.keepText) {
                row.id = std::string_view();
                row.name = std::string_view();
            }
            std::copy(header, header + 4, row.tagBytes.begin());
            const int64_t recordSize = ReadLittleEndian32(header + 4);
            // A record cut by the end of the file is damage, not a record.
            const int64_t end = o + 16 + recordSize;
            if (end > size)
                throw PastEndError(file.path(), end);
            const bool isScript = row.tag() == "SCPT";
            const uint32_t idTag = isScript ? kFoldedSchd : kFoldedName;

            // One walk serves both lookups: the ID lookup fails if a read fails
            // before its match, the name lookup likewise before its own.
            bool idFound = false, nameFound = false;
            int64_t p = o + 16;
            while (p < end && !(idFound && nameFound)) {
                if (size - p < 8)
                    throw PastEndError(file.path(), p + 8);
                const unsigned char* sub = window.bytes(p, 8);
                const uint32_t subTag = FoldedTag(reinterpret_cast<const char*>(sub));
                const int64_t dataLength = ReadLittleEndian32(sub + 4);
                if (dataLength > size - (p + 8))
                    throw PastEndError(file.path(), p + 8 + dataLength);
                const bool isId = !idFound && subTag == idTag;
                const bool isName = !nameFound && subTag == kFoldedFnam;
                if (!options.keepText) {
                    idFound |= isId;
                    nameFound |= isName;
                } else if (isId || isName) {
                    const auto* data = reinterpret_cast<const char*>(window.bytes(p + 8, dataLength));
                    if (isId) {
                        row.id.assign(data, static_cast<size_t>(dataLength));
                        idFound = true;
                    }
                    if (isName) {
                        row.name.assign(data, static_cast<size_t>(dataLength));
                        nameFound = true;
                    }
                }
                p += 8 + dataLength;
            }
            row.offset = o;
            row.length = 16 + recordSize;
            row.sequence = sequence++;
            row.typeIndex = TypeIndexOfFolded(FoldedTag(row.tagBytes.data()));
            std::string label;
            if (options.keepText && MayHaveLabel(row.tag())) {
                const auto* data = reinterpret_cast<const char*>(window.bytes(o + 16, recordSize));
                label = RecordLabel(row.tag(), std::string_view(data, static_cast<size_t>(recordSize)));
            }
            ++result.rowsRead;
            if (options.onRow) {
                options.onRow(row, label);
            } else {
                if (!label.empty())
                    result.labels.emplace(row.sequence, std::move(label));
                result.rows.push_back(std::move(row));
            }
            o += 16 + recordSize;
        }
    } catch (const ReadError& e) {
        result.failed = true;
        result.error = e.what();
    }
    return result;
}

}  // namespace qm
