// The dates that give a new load order as the game orders plugins (masters
// first, then by date, equal dates by name): as few changed as possible.
#include <gtest/gtest.h>

#include "sorting/order_writing.h"

namespace qm::sorting {
namespace {

struct Plugin {
    const char* name;
    int64_t modified;
    bool found = true;
};

// The new dates of `plugins` (in the new order), "name=date" for each changed one.
std::vector<std::string> NewDates(const std::vector<Plugin>& plugins) {
    std::vector<setup::SetupPlugin> setup;
    for (const Plugin& p : plugins) {
        setup::SetupPlugin plugin;
        plugin.name = p.name;
        plugin.modified = p.modified;
        plugin.isMaster = setup::IsMasterName(p.name);
        if (p.found) {
            plugin.path = p.name;
            plugin.read = true;
        } else {
            plugin.missing = true;
        }
        setup.push_back(plugin);
    }
    std::vector<const setup::SetupPlugin*> order;
    for (const setup::SetupPlugin& plugin : setup)
        order.push_back(&plugin);
    std::vector<std::string> changes;
    for (const DateChange& change : DatesForOrder(order))
        changes.push_back(change.plugin + "=" + std::to_string(change.to));
    return changes;
}

TEST(DatesForOrder, ChangeAsFewDatesAsTheNewOrderNeeds) {
    struct Case {
        const char* what;
        std::vector<Plugin> order;
        std::vector<std::string> changed;
    };
    const Case cases[] = {
        {"already in order", {{"M.esm", 500}, {"A.esp", 100}, {"B.esp", 200}}, {}},
        {"equal dates ordered by name stay", {{"a.esp", 100}, {"B.esp", 100}}, {}},
        {"equal dates against the name", {{"B.esp", 100}, {"a.esp", 100}}, {"B.esp=40"}},
        {"one plugin to the front, between nothing and the first kept",
         {{"C.esp", 900}, {"A.esp", 100}, {"B.esp", 200}}, {"C.esp=40"}},
        {"one plugin moved between two others", {{"A.esp", 100}, {"C.esp", 900}, {"B.esp", 200}}, {"C.esp=150"}},
        {"to the end", {{"B.esp", 200}, {"C.esp", 300}, {"A.esp", 100}}, {"A.esp=360"}},
        {"the longest run in order keeps its dates", {{"A.esp", 100}, {"C.esp", 900}, {"D.esp", 950}, {"B.esp", 101}},
         {"B.esp=1010"}},
        {"no room between kept dates: the later ones move on",
         {{"A.esp", 100}, {"X.esp", 500}, {"B.esp", 101}, {"C.esp", 102}}, {"X.esp=101", "B.esp=102"}},  // C at 102 after B by name
        {"masters and the rest apart", {{"M.esm", 1000}, {"N.esm", 900}, {"A.esp", 10}}, {"M.esm=840"}},
        {"a missing plugin is passed over", {{"A.esp", 100}, {"Gone.esp", 0, false}, {"B.esp", 200}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewDates(c.order), c.changed) << c.what;
}

}  // namespace
}  // namespace qm::sorting
