#pragma once
// --encoding cp1252|cp1250|cp1251: the code page a command reads plugin text
// in and writes typed text in.
#include <CLI/CLI.hpp>

#include "document/text_encoding.h"

namespace qm::cli {

#include <optional>
#include <string>

void AddEncodingOption(CLI::App& command, TextEncoding& encoding);
// For commands whose default comes from elsewhere (a setup's encoding=):
// unset unless given.
void AddEncodingOption(CLI::App& command, std::optional<TextEncoding>& encoding, const std::string& description);

// The help lines that explain it, for a command's footer.
inline constexpr const char* kEncodingHelp =
    R"(--encoding names the code page the plugin's text is written in: cp1252
(Western, the default), cp1250 (Central European) or cp1251 (Cyrillic).)";

}  // namespace qm::cli
