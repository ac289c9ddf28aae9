/*
 * Turns the stored key into a TextEncoding and back; a key that gives no encoding reads as
 * kDefaultEncoding.
 */
#include "settings/text_encoding_setting.h"

namespace qm {

TextEncoding StoredTextEncoding(const TSavestuff& settings) {
    return EncodingFromKey(settings.GetItem(kTextEncodingSetting)).value_or(kDefaultEncoding);
}

void StoreTextEncoding(TSavestuff& settings, TextEncoding encoding) {
    settings.SetItem(kTextEncodingSetting, std::string(EncodingKey(encoding)));
}

}  // namespace qm
