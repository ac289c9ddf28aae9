#pragma once
// Conversions between Qt strings and file-system paths. Paths are bytes on
// POSIX, in Qt's file-name codec as the rest of Qt uses it; UTF-16 on Windows.
#include <filesystem>

#include <QFile>
#include <QString>

namespace qm::ui {

inline std::filesystem::path ToPath(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

inline QString FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// An 8-bit raw string as the controls show it: one Latin-1 character per byte.
inline QString FromRaw(std::string_view raw) {
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

}  // namespace qm::ui
