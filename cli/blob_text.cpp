/*
 * Decodes base64 text into bytes, and packs bytes into a zstd frame or unpacks them again. Bad
 * input is answered with an empty optional and a failed compression with an empty string, so
 * callers must test the result. Nothing is kept between calls, so several threads may convert
 * blocks at once.
 */
#include "cli/blob_text.h"

#include <zstd.h>

namespace qm::cli {

std::optional<std::string> FromBase64(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single digit left over holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const int d = digit(c);
        if (d < 0)
            return std::nullopt;
        bits = bits << 6 | static_cast<uint32_t>(d);
        if (++count == 4) {
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>(bits >> 8));
            out.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // The last group is not shifted up to 24 bits, so its spare low bits are shifted out
    // unchecked. "TQ" gives 19 and 16, bits is 1232, and 1232 >> 4 is 77, the letter M.
    if (count == 2)
        out.push_back(static_cast<char>(bits >> 4));
    else if (count == 3) {
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>(bits >> 2));
    }
    return out;
}

bool IsZstdFrame(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == "\x28\xB5\x2F\xFD"; }

std::optional<std::string> Unzstd(std::string_view frame) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_ERROR)
        return std::nullopt;
    // The size is the frame's own claim and is allocated before anything is decompressed, so a
    // claim above 4 GiB is refused first.
    if (size != ZSTD_CONTENTSIZE_UNKNOWN) {
        if (size > (uint64_t{1} << 32))
            return std::nullopt;
        std::string out(static_cast<size_t>(size), '\0');
        const size_t got = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
        if (ZSTD_isError(got) || got != out.size())
            return std::nullopt;
        return out;
    }
    // A frame that does not say its size: stream it out.
    ZSTD_DStream* stream = ZSTD_createDStream();
    std::string out;
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    std::string chunk(ZSTD_DStreamOutSize(), '\0');
    size_t ret = 1;
    while (in.pos < in.size) {
        // The chunk is filled from its start again in each round; o.pos tells how much of it
        // counts.
        ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
        ret = ZSTD_decompressStream(stream, &o, &in);
        if (ZSTD_isError(ret) || out.size() > (size_t{1} << 32)) {
            ZSTD_freeDStream(stream);
            return std::nullopt;
        }
        out.append(chunk.data(), o.pos);
        if (ret == 0 && in.pos < in.size)
            break;
    }
    ZSTD_freeDStream(stream);
    if (ret != 0)
        return std::nullopt;
    return out;
}

std::string Zstd(std::string_view bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 1);
    // Even no bytes at all make a frame of some length, so an empty result can mean nothing but
    // failure.
    out.resize(ZSTD_isError(size) ? 0 : size);
    return out;
}

}  // namespace qm::cli
