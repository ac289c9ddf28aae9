#include "cli/encoding_option.h"

#include <string>

namespace qm::cli {

void AddEncodingOption(CLI::App& command, TextEncoding& encoding) {
    std::vector<std::string> keys;
    for (TextEncoding e : kAllEncodings)
        keys.emplace_back(EncodingKey(e));
    command
        .add_option_function<std::string>(
            "--encoding", [&encoding](const std::string& key) { encoding = *EncodingFromKey(key); },
            "The code page of the plugin's text")
        ->check(CLI::IsMember(keys))
        ->type_name("CODEPAGE")
        ->default_str(std::string(EncodingKey(kDefaultEncoding)));
}

}  // namespace qm::cli
