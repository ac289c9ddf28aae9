#include "ui/field_lines.h"

#include "records/subrecord_walk.h"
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

}  // namespace

std::vector<FieldLine> FieldLinesOf(std::string_view tag, uint32_t flags, std::string_view data, TextEncoding encoding) {
    (void)tag;
    (void)encoding;
    std::vector<FieldLine> lines;
    lines.push_back({0, "Flags", QString("0x%1").arg(flags, 8, 16, QChar('0')), FieldLineKind::Value, {}, -1, 0, 4});
    int index = 0;
    SubrecordWalk walk(data);
    SubrecordView sub;
    for (; walk.Next(sub); ++index) {
        const QString subTag = QString::fromLatin1(sub.tag.data(), 4);
        lines.push_back({0, subTag, HexBytes(sub.data), FieldLineKind::Raw, {}, index, 0, -1});
    }
    if (!walk.AtEnd())
        lines.push_back({0, "Bytes after the last subrecord", HexBytes(data.substr(walk.Position())), FieldLineKind::Raw, {}, -1, 0, 0});
    return lines;
}

}  // namespace qm::ui
