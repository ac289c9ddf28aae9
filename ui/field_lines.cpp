#include "ui/field_lines.h"

#include "ui/encoded_text.h"

namespace qm::ui {
namespace {

constexpr size_t kShownHexBytes = 48;

QString HexBytes(std::string_view data) {
    QString text;
    for (size_t i = 0; i < data.size() && i < kShownHexBytes; ++i)
        text += QString("%1 ").arg(static_cast<unsigned char>(data[i]), 2, 16, QChar('0')).toUpper();
    if (data.size() > kShownHexBytes)
        text += QString("... (%1 bytes)").arg(data.size());
    return text.trimmed();
}

uint32_t Le32(std::string_view bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::vector<FieldLine> FieldLinesOf(std::string_view tag, uint32_t flags, std::string_view data, TextEncoding encoding) {
    (void)tag;
    (void)encoding;
    std::vector<FieldLine> lines;
    lines.push_back({0, "Flags", QString("0x%1").arg(flags, 8, 16, QChar('0')), FieldLineKind::Value, {}, -1, 0, 4});
    int index = 0;
    size_t p = 0;
    for (; data.size() - p >= 8; ++index) {
        const size_t size = Le32(data, p + 4);
        if (size > data.size() - p - 8)
            break;
        const QString subTag = QString::fromLatin1(data.data() + p, 4);
        lines.push_back({0, subTag, HexBytes(data.substr(p + 8, size)), FieldLineKind::Raw, {}, index, 0, -1});
        p += 8 + size;
    }
    if (p < data.size())
        lines.push_back({0, "Bytes after the last subrecord", HexBytes(data.substr(p)), FieldLineKind::Raw, {}, -1, 0, 0});
    return lines;
}

}  // namespace qm::ui
