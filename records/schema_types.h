#pragma once
// The table of each record type, defined in the types_*.cpp files and listed
// in order by AllSchemas (schema.cpp).
#include "records/schema.h"

namespace qm::records::types {

extern const RecordSchema kHeader, kGameSetting, kGlobalVariable, kClass, kFaction, kRace, kSound, kSoundGen, kSkill,
    kMagicEffect, kScript, kRegion, kBirthsign, kStartScript, kLandscapeTexture, kSpell, kStatic, kDoor, kMiscItem,
    kWeapon, kContainer, kCreature, kBodypart, kLight, kEnchanting, kNpc, kArmor, kClothing, kRepairItem, kActivator,
    kApparatus, kLockpick, kProbe, kIngredient, kBook, kAlchemy, kLeveledItem, kLeveledCreature, kCell, kLandscape,
    kPathGrid, kDialogue, kDialogueInfo;

}  // namespace qm::records::types
