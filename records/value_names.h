/*
 * Gives the rest of the program one shared object per enumeration or flag field, so that field
 * tables can hold pointers to it while the number and name pairs stay private to one source file.
 * The sets differ in numbering even where names repeat, so a field must point at the set of its
 * own record type.
 */
#pragma once
// The names of enumeration values and flag bits, as the tes3conv JSON form
// writes them (see THIRD_PARTY_NOTICES.md). Field tables point at these.
#include "records/schema.h"

namespace qm::records {

// Without extern, a const object would be private to each including file, and it would need an
// initializer here.
extern const ValueNames kFileType;
extern const ValueNames kGlobalType;
extern const ValueNames kAttributeId;
extern const ValueNames kSpecialization;
extern const ValueNames kSkillId;
extern const ValueNames kEffectId;
extern const ValueNames kEffectRange;
extern const ValueNames kEffectSchool;
extern const ValueNames kApparatusType;
extern const ValueNames kArmorType;
extern const ValueNames kBookType;
extern const ValueNames kClothingType;
extern const ValueNames kCreatureType;
extern const ValueNames kWeaponType;
extern const ValueNames kSpellType;
extern const ValueNames kEnchantType;
extern const ValueNames kBodypartId;
extern const ValueNames kBodypartType;
extern const ValueNames kBipedObjectType;
extern const ValueNames kSex;
extern const ValueNames kDialogueType;
extern const ValueNames kFilterType;
extern const ValueNames kFilterFunction;
extern const ValueNames kFilterComparison;
extern const ValueNames kSoundGenType;
// The flag sets start here; their numbers are bits to be combined.
extern const ValueNames kObjectFlags;
extern const ValueNames kLandscapeFlags;
extern const ValueNames kCellFlags;
extern const ValueNames kLightFlags;
extern const ValueNames kMiscItemFlags;
extern const ValueNames kAlchemyFlags;
extern const ValueNames kEnchantingFlags;
extern const ValueNames kSpellFlags;
extern const ValueNames kWeaponFlags;
extern const ValueNames kClassFlags;
extern const ValueNames kFactionFlags;
extern const ValueNames kRaceFlags;
extern const ValueNames kMagicEffectFlags;
extern const ValueNames kContainerFlags;
extern const ValueNames kCreatureFlags;
extern const ValueNames kNpcFlags;
extern const ValueNames kServiceFlags;
extern const ValueNames kLeveledItemFlags;
extern const ValueNames kLeveledCreatureFlags;
extern const ValueNames kBodypartFlags;

}  // namespace qm::records
