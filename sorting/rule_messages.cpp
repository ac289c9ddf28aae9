/*
 * Checks message rules against a setup's plugins and collects a message for each rule that
 * applies. EvaluateMessages walks the rules in order and asks an Evaluator for the truth of their
 * expressions, together with the plugins that made them true. Evaluator works recursively: List
 * gives the values of an expression, One folds them into a single value, and Test decides the
 * predicates that look at a plugin's facts. Plugins travel as indices into the input throughout.
 */
#include "sorting/rule_messages.h"

#include <algorithm>
#include <regex>

#include "sorting/plugin_version.h"

namespace qm::sorting {
namespace {

// The truth of an expression and the plugins to name for it. It can hold with no plugins, as a
// true [NOT] does.
struct Value {
    bool holds = false;
    std::vector<int> plugins;
};

class Evaluator {
public:
    Evaluator(const SortInput& input, const PluginLookup& lookup, std::vector<RuleWarning>& warnings)
        : input_(input), lookup_(lookup), warnings_(warnings) {}

    // Copied into the warnings, so it must be set to a rule's place before that rule's expressions
    // are evaluated.
    RulePlace place;

    // One value, a wildcard holding when any plugin it matches does.
    Value One(const Expression& e) {
        if (e.kind != Expression::Kind::Plugin) {
            // Only a Plugin expression can give several values; the other kinds give exactly one,
            // so the front is the whole result.
            std::vector<Value> values = List(e);
            return std::move(values.front());
        }
        const std::vector<int>& found = lookup_.Expand(e.plugin);
        return {!found.empty(), found};
    }

    // One value for each plugin a wildcard matches (one false value when it matches none).
    std::vector<Value> List(const Expression& e) {
        switch (e.kind) {
        case Expression::Kind::Plugin: {
            const std::vector<int>& found = lookup_.Expand(e.plugin);
            // A false value instead of an empty list: all_of is true for an empty list, so without
            // it an [ALL] over a missing plugin would hold and a [NOT] would fail.
            if (found.empty())
                return {Value{}};
            std::vector<Value> values;
            for (int p : found)
                values.push_back({true, {p}});
            return values;
        }
        case Expression::Kind::All:
        case Expression::Kind::Any:
        case Expression::Kind::Not: {
            std::vector<Value> terms;
            for (const Expression& term : e.terms)
                for (Value& v : List(term))
                    terms.push_back(std::move(v));
            const bool all = std::all_of(terms.begin(), terms.end(), [](const Value& v) { return v.holds; });
            Value result;
            if (e.kind == Expression::Kind::Not) {
                // True as soon as one term is false, not only when all are. No plugins are passed
                // on, since the result rests on something being absent.
                result.holds = !all;
                return {result};
            }
            result.holds = e.kind == Expression::Kind::All ? all : std::any_of(terms.begin(), terms.end(), [](const Value& v) { return v.holds; });
            // [ANY] names just the plugins of its true terms. [ALL] adds them all even when it
            // fails, which does no harm: the plugins of a value that does not hold are not put in
            // a message.
            for (const Value& v : terms)
                if (v.holds || e.kind == Expression::Kind::All)
                    Add(result.plugins, v.plugins);
            return {result};
        }
        default:
            return {Test(e)};
        }
    }

private:
    static void Add(std::vector<int>& to, const std::vector<int>& from) {
        for (int p : from)
            if (std::find(to.begin(), to.end(), p) == to.end())
                to.push_back(p);
    }

