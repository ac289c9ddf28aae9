#pragma once
// Builds plugin bytes for tests: records of subrecords, header records and
// deliberately damaged layouts.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace qm::test {

inline std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string Subrecord(const std::string& tag, const std::string& data) {
    return tag + Le32(static_cast<uint32_t>(data.size())) + data;
}

// A record: tag, size, 8 uninterpreted bytes (flags), then the data.
inline std::string Record(const std::string& tag, const std::string& data, const std::string& flags = std::string(8, '\0')) {
    return tag + Le32(static_cast<uint32_t>(data.size())) + flags + data;
}

inline std::string Record(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& subs) {
    std::string data;
    for (const auto& [t, d] : subs)
        data += Subrecord(t, d);
    return Record(tag, data);
}

inline std::string Padded(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, '\0');
    return s;
}

// A "TES3" header record: HEDR (300 bytes: version, flags, author, description,
// record count) followed by MAST/DATA pairs for each master.
inline std::string HeaderRecord(const std::string& author, const std::string& description,
                                const std::vector<std::string>& masters = {}, uint32_t recordCount = 0) {
    std::string hedr = std::string("\x66\x66\xa6\x3f", 4) + Le32(0) + Padded(author, 32) +
                       Padded(description, 256) + Le32(recordCount);
    std::vector<std::pair<std::string, std::string>> subs{{"HEDR", hedr}};
    for (const auto& m : masters) {
        subs.push_back({"MAST", m + std::string(1, '\0')});
        subs.push_back({"DATA", std::string(8, '\0')});
    }
    return Record("TES3", subs);
}

inline uint32_t ReadLe32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return v;
}

// The bytes as the program writes them: a file that begins with a plugin
// header ("TES3" whose first subrecord is HEDR of at least 300 bytes) gets
// the number of records after that header in HEDR's record count.
inline std::string WithTrueRecordCount(std::string bytes) {
    if (bytes.size() < 324 || bytes.compare(0, 4, "TES3") != 0 || bytes.compare(16, 4, "HEDR") != 0)
        return bytes;
    const uint64_t recordSize = ReadLe32(bytes, 4), hedrSize = ReadLe32(bytes, 20);
    if (hedrSize < 300 || recordSize < 8 + hedrSize || 16 + recordSize > bytes.size())
        return bytes;
    uint32_t count = 0;
    for (uint64_t o = 16 + recordSize; o < bytes.size() && bytes.size() - o >= 8; o += 16 + uint64_t{ReadLe32(bytes, o + 4)})
        ++count;
    bytes.replace(320, 4, Le32(count));
    return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        auto base = std::filesystem::temp_directory_path();
        for (int i = 0;; ++i) {
            path_ = base / ("quillmarsh-test-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(counter()++) + "-" + std::to_string(i));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// Where the shared sample plugins live, if present: QUILLMARSH_CORPUS_DIR in
// the environment (for a checkout elsewhere), else beside the checkout.
inline std::filesystem::path CorpusFolder() {
    if (const char* folder = std::getenv("QUILLMARSH_CORPUS_DIR"); folder && *folder)
        return folder;
#ifdef QUILLMARSH_CORPUS_DIR
    return QUILLMARSH_CORPUS_DIR;
#else
    return {};
#endif
}

}  // namespace qm::test
