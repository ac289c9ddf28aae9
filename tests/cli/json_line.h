/*
 * Turns the tool's JSON output into maps that a test can query, and throws where the text breaks
 * the rules it checks. The output is cut at its newlines, then a reader with a cursor walks one
 * line from left to right: the start of each value decides how it is parsed, and each parse leaves
 * the cursor just behind what it took. Strings are first decoded to code points, from which both
 * the UTF-8 and the raw-byte form are made. No step skips white space, so the input has to be
 * compact JSON.
 */
#pragma once
// Reads back one line of the tool's JSON output: an object of strings and
// integers, with any other value (an array, an object, null, a fraction)
// kept as the text written. Every string comes back as UTF-8 text; one whose code points
// all lie below U+0100 also as the raw bytes it stands for (one byte per code
// point), so tests compare raw fields with file bytes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

// A string value may land in two maps under one key: é is the two bytes C3 A9 in texts and the
// single byte E9 in strings, while … (U+2026) has an entry in texts only. If a key repeats, a
// later value of the same kind replaces the earlier one, and keys holds the key twice.
struct JsonObject {
    std::map<std::string, std::string> strings;  // raw bytes, for strings below U+0100
    std::map<std::string, std::string> texts;    // UTF-8, for every string
    std::map<std::string, int64_t> numbers;
    std::map<std::string, std::string> values;  // other values, as written
    std::vector<std::string> keys;  // in the order written
};

class JsonLineReader {
public:
    // Keeps a view, not a copy, so the line must outlive the reader.
    explicit JsonLineReader(std::string_view line) : text_(line) {}

    // A reader is good for one call: pos_ is left at the end of the line, so a second call throws
    // at the opening brace.
    JsonObject Object() {
        JsonObject object;
        Expect('{');
        if (Peek() == '}') {
            ++pos_;
        } else {
            for (;;) {
                std::string key = Utf8(String());
                Expect(':');
                if (Peek() == '"') {
                    const std::u32string value = String();
                    object.texts[key] = Utf8(value);
                    // An empty string passes this test too, so strings has an entry for it and
                    // at() works on an empty raw field.
                    if (std::all_of(value.begin(), value.end(), [](char32_t c) { return c < 0x100; }))
                        object.strings[key] = Bytes(value);
                } else if ((Peek() >= '0' && Peek() <= '9') && !IsFraction()) {
                    // Only plain digits get here: 12 goes to numbers, while 12.5, 1e3 and also -3
                    // are kept as text in values.
                    object.numbers[key] = Number();
                } else {
                    object.values[key] = std::string(OtherValue());
                }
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
    // Gives NUL at the end of the line instead of reading past it, so Expect fails there with its
    // usual message and the digit loops stop.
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
    // Needs codes below 0x100, which Object checks first; the cast would silently drop higher
    // bits.
    static std::string Bytes(const std::u32string& codes) {
        std::string out;
        for (char32_t c : codes)
            out.push_back(static_cast<char>(c));
        return out;
    }
    static std::string Utf8(const std::u32string& codes) {
        std::string out;
        for (char32_t c : codes) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                // Three bytes are enough because String yields nothing above U+FFFF. U+2026
                // becomes E2 80 A6: its top four bits are 2, the middle six 0 and the low six 26.
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
    // The code points of a string; the tool writes none above U+FFFF.
    std::u32string String() {
        Expect('"');
        std::u32string codes;
        for (;;) {
            if (pos_ >= text_.size())
                Fail("unterminated string");
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"')
                return codes;
            if (c < 0x20)
                Fail("raw control character");
            if (c == '\\') {
                const char e = text_[pos_++];
                if (e == '"' || e == '\\' || e == '/') {
                    codes.push_back(static_cast<unsigned char>(e));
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
                        Fail("\\u escape of a printable character");
                    codes.push_back(static_cast<char32_t>(value));
                } else {
                    Fail("escape the tool does not write");
                }
            } else if (c < 0x80) {
                codes.push_back(c);
            } else {
                const int more = c >= 0xE0 ? 2 : 1;
                // Bytes 80 to BF cannot start a character, C0 and C1 would be overlong forms, and
                // F0 upwards starts four bytes. The length check keeps the loop below inside the
                // line.
                if (c < 0xC2 || c >= 0xF0 || pos_ + more > text_.size())
                    Fail("not UTF-8 of a code point below U+10000");
                // Drops the length bits of the first byte. For é, C3 leaves 3, and A9 then adds
                // its low six bits: 3 * 64 + 29 hex = E9.
                char32_t code = c & (more == 2 ? 0x0F : 0x1F);
                for (int i = 0; i < more; ++i) {
                    const auto next = static_cast<unsigned char>(text_[pos_++]);
                    if ((next & 0xC0) != 0x80)
                        Fail("bad UTF-8 continuation");
                    code = (code << 6) | (next & 0x3F);
                }
                codes.push_back(code);
            }
        }
    }
    bool IsFraction() const {
        size_t end = pos_;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9')
            ++end;
        return end < text_.size() && (text_[end] == '.' || text_[end] == 'e' || text_[end] == 'E');
    }
    // A value that is not a string or an integer, up to where it ends at the
    // object's level: brackets matched, strings skipped whole.
    std::string_view OtherValue() {
        const size_t start = pos_;
        int depth = 0;
        while (pos_ < text_.size()) {
            const char c = Peek();
            if (c == '"') {
                String();
                continue;
            }
            // Inside brackets a comma is part of the value: [1,{"a":"]"}] is taken whole, as its
            // comma stands at depth 1 and the quoted bracket is passed over by String.
            if (depth == 0 && (c == ',' || c == '}'))
                break;
            if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}')
                --depth;
            ++pos_;
        }
        if (pos_ == start || depth != 0)
            Fail("expected a value");
        return text_.substr(start, pos_ - start);
    }
    int64_t Number() {
        const size_t start = pos_;
        while (Peek() >= '0' && Peek() <= '9')
            ++pos_;
        if (pos_ == start)
            Fail("expected a value");
        // Digits too large for the type make stoll throw std::out_of_range, not the runtime_error
        // of Fail.
        return std::stoll(std::string(text_.substr(start, pos_ - start)));
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Empty text gives no objects, but a blank line throws because it has no opening brace.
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
