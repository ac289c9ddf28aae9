#pragma once
// Reads back one line of the tool's JSON output: a flat object of strings
// and integers. Strings come back as the raw bytes they stand for (each code
// point below U+0100 is one byte), so tests compare them with file bytes.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

struct JsonObject {
    std::map<std::string, std::string> strings;
    std::map<std::string, int64_t> numbers;
    std::vector<std::string> keys;  // in the order written
};

class JsonLineReader {
public:
    explicit JsonLineReader(std::string_view line) : text_(line) {}

    JsonObject Object() {
        JsonObject object;
        Expect('{');
        if (Peek() == '}') {
            ++pos_;
        } else {
            for (;;) {
                std::string key = String();
                Expect(':');
                if (Peek() == '"')
                    object.strings[key] = String();
                else
                    object.numbers[key] = Number();
                object.keys.push_back(key);
                if (Peek() == ',') {
                    ++pos_;
                    continue;
                }
                Expect('}');
                break;
            }
        }
        if (pos_ != text_.size())
            Fail("text after the object");
        return object;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw std::runtime_error("bad JSON at " + std::to_string(pos_) + ": " + why);
    }
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void Expect(char c) {
        if (Peek() != c)
            Fail(std::string("expected ") + c);
        ++pos_;
    }
    static int HexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    std::string String() {
        Expect('"');
        std::string bytes;
        for (;;) {
            if (pos_ >= text_.size())
                Fail("unterminated string");
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"')
                return bytes;
            if (c < 0x20)
                Fail("raw control character");
            if (c == '\\') {
                const char e = text_[pos_++];
                if (e == '"' || e == '\\' || e == '/') {
                    bytes.push_back(e);
                } else if (e == 'u') {
                    int value = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = HexValue(Peek());
                        if (digit < 0)
                            Fail("bad \\u escape");
                        value = value * 16 + digit;
                        ++pos_;
                    }
                    if (value > 0xFF)
                        Fail("code point above U+00FF");
                    bytes.push_back(static_cast<char>(value));
                } else {
                    Fail("escape the tool does not write");
                }
            } else if (c < 0x80) {
                bytes.push_back(static_cast<char>(c));
            } else if ((c == 0xC2 || c == 0xC3) && pos_ < text_.size() &&
                       (static_cast<unsigned char>(text_[pos_]) & 0xC0) == 0x80) {
                bytes.push_back(static_cast<char>(((c & 0x1F) << 6) | (text_[pos_++] & 0x3F)));
            } else {
                Fail("not UTF-8 of a code point below U+0100");
            }
        }
    }
    int64_t Number() {
        const size_t start = pos_;
        while (Peek() >= '0' && Peek() <= '9')
            ++pos_;
        if (pos_ == start)
            Fail("expected a value");
        return std::stoll(std::string(text_.substr(start, pos_ - start)));
    }

    std::string_view text_;
    size_t pos_ = 0;
};

inline std::vector<JsonObject> ReadJsonLines(const std::string& text) {
    std::vector<JsonObject> objects;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            throw std::runtime_error("last line not ended");
        objects.push_back(JsonLineReader(std::string_view(text).substr(start, end - start)).Object());
        start = end + 1;
    }
    return objects;
}

}  // namespace qm::test
