#pragma once
// TSavestuff: named text values held as quoted comma-separated lines and
// stored in a small scrambled binary file. Each entry of the file is a key
// length byte, a value length byte, then the key and the value with every
// character shifted by K.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace qm {

inline constexpr const char* kSettingsFileName = "quillmarsh.cfg";

class TSavestuff {
public:
    // The scrambling shift; any nonzero value works, the file only has to
    // agree with itself.
    static constexpr int K = 0x5B;
    // One length byte per key and per value: longer texts are cut to this.
    static constexpr size_t kMaxFieldLength = 255;

    const std::filesystem::path& Filename() const { return filename_; }
    void SetFilename(std::filesystem::path filename) { filename_ = std::move(filename); }

    // One line per setting: "key","value".
    std::vector<std::string>& Values() { return values_; }
    const std::vector<std::string>& Values() const { return values_; }

    // Replaces the value of the first line whose key matches ignoring A-Z case,
    // keeping the stored key's case; else appends a line.
    void SetItem(const std::string& key, const std::string& value);
    // The value of the first matching line, or empty.
    std::string GetItem(const std::string& key) const;
    void Clear() { values_.clear(); }

    // The n-th field (from 1) of a quoted comma-separated line.
    static std::string GetField(const std::string& line, int n);
    static uint8_t EncodeChar(char c) { return Shift(static_cast<uint8_t>(c), K); }
    static uint8_t Shift(uint8_t code, int delta) { return static_cast<uint8_t>((code + delta) & 0xFF); }

    // One byte to or from the settings file; only while Save or Load runs.
    void WriteByte(uint8_t byte);
    uint8_t ReadByte();

    // Writes every line to Filename through a file beside it that then
    // replaces it, so a failed save keeps the old settings. Throws FileError.
    void Save();
    // Reads every entry of Filename into Values. A missing file does nothing;
    // an empty file keeps the lines. Throws OpenError before anything changes,
    // ReadError on a file cut short (keeping the lines read before).
    void Load();

private:
    static std::string LineOf(const std::string& key, const std::string& value);

    std::filesystem::path filename_;
    std::vector<std::string> values_;

    // The file open during Save or Load, with its byte buffer.
    File* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t bufferPos_ = 0;
    int64_t filePos_ = 0;
    int64_t fileSize_ = 0;
};

}  // namespace qm
