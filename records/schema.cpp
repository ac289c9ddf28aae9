/*
 * Gathers the tables of the record types into one list, finds a table by its tag, and makes
 * readable labels from JSON names. FindSchema scans the list that AllSchemas hands out. LabelOf
 * for a field prefers the label stored in its table and otherwise derives one from the name, in
 * two passes: words first, then abbreviations.
 */
#include "records/schema.h"

#include <algorithm>

#include "records/schema_builders.h"
#include "records/schema_types.h"
#include "records/tag.h"

namespace qm::records {

const FieldSpec kRecordFlagsField = build::Flags("flags", 4, kObjectFlags);

std::span<const RecordSchema* const> AllSchemas() {
    using namespace types;
    // Static, so the span returned below stays valid after the call.
    static const RecordSchema* const all[] = {
        &kHeader,    &kGameSetting, &kGlobalVariable, &kClass,      &kFaction,        &kRace,
        &kSound,     &kSoundGen,    &kSkill,          &kMagicEffect, &kScript,        &kRegion,
        &kBirthsign, &kStartScript, &kLandscapeTexture, &kSpell,    &kStatic,         &kDoor,
        &kMiscItem,  &kWeapon,      &kContainer,      &kCreature,   &kBodypart,       &kLight,
        &kEnchanting, &kNpc,        &kArmor,          &kClothing,   &kRepairItem,     &kActivator,
        &kApparatus, &kLockpick,    &kProbe,          &kIngredient, &kBook,           &kAlchemy,
        &kLeveledItem, &kLeveledCreature, &kCell,     &kLandscape,  &kPathGrid,       &kDialogue,
        &kDialogueInfo,
    };
    return all;
}

const RecordSchema* FindSchema(std::string_view tag) {
    // By number: every record decoded looks its schema up.
    if (tag.size() != kTagSize)
        return nullptr;
    // TagNumber needs four bytes, which the size test above ensures; comparing numbers keeps the
    // scan cheap.
    const uint32_t number = TagNumber(tag);
    for (const RecordSchema* schema : AllSchemas())
        if (TagNumber(schema->tag) == number)
            return schema;
    return nullptr;
}

std::string LabelOf(std::string_view name) {
    // Words split at '_' and before an upper-case letter that follows a
    // lower-case one; the first word capitalised, the rest in lower case.
    std::string label;
    bool wordStart = true, lastLower = false;
    for (const char c : name) {
        if (c == '_') {
            wordStart = true;
            lastLower = false;
            continue;
        }
        // A run of capitals stays one word, since a split needs a lower-case letter or digit
        // before the capital: "Level2Spell" gives "Level2 spell", but "NPCFlags" gives "Npcflags".
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper && lastLower)
            wordStart = true;
        // The space is added when the next word's first character arrives, so leading, doubled or
        // trailing underscores leave no stray spaces: "a__b_" gives "A b".
        if (wordStart && !label.empty())
            label.push_back(' ');
        char out = upper ? static_cast<char>(c - 'A' + 'a') : c;
        if (label.empty() && out >= 'a' && out <= 'z')
            out = static_cast<char>(out - 'a' + 'A');
        label.push_back(out);
        wordStart = false;
        lastLower = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    // Abbreviations stay in capitals.
    std::string shown;
    size_t start = 0;
    // The last word sets start to size + 1, which ends the loop. An empty label makes one pass
    // with an empty word and yields "".
    while (start <= label.size()) {
        size_t end = label.find(' ', start);
        if (end == std::string::npos)
            end = label.size();
        std::string word = label.substr(start, end - start);
        std::string lower = word;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // Compares whole words, so "npc_id" goes from "Npc id" to "NPC ID" while "paid" keeps its
        // lower-case letters.
        for (const char* abbreviation : {"id", "npc", "pc", "ai", "vfx"})
            if (lower == abbreviation)
                for (char& c : word)
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
        shown += (start ? " " : "") + word;
        start = end + 1;
    }
    return shown;
}

std::string LabelOf(const FieldSpec& field) {
    return field.label.empty() ? LabelOf(field.name) : std::string(field.label);
}

std::string_view NameOf(const ValueNames& names, int64_t value) {
    // Matches the exact number and takes the first entry that has it. A flags word with several
    // bits set is not taken apart here, so look up its bits one at a time.
    const auto found = std::find_if(names.values.begin(), names.values.end(),
                                    [value](const NamedValue& named) { return named.value == value; });
    return found == names.values.end() ? std::string_view{} : found->name;
}

}  // namespace qm::records
