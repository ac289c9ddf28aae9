/*
 * Reads the text of a rules file into Rule objects. MeaningfulLines first strips comments and
 * blank lines but keeps line numbers; RulesReader then goes through what is left by recursive
 * descent, with a single buffer holding the unread part of the current line. Each reading method
 * leaves in that buffer whatever it did not use, and a header found there both ends the current
 * rule and starts the next. A failure drops the rule it occurs in, adds a warning and resumes at
 * the next header.
 */
#include "sorting/sorting_rules.h"

#include <optional>

#include "document/record_types.h"
#include "sorting/plugin_version.h"

namespace qm::sorting {
namespace {

// Plain comparisons, independent of the locale. Bytes of UTF-8 names may be negative as char, for
// which the <cctype> functions are undefined; here they simply belong to no class.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view TrimmedLeft(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    text = TrimmedLeft(text);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// `text` is a view into the rules text, which has to outlive the line.
struct Line {
    int number;
    std::string_view text;
};

// The lines that hold more than a comment, without the comment and the
// spaces at their end.
std::vector<Line> MeaningfulLines(std::string_view text) {
    // A UTF-8 byte order mark would otherwise sit before the "[" of the first header and keep
    // MatchHeader from seeing it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // On a last line without a newline `end` is npos and substr takes all that remains.
        std::string_view line = text.substr(0, end);
        ++number;
        // A ';' inside a word is no comment: "a;b.esp" stays whole, while "b.esp ; old" becomes
        // "b.esp".
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == ';' && (i == 0 || IsSpace(line[i - 1]))) {
                line = line.substr(0, i);
                break;
            }
        // Also removes the '\r' of Windows line ends. Spaces at the start are kept, because
        // ReadStatement tells message lines by them.
        while (!line.empty() && IsSpace(line.back()))
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back({number, line});
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

struct Header {
    std::optional<RuleKind> kind;  // none: [Version ...]
    std::string_view message;      // inside the brackets
    std::string_view rest;         // after them
};

// "[Kind]" or "[Kind message]" at the start of a line, and what follows.
std::optional<Header> MatchHeader(std::string_view line) {
    // A header has to begin in the first column, so an indented line is never one and a message
    // line may start with a bracket.
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    size_t end = 1;
    while (end < line.size() && IsLetter(line[end]))
        ++end;
    // Takes letters only and compares the whole word, so "[ALL", "[VER" or "[MWSE-LUA" at the
    // start of a line is an expression and not a header.
    const std::string word = LowerAscii(line.substr(1, end - 1));
    static constexpr std::pair<std::string_view, RuleKind> kKinds[] = {
        {"order", RuleKind::Order},       {"nearstart", RuleKind::NearStart}, {"nearend", RuleKind::NearEnd},
        {"note", RuleKind::Note},         {"conflict", RuleKind::Conflict},   {"requires", RuleKind::Requires},
        {"patch", RuleKind::Patch}};
    Header header;
    bool known = word == "version";
    for (const auto& [name, kind] : kKinds)
        if (word == name) {
            header.kind = kind;
            known = true;
        }
    if (!known || end >= line.size())
        return std::nullopt;
    if (line[end] == ']') {
        header.rest = line.substr(end + 1);
        return header;
    }
    if (!IsSpace(line[end]))
        return std::nullopt;
    // The search starts past the space and one more character, so a message has at least one
    // character before its "]". In "[Note a] b.esp" `end` is 5 and `close` 7, which gives the
    // message "a" and the rest " b.esp". The first "]" found ends the message, so a message cannot
    // go on past one.
    const size_t close = line.find(']', end + 2);
    if (close == std::string_view::npos)
        return std::nullopt;
    header.message = Trimmed(line.substr(end, close - end));
    header.rest = line.substr(close + 1);
    return header;
}

// Between calls `buffer_` is the unread part of line `line_`, and an empty buffer means that the
// next line has to be fetched. All views point into the text given to the constructor, which must
// stay alive while the reader is used.
class RulesReader {
public:
    RulesReader(std::string_view text, uint32_t file, RulesBase& base)
        : lines_(MeaningfulLines(text)), file_(file), base_(base) {}

