// The rules reader, the expressions and the sorter on small rules files: the
// orders and messages are the reference sorter's for the same plugins and rules.
#include <gtest/gtest.h>

#include "document/record_types.h"
#include "sorting/plugin_pattern.h"
#include "sorting/plugin_version.h"
#include "sorting/sorter.h"

namespace qm::sorting {
namespace {

// A plugin's place in the list becomes its index, and the sorter's results are such indices, which
// Names turns back into names. The plugins get no masters and no description, so a test that needs
// them sets them on the returned input before sorting.
SortInput InputOf(const std::vector<std::string>& names) {
    SortInput input;
    for (const std::string& name : names) {
        SortPlugin plugin;
        plugin.name = name;
        plugin.folded = LowerAscii(name);
        plugin.isMaster = setup::IsMasterName(name);
        plugin.found = true;
        // The size is the same for all plugins, so a [SIZE] case only tells one plugin from
        // another once the test gives it a size of its own, as the 362 for Gamma.esp does.
        plugin.size = 1000;
        input.plugins.push_back(plugin);
    }
    return input;
}

RulesBase Rules(const std::string& text) {
    RulesBase base;
    ReadRules(text, "rules.txt", base);
    return base;
}

// The indices must come from sorting this same input: they go into operator[] without a range
// check.
std::vector<std::string> Names(const SortInput& input, const std::vector<int>& plugins) {
    std::vector<std::string> names;
    for (int p : plugins)
        names.push_back(input.plugins[static_cast<size_t>(p)].name);
    return names;
}

// Keeps the order only. Tests that look at warnings, messages or moved plugins call SortPlugins
// themselves and hold on to the input and the rules.
std::vector<std::string> Sorted(const std::vector<std::string>& current, const std::string& rules) {
    const SortInput input = InputOf(current);
    return Names(input, SortPlugins(Rules(rules), input).order);
}

struct OrderCase {
    const char* what;
    std::vector<std::string> current;
    const char* rules;
    std::vector<std::string> sorted;
};

TEST(SortOrder, GivesTheReferenceSortersOrder) {
    // Two rows worth tracing. With unnamed plugins, U2 stays behind B and U3 behind A, so putting
    // A before B makes the runs "A U3" and "B U2" trade places. In the chain, X.esp is not
    // installed but still joins its two rules, in either letter case: A before X and X before B
    // give A before B. In the cycle, A before B is read first, so C before A, which would close
    // the loop, gives way.
    const OrderCase cases[] = {
        {"an [Order] rule", {"Morrowind.esm", "B.esp", "A.esp"}, "[Order]\nA.esp\nB.esp\n", {"Morrowind.esm", "A.esp", "B.esp"}},
        {"a chain through a plugin the setup lacks",
         {"Morrowind.esm", "B.esp", "C.esp", "A.esp"},
         "[Order]\nA.esp\nX.esp\n[Order]\nx.esp\nB.esp\n",
         {"Morrowind.esm", "A.esp", "B.esp", "C.esp"}},
        {"plugins the rules do not name",
         {"Morrowind.esm", "U1.esp", "B.esp", "U2.esp", "A.esp", "U3.esp"},
         "[Order]\nA.esp\nB.esp\n",
         {"Morrowind.esm", "U1.esp", "A.esp", "U3.esp", "B.esp", "U2.esp"}},
        {"a cycle: the rule read first wins",
         {"Morrowind.esm", "B.esp", "A.esp", "C.esp"},
         "[Order]\nA.esp\nB.esp\n[Order]\nB.esp\nC.esp\nA.esp\n",
         {"Morrowind.esm", "A.esp", "B.esp", "C.esp"}},
        {"[NearStart]", {"Morrowind.esm", "A.esp", "B.esp", "Early.esp"}, "[NearStart]\nEarly.esp\n",
         {"Morrowind.esm", "Early.esp", "A.esp", "B.esp"}},
        {"[NearEnd]", {"Morrowind.esm", "Last.esp", "A.esp", "B.esp"}, "[NearEnd]\nLast.esp\n",
         {"Morrowind.esm", "A.esp", "B.esp", "Last.esp"}},
        {"names in other letter cases", {"Morrowind.esm", "Second.ESP", "first.esp"}, "[ORDER]\nFIRST.esp\nsecond.esp\n",
         {"Morrowind.esm", "first.esp", "Second.ESP"}},
        {"wildcards", {"Morrowind.esm", "Z.esp", "Mod v1.2b.esp", "P1.esp", "Tools_x.esp"},
         "[Order]\nTools*.esp\nP?.esp\nmod v<VER>.esp\nZ.esp\n",
         {"Morrowind.esm", "Tools_x.esp", "P1.esp", "Mod v1.2b.esp", "Z.esp"}},
        {"masters first, the game's own in their order",
         {"Mine.esm", "Morrowind.esm", "A.esp", "Bloodmoon.esm", "Tribunal.esm"}, "[Order]\nA.esp\nB.esp\n",
         {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm", "Mine.esm", "A.esp"}},
        {"no rules at all", {"Morrowind.esm", "C.esp", "A.esp", "B.esp"}, "", {"Morrowind.esm", "C.esp", "A.esp", "B.esp"}},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(Sorted(c.current, c.rules), c.sorted) << c.what;
}

// C.esp is not installed and is only the common end of both rules: B before C and A before C say
// nothing about A against B. No installed pair is out of order, so the current order must come
// back as it was.
TEST(SortOrder, TheFirstPluginKeepsItsPlaceWhenTheRulesLeaveIt) {
    // The reference sorter never links the first plugin to the second, so a
    // first plugin the rules do not name drifts; here it stays.
    EXPECT_EQ(Sorted({"U.esp", "B.esp", "A.esp"}, "[Order]\nB.esp\nC.esp\n[Order]\nA.esp\nC.esp\n"),
              (std::vector<std::string>{"U.esp", "B.esp", "A.esp"}));
}

TEST(SortOrder, APluginFollowsItsMastersAndTheRuleAgainstThemIsNamed) {
    SortInput input = InputOf({"Morrowind.esm", "Child.esp", "Parent.esp"});
    // The master is spelled in capitals on purpose: it must still be found as Parent.esp. The rule
    // below asks for Child before Parent, the opposite of this link, and the link has to win.
    input.plugins[1].masters = {"Morrowind.esm", "PARENT.esp"};
    const RulesBase base = Rules("[Order]\nChild.esp\nParent.esp\n");
    const SortResult result = SortPlugins(base, input);
    EXPECT_EQ(Names(input, result.order), (std::vector<std::string>{"Morrowind.esm", "Parent.esp", "Child.esp"}));
    // Child.esp also has a new position, but one move, Parent.esp to the front of it, explains the
    // whole change, so just that plugin is listed.
    EXPECT_EQ(Names(input, result.moved), (std::vector<std::string>{"Parent.esp"}));
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(base.Where(result.warnings[0].place), "rules.txt:3");
}

TEST(SortOrder, ACycleIsNamedWithTheLineOfTheDroppedRule) {
    const SortInput input = InputOf({"A.esp", "B.esp"});
    const RulesBase base = Rules("[Order]\nA.esp\nB.esp\n\n[Order]\nB.esp\nA.esp ; loops\n");
    const SortResult result = SortPlugins(base, input);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(base.Where(result.warnings[0].place), "rules.txt:7");
    EXPECT_NE(result.warnings[0].text.find("\"b.esp\" before \"a.esp\""), std::string::npos) << result.warnings[0].text;
    // The rule that is kept, A before B, already holds in the current order, so dropping the other
    // one leaves nothing to move.
    EXPECT_FALSE(result.changed());
}

TEST(RulesReader, ReadsEachKindWithMessagesAndCommentsAndNamesWhatItSkips) {
    const RulesBase base = Rules(
        "; a comment line\n"
        "stray text\n"
        "[Version 2024.01]\n"
        "[Order]   ; trailing comment\n"
        "A.esp\n"
        "B.esp;not a comment\n"
        "not a plugin\n"
        "[NearStart]\nS.esp\n"
        "[NearEnd]\nE.esp\n"
        "[Note]\n"
        "  First line.\n"
        "\tSecond line.\n"
        "A.esp\n"
        "[Note Inline message] A.esp\n"
        "[Conflict]\n[ANY A.esp\n  B.esp]\nC.esp\n"
        "[Requires] A.esp Z.esp\n"
        "[Patch]\nP.esp\nA.esp\nextra.esp\n"
        "[Requires]\nA.esp\n"
        "[Note] [ALL A.esp\n"
        "  [Unknown]\n"
        "[Order]\nOnly.esp\n");
    // Eleven rules are started and three dropped: the [Requires] with one expression, the [Note]
    // that cannot be understood and the [Order] with one plugin. The count is asserted because the
    // lines below index into the list.
    ASSERT_EQ(base.rules.size(), 8u);
    EXPECT_EQ(base.rules[0].kind, RuleKind::Order);
    ASSERT_EQ(base.rules[0].plugins.size(), 2u);
    EXPECT_EQ(base.rules[0].plugins[1].plugin.folded(), "b.esp");  // ";" without a space before it is part of the line
    EXPECT_EQ(base.rules[0].plugins[1].line, 6);
    EXPECT_EQ(base.rules[1].kind, RuleKind::NearStart);
    EXPECT_EQ(base.rules[2].kind, RuleKind::NearEnd);
    // Indented lines after the header are the message, whether a tab or spaces indent them. The
    // indent is taken off and the lines are joined with a newline.
    EXPECT_EQ(base.rules[3].message, "First line.\nSecond line.");
    EXPECT_EQ(base.rules[3].place.line, 12);
    EXPECT_EQ(base.rules[4].message, "Inline message");
    ASSERT_EQ(base.rules[5].terms.size(), 2u);
    // An expression may run over a line end: the break and the indent of the next line shrink to
    // one space in the kept text.
    EXPECT_EQ(base.rules[5].terms[0].text, "[ANY A.esp B.esp]");
    EXPECT_EQ(base.rules[6].kind, RuleKind::Requires);
    EXPECT_EQ(base.rules[7].kind, RuleKind::Patch);  // kept; what follows its two expressions is named

    std::vector<std::string> warnings;
    for (const RuleWarning& warning : base.warnings)
        warnings.push_back(base.Where(warning.place) + " " + warning.text);
    const std::vector<std::string> expected = {
        "rules.txt:2 not the start of a rule, skipped: stray text",
        "rules.txt:7 [Order] expects a plugin name, skipped: not a plugin",
        "rules.txt:25 [Patch] at line 22 takes two expressions; what follows them is skipped",
        "rules.txt:26 [Requires] needs two expressions, skipped",
        "rules.txt:29 [Note] at line 28 not understood (expected a plugin name: [Unknown]), the rule is skipped",
        "rules.txt:30 [Order] with one plugin only, skipped: only.esp",
    };
    EXPECT_EQ(warnings, expected);
}

struct MessageCase {
    const char* expression;
    bool holds;
};

// The truth of an expression is not asked for directly: each one becomes the body of a [Note],
// which gives one message when it holds and none when it does not.
TEST(RuleMessages, EachExpressionHoldsAsTheReferenceSorterEvaluatesIt) {
    SortInput input = InputOf({"Morrowind.esm", "Alpha.esp", "Beta v2.0.esp", "Gamma.esp"});
    input.plugins[1].description = "Alpha, Version 1.2 by someone";
    input.plugins[3].size = 362;
    // The version comes from the description for Alpha.esp (1.2) and from the file name for Beta
    // v2.0.esp (2.0), so "< 2.0" fails on equality. A test on a plugin that is absent or has no
    // version is false. In the last row Beta*.esp holds, but G?mma.esp finds Gamma.esp, so [NOT]
    // and with it [ALL] are false.
    const MessageCase cases[] = {
        {"alpha.ESP", true},
        {"Missing.esp", false},
        {"[ALL Alpha.esp Gamma.esp]", true},
        {"[ALL Alpha.esp Missing.esp]", false},
        {"[ANY Missing.esp Gamma.esp]", true},
        {"[ANY Missing.esp Other.esp]", false},
        {"[NOT Missing.esp]", true},
        {"[NOT Alpha.esp]", false},
        {"[NOT [ANY Missing.esp Alpha.esp]]", false},
        {"[DESC /Version 1\\.2/ Alpha.esp]", true},
        {"[DESC !/Version 1\\.2/ Alpha.esp]", false},
        {"[DESC /anything/ Missing.esp]", false},
        {"[SIZE 362 Gamma.esp]", true},
        {"[SIZE !362 Gamma.esp]", false},
        {"[SIZE 1000 Gamma.esp]", false},
        {"[VER = 1.2 Alpha.esp]", true},          // from the description
        {"[VER > 1.1 Alpha.esp]", true},
        {"[VER < 1.2a Alpha.esp]", true},         // no letter sorts first
        {"[VER > 1.9 Beta v<VER>.esp]", true},    // from the file name
        {"[VER < 2.0 Beta*.esp]", false},
        {"[VER = 1.0 Gamma.esp]", false},         // no version anywhere
        {"[ALL Beta*.esp [NOT G?mma.esp]]", false},
    };
    for (const MessageCase& c : cases) {
        const SortResult result = SortPlugins(Rules(std::string("[Note]\n") + c.expression + "\n"), input);
        EXPECT_EQ(result.messages.size(), c.holds ? 1u : 0u) << c.expression;
    }
}

TEST(RuleMessages, NamePluginsTextAndRuleForEachKind) {
    const SortInput input = InputOf({"Morrowind.esm", "Alpha.esp", "Beta v1.esp", "Beta v2.esp", "Patch.esp"});
    const RulesBase base = Rules(
        "[Note]\n  Read the manual.\nMissing.esp\nAlpha.esp\n"      // 1
        "[Requires]\n  Alpha needs Omega.\nALPHA.esp [ANY Omega.esp Omega2.esp]\n"  // 5
        "[Requires] Alpha.esp Beta v1.esp\n"                         // 8: met
        "[Conflict]\n  Two versions.\nBeta v*.esp\n"                 // 9: one wildcard, two plugins
        "[Conflict] Alpha.esp Missing.esp\n"                         // 12: one side only
        "[Patch]\nPatch.esp\nWanted.esp\n"                           // 13: the patch without its mod
        "[Patch]\nMissingPatch.esp\nAlpha.esp\n");                  // 16: the mod without its patch
    const SortResult result = SortPlugins(base, input);
    ASSERT_EQ(result.messages.size(), 5u);
    const auto check = [&](size_t i, RuleKind kind, std::vector<std::string> plugins, const std::string& text,
                           const std::string& rule) {
        EXPECT_EQ(result.messages[i].kind, kind) << i;
        EXPECT_EQ(Names(input, result.messages[i].plugins), plugins) << i;
        EXPECT_EQ(result.messages[i].text, text) << i;
        EXPECT_EQ(base.Where(result.messages[i].place), rule) << i;
    };
    check(0, RuleKind::Note, {"Alpha.esp"}, "Read the manual.", "rules.txt:1");
    // The sorter's own sentence comes first and the rule's message follows on a new line. A [Note]
    // or [Conflict] with a message shows just that message.
    check(1, RuleKind::Requires, {"Alpha.esp"}, "requires [ANY Omega.esp Omega2.esp]\nAlpha needs Omega.", "rules.txt:5");
    check(2, RuleKind::Conflict, {"Beta v1.esp", "Beta v2.esp"}, "Two versions.", "rules.txt:9");
    check(3, RuleKind::Patch, {"Patch.esp"}, "is a patch for Wanted.esp, which is missing", "rules.txt:13");
    check(4, RuleKind::Patch, {"Alpha.esp"}, "wants the patch MissingPatch.esp, which is missing", "rules.txt:16");
}

TEST(PluginNames, PatternsAndVersions) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*" may stand for nothing, as Mod.esp shows, and "?" for one character or none: it takes
    // Md.esp but not the two letters of Mood.esp. <VER> needs at least a digit, so "Mod v.esp"
    // fails, and it accepts "-" and "_" as separators. Parentheses are plain characters.
    const Case cases[] = {
        {"Mod.esp", "MOD.ESP", true},   {"Mod*.esp", "Mod.esp", true},         {"Mod*.esp", "Mod - Extra.esp", true},
        {"M?d.esp", "Md.esp", true},    {"M?d.esp", "Mood.esp", false},        {"Mod v<VER>.esp", "mod v1.02b.esp", true},
        {"Mod v<VER>.esp", "Mod v.esp", false}, {"Mod_<VER>.esp", "Mod_1-2_3.esp", true}, {"Mod (x).esp", "Mod (x).esp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluginPattern(c.pattern).Matches(c.name), c.matches) << c.pattern << " / " << c.name;

    // The length runs from the start through the first plugin extension, spaces included: "Better
    // Heads.esm" is 16. The extension may be followed by a dot but not by a further letter, and a
    // leading space gives 0, the answer for "no name here".
    EXPECT_EQ(PluginNameLength("Better Heads.esm [ALL"), 16u);
    EXPECT_EQ(PluginNameLength("a.esp.bak b.esp"), 5u);
    EXPECT_EQ(PluginNameLength("Landscape.omwaddon"), 18u);
    EXPECT_EQ(PluginNameLength("a.espx"), 0u);
    EXPECT_EQ(PluginNameLength(" a.esp"), 0u);

    // Parts compare as numbers, so 2 is below 10 and 02 equals 2. A lacking part counts as 0,
    // parts after the third are ignored, and a letter ranks after no letter.
    EXPECT_LT(ParseVersion("1.0"), ParseVersion("1.0a"));
    EXPECT_LT(ParseVersion("1.2"), ParseVersion("1.10"));
    EXPECT_EQ(ParseVersion("1.2"), ParseVersion("1_2_0"));
    EXPECT_EQ(ParseVersion("2.1.3.9"), ParseVersion("2.1.3"));
    EXPECT_EQ(VersionInFileName("Mod_v1.02.esp"), ParseVersion("1.2"));
    EXPECT_EQ(VersionInDescription("ver. 3b of the mod"), ParseVersion("3b"));
    EXPECT_FALSE(VersionInDescription("no number here"));
}

}  // namespace
}  // namespace qm::sorting