    // [DESC], [SIZE], [VER], [MWSE-LUA]: holds when it does for one of the plugins named.
    Value Test(const Expression& e) {
        const std::vector<int>& found = lookup_.Expand(e.plugin);
        std::optional<std::regex> pattern;
        // The pattern is compiled once for all candidates, and not at all when no plugin matches,
        // so a bad pattern for an absent plugin gives no warning.
        if (e.kind == Expression::Kind::Desc && !found.empty()) {
            try {
                pattern.emplace(e.pattern);
            } catch (const std::regex_error&) {
                warnings_.push_back({place, "[DESC] /" + e.pattern + "/ is not a regular expression, taken as false"});
                // False even for a negated test, as the negation is applied only further down.
                return {};
            }
        }
        std::optional<PluginVersion> wanted;
        if (e.kind == Expression::Kind::Version)
            wanted = ParseVersion(e.version);
        // The first plugin that passes ends the search and is the only one named.
        for (int p : found) {
            const SortPlugin& plugin = input_.plugins[static_cast<size_t>(p)];
            bool holds = false;
            switch (e.kind) {
            case Expression::Kind::Desc:
                holds = std::regex_search(plugin.description, *pattern) != e.negated;
                break;
            case Expression::Kind::Size:
                // Negation stays inside the check for `found`: a plugin whose file was not read
                // fails both the plain and the negated size test.
                holds = plugin.found && ((plugin.size == e.size) != e.negated);
                break;
            case Expression::Kind::Version: {
                std::optional<PluginVersion> version = VersionInDescription(plugin.description);
                if (!version)
                    version = VersionInFileName(plugin.name);
                // With no version in the description or the file name the test fails, whatever the
                // comparison. Any sign other than '=' and '<' is taken as '>'.
                if (version)
                    holds = e.comparison == '=' ? *version == *wanted
                            : e.comparison == '<' ? *version < *wanted
                                                  : *version > *wanted;
                break;
            }
            case Expression::Kind::MwseLua: {
                bool exists = false;
                for (const std::filesystem::path& folder : input_.dataFolders) {
                    std::error_code error;
                    // The overload with an error code makes a folder that cannot be queried count
                    // as not having the file, where the other one would throw.
                    exists = exists || std::filesystem::exists(folder / "MWSE" / "mods" / e.pattern / "main.lua", error);
                }
                // The answer does not depend on the plugin, but the loop runs only for plugins
                // present, so even a negated test needs one of them in the setup.
                holds = exists != e.negated;
                break;
            }
            default:
                break;
            }
            if (holds)
                return {true, {p}};
        }
        return {};
    }

    const SortInput& input_;
    const PluginLookup& lookup_;
    std::vector<RuleWarning>& warnings_;
};

void AddUnique(std::vector<int>& to, const std::vector<int>& from) {
    for (int p : from)
        if (std::find(to.begin(), to.end(), p) == to.end())
            to.push_back(p);
}

// Joins with a line break only when both parts have text, so no empty line is left at either end.
std::string WithMessage(std::string first, const std::string& message) {
    if (message.empty())
        return first;
    return first.empty() ? message : first + "\n" + message;
}

}  // namespace

std::vector<RuleMessage> EvaluateMessages(const RulesBase& base, const SortInput& input, const PluginLookup& lookup,
                                          std::vector<RuleWarning>& warnings) {
    std::vector<RuleMessage> messages;
    Evaluator evaluate(input, lookup, warnings);
    for (const Rule& rule : base.rules) {
        evaluate.place = rule.place;
        RuleMessage message;
        message.kind = rule.kind;
        message.place = rule.place;
        switch (rule.kind) {
        case RuleKind::Note:
        case RuleKind::Conflict: {
            // Counts values, not terms: a [Conflict] with the single term "Mod*.esp" applies when
            // two plugins match it.
            size_t holding = 0;
            for (const Expression& term : rule.terms)
                for (const Value& v : evaluate.List(term))
                    if (v.holds) {
                        ++holding;
                        AddUnique(message.plugins, v.plugins);
                    }
            // `continue` here and in the cases below goes on to the next rule, dropping the
            // message begun for this one.
            if (holding < (rule.kind == RuleKind::Note ? 1u : 2u))
                continue;
            message.text = rule.message;
            break;
        }
        case RuleKind::Requires: {
            // Terms 0 and 1 are read without a check, so [Requires] and [Patch] rules must come
            // with both.
            const Value needing = evaluate.One(rule.terms[0]);
            // The second expression is evaluated only when the first holds, so its warnings appear
            // only then too.
            if (!needing.holds || evaluate.One(rule.terms[1]).holds)
                continue;
            message.plugins = needing.plugins;
            message.text = WithMessage("requires " + rule.terms[1].text, rule.message);
            break;
        }
        case RuleKind::Patch: {
            const Value patch = evaluate.One(rule.terms[0]);
            const Value patched = evaluate.One(rule.terms[1]);
            // Both sides present or both missing is in order; from here on exactly one holds, and
            // its plugins are the ones named.
            if (patch.holds == patched.holds)
                continue;
            if (patch.holds) {
                message.plugins = patch.plugins;
                message.text = WithMessage("is a patch for " + rule.terms[1].text + ", which is missing", rule.message);
            } else {
                message.plugins = patched.plugins;
                message.text = WithMessage("wants the patch " + rule.terms[0].text + ", which is missing", rule.message);
            }
            break;
        }
        default:
            continue;
        }
        // Plugins were gathered in the order of the rule's terms; sorting the indices puts them in
        // load order.
        std::sort(message.plugins.begin(), message.plugins.end());
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace qm::sorting