    void Read() {
        while (true) {
            // The buffer is not empty when the previous rule stopped at a header; fetching a line
            // then would lose that rule.
            if (buffer_.empty() && !NextLine())
                return;
            const std::optional<Header> header = MatchHeader(buffer_);
            if (!header) {
                Warn(line_, "not the start of a rule, skipped: " + std::string(buffer_));
                buffer_ = {};
                continue;
            }
            // Taken now because `line_` moves on while the rule is read.
            const RulePlace place{file_, line_};
            // `header` stays usable after this, since its views point into the text and not into
            // the buffer variable.
            buffer_ = {};
            if (!header->kind)
                continue;  // [Version ...]
            switch (*header->kind) {
            case RuleKind::Order:
            case RuleKind::NearStart:
            case RuleKind::NearEnd:
                ReadPluginList(*header->kind, place);
                break;
            default:
                ReadStatement(*header->kind, place, header->message, Trimmed(header->rest));
                break;
            }
        }
    }

private:
    // End means that no further expression belongs to the rule, which is no error in itself; Error
    // means that the reason is in `error_`.
    enum class Parsed { Ok, End, Error };

    bool NextLine() {
        // Emptying the buffer at the end of the text is what lets Read stop and ReadStatement
        // notice that nothing followed. `line_` keeps the last line's number for warnings.
        if (next_ >= lines_.size()) {
            buffer_ = {};
            return false;
        }
        buffer_ = lines_[next_].text;
        line_ = lines_[next_].number;
        ++next_;
        return true;
    }

    void Warn(int line, std::string text) { base_.warnings.push_back({{file_, line}, std::move(text)}); }

    // Passes the lines up to the next rule header.
    void SkipToNextRule() {
        // A failed expression may have stopped on the next rule's header already; reading on would
        // skip that rule too.
        if (!buffer_.empty() && MatchHeader(buffer_))
            return;
        while (NextLine())
            if (MatchHeader(buffer_))
                return;
    }

    // Rebuilds the usual spelling for warnings: "nearstart" becomes "[NearStart]", where index 4
    // is the second capital. Relies on RuleKindName giving a lower-case, non-empty name.
    std::string Bracketed(RuleKind kind) {
        std::string name(RuleKindName(kind));
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        if (kind == RuleKind::NearStart || kind == RuleKind::NearEnd)
            name[4] = static_cast<char>(name[4] - 'a' + 'A');
        return "[" + name + "]";
    }

    void ReadPluginList(RuleKind kind, const RulePlace& place) {
        Rule rule;
        rule.kind = kind;
        rule.place = place;
        // Ends with the next header in the buffer, or with an empty buffer at the end of the text,
        // as Read expects. A line without a name costs only that line and not the list.
        while (NextLine()) {
            if (MatchHeader(buffer_))
                break;
            const std::string_view text = Trimmed(buffer_);
            const size_t length = PluginNameLength(text);
            if (length == 0) {
                Warn(line_, Bracketed(kind) + " expects a plugin name, skipped: " + std::string(text));
                continue;
            }
            // Each entry keeps its own line number, so that a dropped [Order] edge can be reported
            // at the plugin's line instead of the header's.
            rule.plugins.push_back({PluginPattern(text.substr(0, length)), line_});
        }
        // One plugin gives no pair to order. For [NearStart] and [NearEnd] a single plugin is
        // enough, and an empty list adds no rule.
        if (kind == RuleKind::Order && rule.plugins.size() < 2) {
            Warn(place.line, rule.plugins.empty() ? "[Order] with no plugins, skipped"
                                                  : "[Order] with one plugin only, skipped: " +
                                                        std::string(rule.plugins[0].plugin.folded()));
            return;
        }
        if (!rule.plugins.empty())
            base_.rules.push_back(std::move(rule));
    }

