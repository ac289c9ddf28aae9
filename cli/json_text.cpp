#include "cli/json_text.h"

#include "document/record_row.h"

namespace qm::cli {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// One character: escaped when JSON needs it or it is a control character.
void AppendJsonCharacter(std::string& out, char32_t c) {
    static const char kHex[] = "0123456789abcdef";
    if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
    } else if (IsControl(c)) {
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    } else {
        AppendUtf8(out, c);
    }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view raw) {
    out.push_back('"');
    for (char ch : raw)
        AppendJsonCharacter(out, static_cast<unsigned char>(ch));
    out.push_back('"');
}

void AppendJsonText(std::string& out, std::string_view raw, TextEncoding encoding) {
    out.push_back('"');
    for (char ch : DisplayText(raw))
        AppendJsonCharacter(out, DecodeByte(static_cast<unsigned char>(ch), encoding));
    out.push_back('"');
}

void AppendJsonUtf8(std::string& out, std::string_view utf8) {
    out.push_back('"');
    for (char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80)
            AppendJsonCharacter(out, byte);
        else
            out.push_back(ch);
    }
    out.push_back('"');
}

}  // namespace qm::cli
