#pragma once
// The text encoding the editor shows plugin text in, kept in the settings
// file as its key ("cp1252", "cp1250", "cp1251").
#include "document/text_encoding.h"
#include "settings/save_stuff.h"

namespace qm {

inline constexpr const char* kTextEncodingSetting = "TextEncoding";

// The stored encoding; Western when the file has no such key (files written
// before it existed) or holds a value this version does not know.
TextEncoding StoredTextEncoding(const TSavestuff& settings);
void StoreTextEncoding(TSavestuff& settings, TextEncoding encoding);

}  // namespace qm