    void ReadStatement(RuleKind kind, const RulePlace& place, std::string_view message, std::string_view rest) {
        Rule rule;
        rule.kind = kind;
        rule.place = place;
        // The message comes from one of two places. With one in the brackets the expressions start
        // after them or on the next line; without one, text after the brackets is already an
        // expression and the rule has no message; otherwise the indented lines below are the
        // message.
        if (!message.empty()) {
            rule.message = std::string(message);
            if (rest.empty() && !NextLine()) {
                Warn(place.line, Bracketed(kind) + " with no expressions, skipped");
                return;
            }
            if (!rest.empty())
                buffer_ = rest;
        } else if (!rest.empty()) {
            buffer_ = rest;
        } else {
            // The first line without an indent ends the message and stays in the buffer as the
            // first expression. "[Note]", " Use one.", " Not both.", "a.esp" gives a message of
            // two lines and then the term a.esp. front() is valid because MeaningfulLines returns
            // no empty line.
            while (NextLine() && IsSpace(buffer_.front())) {
                rule.message += (rule.message.empty() ? "" : "\n") + std::string(TrimmedLeft(buffer_));
            }
            if (buffer_.empty()) {
                Warn(place.line, Bracketed(kind) + " with no expressions, skipped");
                return;
            }
        }
        // The header stays in the buffer, so the rule it starts is still read.
        if (MatchHeader(buffer_)) {
            Warn(place.line, Bracketed(kind) + " with no expressions, skipped");
            return;
        }
        const bool pair = kind == RuleKind::Requires || kind == RuleKind::Patch;
        // [Requires] and [Patch] stop at two expressions; the other kinds read until a header or
        // the end of the text. Those have at least one term by then, since the checks above leave
        // text in the buffer.
        while (!pair || rule.terms.size() < 2) {
            Expression term;
            const Parsed parsed = ReadExpression(term);
            if (parsed == Parsed::End)
                break;
            if (parsed == Parsed::Error) {
                // Names two lines: the one where reading stopped and, in the text, the header of
                // the rule. Terms that were read before the error are dropped with the rule.
                Warn(line_, Bracketed(kind) + " at line " + std::to_string(place.line) + " not understood (" + error_ +
                                "), the rule is skipped");
                SkipToNextRule();
                return;
            }
            rule.terms.push_back(std::move(term));
        }
        if (pair && rule.terms.size() < 2) {
            Warn(place.line, Bracketed(kind) + " needs two expressions, skipped");
            return;
        }
        if (pair) {
            buffer_ = Trimmed(buffer_);
            // Looks at the next line without taking it, so that a header there is left for Read.
            // Surplus text costs only itself: the rule is kept with its two expressions.
            const bool more = !buffer_.empty() || (next_ < lines_.size() && !MatchHeader(lines_[next_].text));
            if (more) {
                Warn(buffer_.empty() ? lines_[next_].number : line_,
                     Bracketed(kind) + " at line " + std::to_string(place.line) +
                         " takes two expressions; what follows them is skipped");
                // Without this, leftover text such as "[Note]" behind the second expression would
                // pass for the next rule's header in SkipToNextRule.
                buffer_ = {};
                SkipToNextRule();
            }
        }
        base_.rules.push_back(std::move(rule));
    }

    // Lets a reading method store its reason and return in one statement; ReadStatement puts the
    // reason into the warning.
    Parsed Fail(std::string why) {
        error_ = std::move(why);
        return Parsed::Error;
    }

    // The plugin name at the start of the buffer, which it leaves after it.
    bool TakePluginName(std::string_view& name) {
        const size_t length = PluginNameLength(buffer_);
        if (length == 0)
            return false;
        name = buffer_.substr(0, length);
        buffer_ = TrimmedLeft(buffer_.substr(length));
        return true;
    }

