/*
 * Splits a JSON array of objects into the raw text of its elements, one for each call, and
 * separately lays compact JSON out over indented lines. Next drives the reader: Peek refills a
 * block buffer from the read callback, and Get consumes single bytes between elements, while the
 * inside of an element is scanned in whole stretches. Both ways advance the same position, line
 * and column, which error messages report. Inside an element only strings and bracket depth are
 * followed, so its text is not fully checked as JSON.
 */
#include "cli/json_layout.h"

#include <algorithm>

namespace qm::cli {

int JsonArrayReader::Peek() {
    if (at_ == buffer_.size()) {
        if (ended_)
            return -1;
        // A refill overwrites the buffer, so pointers into it hold only until the next Peek. A
        // short read is fine; a read of 0 bytes is the end, and `ended_` keeps the callback from
        // being asked again.
        buffer_.resize(1 << 20);
        const size_t got = read_(buffer_.data(), buffer_.size());
        buffer_.resize(got);
        at_ = 0;
        if (got == 0) {
            ended_ = true;
            return -1;
        }
    }
    // Without the cast, a byte such as 0xEF could come out negative and be taken for the end.
    return static_cast<unsigned char>(buffer_[at_]);
}

int JsonArrayReader::Get() {
    const int c = Peek();
    if (c < 0)
        return c;
    ++at_;
    if (c == '\n') {
        ++line_;
        // UTF-8 continuation bytes (10xxxxxx) do not move the column, so a two-byte Cyrillic
        // letter counts as one.
        column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
        ++column_;
    }
    return c;
}

void JsonArrayReader::SkipSpace() {
    for (int c = Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = Peek())
        Get();
}

void JsonArrayReader::Fail(const std::string& problem) const {
    throw JsonSyntaxError{"line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + problem, line_,
                          column_};
}

// Returns false once the array has closed, and on later calls too, leaving `element` as it was.
// Malformed text throws JsonSyntaxError.
bool JsonArrayReader::Next(std::string& element) {
    if (done_)
        return false;
    auto end = [&] {
        done_ = true;
        SkipSpace();
        if (Peek() >= 0)
            Fail("text after the closing ']'");
        return false;
    };
    if (!started_) {
        started_ = true;
        if (Peek() == 0xEF) {  // a UTF-8 byte-order mark
            Get();
            if (Get() != 0xBB || Get() != 0xBF)
                Fail("not JSON text");
            // The mark's first byte counted as a column; it is not visible text, so the count
            // starts over.
            column_ = 1;
        }
        SkipSpace();
        if (Get() != '[')
            Fail("a JSON array ('[') was expected");
        SkipSpace();
        if (Peek() == ']') {
            Get();
            return end();
        }
    } else {
        SkipSpace();
        const int c = Peek();
        if (c == ']') {
            Get();
            return end();
        }
        if (c != ',')
            Fail(c < 0 ? "the text ends inside the array" : "',' or ']' was expected");
        // After a comma an object must follow, so "[{},]" fails at the check for '{' below.
        Get();
        SkipSpace();
    }
    startLine_ = line_;
    startColumn_ = column_;
    if (Peek() != '{')
        Fail(Peek() < 0 ? "the text ends inside the array" : "a record (a JSON object) was expected");
    element.clear();
    int depth = 0;
    bool inString = false, escaped = false;
    // Whole stretches of the buffer at a time; lines and columns counted after.
    for (;;) {
        // Depth and string state live outside this loop, so an element or an escape cut by the end
        // of the buffer carries on in the next block.
        if (Peek() < 0)
            Fail(inString ? "the text ends inside a string" : "the text ends inside a record");
        const char* from = buffer_.data() + at_;
        const char* end = buffer_.data() + buffer_.size();
        const char* p = from;
        bool closed = false;
        while (p < end) {
            const char c = *p++;
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                // Brackets inside strings do not get here: in {"a":"}"} the first '}' is text and
                // the second closes the element.
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                closed = true;
                break;
            }
        }
        element.append(from, static_cast<size_t>(p - from));
        at_ += static_cast<size_t>(p - from);
        for (const char* q = from; q < p; ++q) {
            if (*q == '\n') {
                ++line_;
                column_ = 1;
            } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
                ++column_;
            }
        }
        if (closed)
            return true;
    }
}

// `compact` must have no white space between its tokens. `depth` is the level of the line the text
// starts on, whose own indent is not written here. At depth 0, {"a":[1,2]} puts "a" at 2 spaces, 1
// and 2 at 4, and the closing brackets at 2 and 0.
void AppendIndented(std::string& out, std::string_view compact, int depth) {
    auto newline = [&](int level) {
        out.push_back('\n');
        out.append(static_cast<size_t>(2 * level), ' ');
    };
    out.reserve(out.size() + compact.size() * 2);
    for (size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        switch (c) {
            case '"': {
                // The string whole, up to its closing quote.
                size_t end = i + 1;
                while (end < compact.size() && compact[end] != '"')
                    end += compact[end] == '\\' ? 2 : 1;
                // Skipping an escape moves two characters and can step past the end of a string
                // that is cut off; this brings `end` back to the last character.
                end = std::min(end, compact.size() - 1);
                out.append(compact.substr(i, end - i + 1));
                i = end;
                break;
            }
            case '{':
            case '[':
                out.push_back(c);
                // An empty object or array stays on one line as {} or [], and the depth is left
                // alone because its closer is consumed here.
                if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
                    out.push_back(compact[++i]);
                    break;
                }
                newline(++depth);
                break;
            case '}':
            case ']':
                newline(--depth);
                out.push_back(c);
                break;
            case ',':
                out.push_back(',');
                newline(depth);
                break;
            case ':':
                out += ": ";
                break;
            default: {
                // A number or a literal, to the next separator.
                size_t end = i;
                while (end < compact.size() && compact[end] != ',' && compact[end] != '}' && compact[end] != ']')
                    ++end;
                out.append(compact.substr(i, end - i));
                // Stops one short, so the loop's own step lands on the separator and it is handled
                // in its turn.
                i = end - 1;
            }
        }
    }
}

}  // namespace qm::cli
