#pragma once
// What the schema's ID fields may name, and the words for it: the types a
// field names ("RACE", "ALCH APPA ... LEVI"), the types a dialogue
// condition names by its kind, whether a type has any ID or asset field at
// all (records of others need no decoding to check them), and the names of
// types in findings ("a Race", "an item").
#include <string>
#include <string_view>

namespace qm::verify {

// The tags that the ID field `name` of the type `tag` may name, as its
// schema says; empty when it has no such field.
std::string_view RefersOf(std::string_view tag, std::string_view name);

// What a dialogue condition of the kind `filterType` (its value name:
// "Item", "NotFaction") names; empty for kinds that name no record.
std::string_view ConditionTargets(std::string_view filterType);

// Whether the space-separated `tags` hold `tag`; empty tags hold every one.
bool ListsTag(std::string_view tags, std::string_view tag);

// Whether the schema of `tag` has an ID or an asset field anywhere.
bool HasCheckedFields(std::string_view tag);

// "Race"; the tag itself for a type the format does not name.
std::string TypeNameOf(std::string_view tag);
// "a Race", "an Activator"
std::string WithArticle(const std::string& name);
// "Race", "Weapon or Armor", "NPC, Creature or Leveled Creature"; "item"
// and "object" for the groups inventories and cells hold.
std::string TypeList(std::string_view tags);

}  // namespace qm::verify
