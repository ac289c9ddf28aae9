/*
 * Adds --encoding to a command; both public overloads go through one helper and differ in where
 * the chosen code page is stored.
 */
#include "cli/encoding_option.h"

#include <string>

namespace qm::cli {

namespace {

// --encoding KEY, checked against the known keys; `set` takes the code page.
template <typename Set>
CLI::Option* AddCodePageOption(CLI::App& command, Set set, const std::string& description) {
    std::vector<std::string> keys;
    for (TextEncoding e : kAllEncodings)
        keys.emplace_back(EncodingKey(e));
    // The check runs before the function, so EncodingFromKey gets only a listed key and its result
    // can be dereferenced.
    return command
        .add_option_function<std::string>(
            "--encoding", [set](const std::string& key) { set(*EncodingFromKey(key)); }, description)
        ->check(CLI::IsMember(keys))
        ->type_name("CODEPAGE");
}

}  // namespace

void AddEncodingOption(CLI::App& command, TextEncoding& encoding) {
    // Captured by reference, so encoding must outlive parsing. default_str only feeds the help
    // text.
    AddCodePageOption(command, [&encoding](TextEncoding e) { encoding = e; }, "The code page of the plugin's text")
        ->default_str(std::string(EncodingKey(kDefaultEncoding)));
}

void AddEncodingOption(CLI::App& command, std::optional<TextEncoding>& encoding, const std::string& description) {
    AddCodePageOption(command, [&encoding](TextEncoding e) { encoding = e; }, description);
}

}  // namespace qm::cli
