#pragma once
// Rules files in the community's form (mlox_base.txt, mlox_user.txt):
// sections that each start with a line "[Kind]" or "[Kind message]" and run
// to the next. [Order] lists plugins that load in that order, one a line;
// [NearStart] and [NearEnd] list plugins to pull to the start or the end;
// [Note], [Conflict], [Requires] and [Patch] hold expressions over the
// setup's plugins and a message: in the brackets, or on the lines after the
// header that begin with a space or tab. ';' at the start of a line or after
// a space starts a comment. An expression is a plugin name (wildcards: see
// plugin_pattern.h) or [ALL ...], [ANY ...], [NOT ...], [DESC /re/ name],
// [DESC !/re/ name], [SIZE n name], [SIZE !n name], [VER <|=|> version name],
// [MWSE-LUA /folder/ name]; an expression may run over several lines.
//
// A rule the reader does not understand is named with its file and line and
// skipped; the rest of the file still counts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sorting/plugin_pattern.h"

namespace qm::sorting {

enum class RuleKind { Order, NearStart, NearEnd, Note, Conflict, Requires, Patch };
std::string_view RuleKindName(RuleKind kind);  // "order", "note", ...

struct Expression {
    enum class Kind { Plugin, All, Any, Not, Desc, Size, Version, MwseLua };
    Kind kind = Kind::Plugin;
    PluginPattern plugin{""};  // every kind but All, Any, Not
    std::vector<Expression> terms;  // All, Any, Not
    bool negated = false;           // Desc, Size: "!"
    std::string pattern;            // Desc: the regular expression; MwseLua: the folder
    int64_t size = 0;               // Size
    char comparison = '=';          // Version: '<', '=' or '>'
    std::string version;            // Version, as written
    std::string text;               // as written, for messages
};

// Where a rule, or a line of one, is: the file as given and its 1-based line.
struct RulePlace {
    uint32_t file = 0;  // index in RulesBase::files
    int line = 0;
};

struct OrderEntry {
    PluginPattern plugin;
    int line = 0;
};

struct Rule {
    RuleKind kind = RuleKind::Order;
    RulePlace place;                  // the header line
    std::vector<OrderEntry> plugins;  // Order, NearStart, NearEnd
    std::vector<Expression> terms;    // Note, Conflict: any number; Requires, Patch: two
    std::string message;              // its lines joined by '\n', without their indent
};

// A line that was not understood, or a rule that is skipped, with why.
struct RuleWarning {
    RulePlace place;
    std::string text;
};

struct RulesBase {
    std::vector<std::string> files;  // as given, in reading order
    std::vector<Rule> rules;         // in reading order
    std::vector<RuleWarning> warnings;

    // "mlox_base.txt:120"
    std::string Where(const RulePlace& place) const;
};

// Reads the rules in `text` (UTF-8 or plain ASCII) into `base` as coming from `file`.
void ReadRules(std::string_view text, const std::string& file, RulesBase& base);

}  // namespace qm::sorting