    // After "[FUN": "/pattern/ name]", with "!" before it when `bang`.
    Parsed ReadSlashed(Expression& term, const char* function, bool allowBang) {
        buffer_ = TrimmedLeft(buffer_);
        if (allowBang && !buffer_.empty() && buffer_.front() == '!') {
            term.negated = true;
            buffer_.remove_prefix(1);
        }
        // The pattern runs to the next '/', so it cannot contain one. A close at 1 is the empty
        // pattern "//", which is refused.
        const size_t close = buffer_.size() > 1 && buffer_.front() == '/' ? buffer_.find('/', 1) : std::string_view::npos;
        if (close == std::string_view::npos || close == 1)
            return Fail(std::string("[") + function + "] expects /pattern/ and a plugin name");
        term.pattern = std::string(buffer_.substr(1, close - 1));
        buffer_.remove_prefix(close + 1);
        if (buffer_.empty() || !IsSpace(buffer_.front()))
            return Fail(std::string("[") + function + "] expects a plugin name after its pattern");
        // The name is everything up to "]", spaces inside it included, and both must be on this
        // line. `end` is tested only after the substr, which accepts npos.
        const size_t end = buffer_.find(']');
        const std::string_view name = Trimmed(buffer_.substr(0, end));
        if (end == std::string_view::npos || name.empty())
            return Fail(std::string("[") + function + "] expects a plugin name and \"]\"");
        term.plugin = PluginPattern(name);
        buffer_ = TrimmedLeft(buffer_.substr(end + 1));
        // Rebuilt in one spelling rather than copied: "[desc  !/x/  a.esp]" becomes "[DESC !/x/
        // a.esp]".
        term.text = std::string("[") + function + " " + (term.negated ? "!" : "") + "/" + term.pattern + "/ " +
                    std::string(name) + "]";
        return Parsed::Ok;
    }

    Parsed ReadSize(Expression& term) {
        buffer_ = TrimmedLeft(buffer_);
        if (!buffer_.empty() && buffer_.front() == '!') {
            term.negated = true;
            buffer_.remove_prefix(1);
        }
        size_t digits = 0;
        while (digits < buffer_.size() && IsDigit(buffer_[digits]))
            ++digits;
        // At most 15 digits keeps the value far below the int64_t limit of about 9.2e18, so stoll
        // cannot overflow. The size comparison comes before buffer_[digits] to keep that index in
        // range.
        if (digits == 0 || digits > 15 || digits >= buffer_.size() || !IsSpace(buffer_[digits]))
            return Fail("[SIZE] expects a size in bytes and a plugin name");
        term.size = std::stoll(std::string(buffer_.substr(0, digits)));
        buffer_ = TrimmedLeft(buffer_.substr(digits));
        std::string_view name;
        if (!TakePluginName(name) || buffer_.empty() || buffer_.front() != ']')
            return Fail("[SIZE] expects a plugin name and \"]\"");
        buffer_ = TrimmedLeft(buffer_.substr(1));
        term.plugin = PluginPattern(name);
        term.text = "[SIZE " + std::string(term.negated ? "!" : "") + std::to_string(term.size) + " " + std::string(name) + "]";
        return Parsed::Ok;
    }

    Parsed ReadVersion(Expression& term) {
        buffer_ = TrimmedLeft(buffer_);
        if (buffer_.empty() || (buffer_.front() != '<' && buffer_.front() != '=' && buffer_.front() != '>'))
            return Fail("[VER] expects <, = or >");
        term.comparison = buffer_.front();
        buffer_ = TrimmedLeft(buffer_.substr(1));
        const size_t length = VersionLength(buffer_);
        if (length == 0)
            return Fail("[VER] expects a version number");
        // Kept as text, not converted to a number here. Spaces around the comparison sign are
        // optional, as both sides are trimmed.
        term.version = std::string(buffer_.substr(0, length));
        buffer_ = TrimmedLeft(buffer_.substr(length));
        const size_t end = buffer_.find(']');
        const std::string_view name = Trimmed(buffer_.substr(0, end));
        if (end == std::string_view::npos || name.empty())
            return Fail("[VER] expects a plugin name and \"]\"");
        term.plugin = PluginPattern(name);
        buffer_ = TrimmedLeft(buffer_.substr(end + 1));
        term.text = "[VER " + std::string(1, term.comparison) + " " + term.version + " " + std::string(name) + "]";
        return Parsed::Ok;
    }

