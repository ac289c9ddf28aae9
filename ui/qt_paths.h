#pragma once
// Conversions between Qt strings and file-system paths. Paths are bytes on
// this system; Qt's file-name codec is the one the rest of Qt uses.
#include <filesystem>

#include <QFile>
#include <QString>

namespace qm::ui {

inline std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

inline QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// An 8-bit raw string as the controls show it: one Latin-1 character per byte.
inline QString FromRaw(std::string_view raw) {
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

}  // namespace qm::ui