    Parsed ReadExpression(Expression& term) {
        buffer_ = Trimmed(buffer_);
        if (buffer_.empty()) {
            // One fetch is enough, as no line is blank. A header found here stays in the buffer
            // for Read.
            if (!NextLine() || MatchHeader(buffer_))
                return Parsed::End;
            buffer_ = Trimmed(buffer_);
        }
        static constexpr std::pair<std::string_view, Expression::Kind> kFunctions[] = {
            {"[MWSE-LUA", Expression::Kind::MwseLua}, {"[ALL", Expression::Kind::All},   {"[ANY", Expression::Kind::Any},
            {"[NOT", Expression::Kind::Not},          {"[DESC", Expression::Kind::Desc}, {"[VER", Expression::Kind::Version},
            {"[SIZE", Expression::Kind::Size}};
        // Only the beginning is compared, in any case of letters. No word in the table starts
        // another, so their sequence does not matter.
        for (const auto& [word, kind] : kFunctions) {
            if (!StartsWithIgnoringCase(buffer_, word))
                continue;
            term.kind = kind;
            buffer_.remove_prefix(word.size());
            switch (kind) {
            case Expression::Kind::Desc:
                return ReadSlashed(term, "DESC", true);
            case Expression::Kind::MwseLua:
                return ReadSlashed(term, "MWSE-LUA", true);
            case Expression::Kind::Size:
                return ReadSize(term);
            case Expression::Kind::Version:
                return ReadVersion(term);
            default:
                // Drops the "[" of the table entry, so ReadTerms gets "ALL", "ANY" or "NOT".
                return ReadTerms(term, word.substr(1));
            }
        }
        std::string_view name;
        if (!TakePluginName(name))
            return Fail("expected a plugin name: " + std::string(buffer_));
        term.kind = Expression::Kind::Plugin;
        term.plugin = PluginPattern(name);
        term.text = std::string(name);
        return Parsed::Ok;
    }

    // The terms of [ALL ...], [ANY ...] or [NOT ...] up to its "]".
    Parsed ReadTerms(Expression& term, std::string_view function) {
        term.text = "[" + std::string(function);
        while (true) {
            buffer_ = TrimmedLeft(buffer_);
            if (buffer_.empty()) {
                // A header before the "]" fails the whole rule but stays in the buffer, where
                // SkipToNextRule finds it.
                if (!NextLine() || MatchHeader(buffer_))
                    return Fail("[" + std::string(function) + "] without its \"]\"");
                continue;
            }
            if (buffer_.front() == ']') {
                buffer_ = TrimmedLeft(buffer_.substr(1));
                term.text += "]";
                return Parsed::Ok;
            }
            Expression inner;
            const Parsed parsed = ReadExpression(inner);
            // An inner Error is passed up unchanged, so the warning gives the innermost reason.
            if (parsed != Parsed::Ok)
                return parsed == Parsed::End ? Fail("[" + std::string(function) + "] without its \"]\"") : parsed;
            term.text += " " + inner.text;
            term.terms.push_back(std::move(inner));
        }
    }

    std::vector<Line> lines_;
    // Index of the line NextLine takes next, one past the line in the buffer.
    size_t next_ = 0;
    std::string_view buffer_;
    int line_ = 0;
    uint32_t file_;
    RulesBase& base_;
    std::string error_;
};

}  // namespace

std::string_view RuleKindName(RuleKind kind) {
    switch (kind) {
    case RuleKind::Order: return "order";
    case RuleKind::NearStart: return "nearstart";
    case RuleKind::NearEnd: return "nearend";
    case RuleKind::Note: return "note";
    case RuleKind::Conflict: return "conflict";
    case RuleKind::Requires: return "requires";
    case RuleKind::Patch: return "patch";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string RulesBase::Where(const RulePlace& place) const {
    // An index without a file gives "?" instead of reading past the list.
    return (place.file < files.size() ? files[place.file] : std::string("?")) + ":" + std::to_string(place.line);
}

// Adds to what `base` already holds, so the calls have to come in reading order: the sorter lets
// earlier rules win. The file is pushed first because its index, size() - 1, goes into every place
// the reader records.
void ReadRules(std::string_view text, const std::string& file, RulesBase& base) {
    base.files.push_back(file);
    RulesReader(text, static_cast<uint32_t>(base.files.size() - 1), base).Read();
}

}  // namespace qm::sorting
