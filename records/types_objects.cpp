// The tables of the objects placed in the world and carried: statics, doors,
// items, containers, lights, body parts and the leveled lists.
#include "records/schema_builders.h"
#include "records/schema_types.h"

namespace qm::records::types {
namespace {
using namespace build;

// Each table is built upwards: FieldSpec rows name the values, a SubrecordSpec ties them to a
// four-letter tag, a PartSpec array lists what a record type may hold, and the RecordSchema at the
// end of the file joins that array to the record's tag. Every array must come before the one that
// uses it. The tables here all end with kDeletedPart.
constexpr PartSpec kStaticParts[] = {kIdPart, kMeshPart, kDeletedPart};

constexpr FieldSpec kOpenSound[] = {Ref("open_sound", "SOUN")};
constexpr FieldSpec kCloseSound[] = {Ref("close_sound", "SOUN")};
// No size is passed for a subrecord that holds an id or text, because its length varies; those
// with a fixed layout pass their byte count as the last argument. SNAM and ANAM have these
// meanings for a door only: a light uses SNAM for its one sound.
constexpr SubrecordSpec kOpenSoundSub[] = {Sub("SNAM", kOpenSound)};
constexpr SubrecordSpec kCloseSoundSub[] = {Sub("ANAM", kCloseSound)};
constexpr PartSpec kDoorParts[] = {kIdPart, kNamePart, kScriptPart, kMeshPart, Own(kOpenSoundSub), Own(kCloseSoundSub),
                                   kDeletedPart};

// Fields are listed in byte order, and their widths add up to the size given to Sub: 4 + 4 + 4 =
// 12. A changed width or a new field has to keep the two equal.
constexpr FieldSpec kMiscData[] = {F32("weight"), U32("value"), Flags("flags", 4, kMiscItemFlags)};
constexpr SubrecordSpec kMiscDataSub[] = {Sub("MCDT", kMiscData, 12)};
constexpr PartSpec kMiscParts[] = {kIdPart,   kNamePart, kScriptPart, kMeshPart, kIconPart, Part("data", PartShape::Object, kMiscDataSub),
                                   kDeletedPart};

// The widths are mixed, so the order fixes every offset: weight 0, value 4, weapon_type 8, health
// 10, speed 12, reach 16, enchantment 20, the six damage bytes 22 to 27, flags 28, which ends at
// 32. Widening health to four bytes, as armour has it, would shift everything from speed on and no
// longer fit the 32.
constexpr FieldSpec kWeaponData[] = {
    F32("weight"),    U32("value"),      Enum("weapon_type", 2, false, kWeaponType), U16("health"),
    F32("speed"),     F32("reach"),      U16("enchantment"),                         U8("chop_min"),
    U8("chop_max"),   U8("slash_min"),   U8("slash_max"),                            U8("thrust_min"),
    U8("thrust_max"), Flags("flags", 4, kWeaponFlags),
};
constexpr SubrecordSpec kWeaponDataSub[] = {Sub("WPDT", kWeaponData, 32)};
constexpr PartSpec kWeaponParts[] = {kIdPart,   kNamePart,       kScriptPart, kMeshPart,
                                     kIconPart, kEnchantingPart, Part("data", PartShape::Object, kWeaponDataSub),
                                     kDeletedPart};

constexpr FieldSpec kEncumbrance[] = {F32("encumbrance")};
constexpr FieldSpec kContainerFlagsField[] = {Flags("container_flags", 4, kContainerFlags)};
constexpr SubrecordSpec kEncumbranceSub[] = {Sub("CNDT", kEncumbrance, 4)};
constexpr SubrecordSpec kContainerFlagsSub[] = {Sub("FLAG", kContainerFlagsField, 4)};
// Encumbrance and flags are two subrecords of four bytes, so each is a part of its own, named by
// its field, and there is no "data" part as in the item tables.
constexpr PartSpec kContainerParts[] = {kIdPart,           kNamePart,  kScriptPart, kMeshPart, Own(kEncumbranceSub),
                                        Own(kContainerFlagsSub), kInventoryPart, kDeletedPart};

constexpr FieldSpec kBodypartRace[] = {Ref("race", "RACE")};
// FNAM holds the race id here; the body part table has no kNamePart.
constexpr SubrecordSpec kBodypartRaceSub[] = {Sub("FNAM", kBodypartRace)};
// Four values of one byte each make up the 4 bytes of BYDT, so both enums and the flags need width
// 1, unlike the four-byte flags of the other tables.
constexpr FieldSpec kBodypartData[] = {Enum("part", 1, false, kBodypartId), Bool("vampire"),
                                       Flags("flags", 1, kBodypartFlags), Enum("bodypart_type", 1, false, kBodypartType)};
constexpr SubrecordSpec kBodypartDataSub[] = {Sub("BYDT", kBodypartData, 4)};
constexpr PartSpec kBodypartParts[] = {kIdPart, Own(kBodypartRaceSub), kMeshPart, Part("data", PartShape::Object, kBodypartDataSub),
                                       kDeletedPart};

constexpr FieldSpec kLightSound[] = {Ref("sound", "SOUN")};
constexpr SubrecordSpec kLightSoundSub[] = {Sub("SNAM", kLightSound)};
// The colour is four single bytes kept together as one value, at offsets 16 to 19, so flags start
// at 20 and the total is 24. The time is signed, unlike value and radius, so a negative number
// keeps its sign.
constexpr FieldSpec kLightData[] = {F32("weight"), U32("value"), I32("time"), U32("radius"),
                                    Times(U8("color"), 4, Shape::Color), Flags("flags", 4, kLightFlags)};
constexpr SubrecordSpec kLightDataSub[] = {Sub("LHDT", kLightData, 24)};
constexpr PartSpec kLightParts[] = {kIdPart,   kNamePart,           kScriptPart, kMeshPart,
                                    kIconPart, Own(kLightSoundSub), Part("data", PartShape::Object, kLightDataSub),
                                    kDeletedPart};

// Armour and clothing: the body parts each covers (INDX, then its male and
// female part, each only directly after it).
constexpr FieldSpec kBipedSlot[] = {Enum("biped_object_type", 1, false, kBipedObjectType)};
constexpr FieldSpec kMalePart[] = {Ref("male_bodypart", "BODY")};
constexpr FieldSpec kFemalePart[] = {Ref("female_bodypart", "BODY")};
// INDX is one byte here and names a body slot; in the leveled lists below the same tag is a
// four-byte count. A tag has meaning only within its own record type, so the two specs can't be
// shared.
constexpr SubrecordSpec kBipedSlotSub[] = {Sub("INDX", kBipedSlot, 1)};
constexpr SubrecordSpec kBipedPartsSub[] = {Sub("BNAM", kMalePart), Sub("CNAM", kFemalePart)};
// INDX starts an element, and BNAM and CNAM add to the one just started. For example INDX, BNAM,
// CNAM, INDX, BNAM gives two elements, the second without a female part. Armour and clothing both
// use this part, so a change here alters both.
constexpr PartSpec kBipedObjectsPart = List("biped_objects", PartShape::Object, kBipedSlotSub, kBipedPartsSub);

// Six values of four bytes give the 24 of AODT. The type comes first here, before weight and
// value.
constexpr FieldSpec kArmorData[] = {Enum("armor_type", 4, false, kArmorType), F32("weight"), U32("value"), U32("health"),
                                    U32("enchantment"), U32("armor_rating")};
constexpr SubrecordSpec kArmorDataSub[] = {Sub("AODT", kArmorData, 24)};
constexpr PartSpec kArmorParts[] = {kIdPart,         kNamePart,         kScriptPart,  kMeshPart, kIconPart,
                                    kEnchantingPart, kBipedObjectsPart, Part("data", PartShape::Object, kArmorDataSub),
                                    kDeletedPart};

// Value and enchantment are two bytes each, where armour has four: 4 + 4 + 2 + 2 = 12. Copying the
// armour widths would make 16 and not fit CTDT.
constexpr FieldSpec kClothingData[] = {Enum("clothing_type", 4, false, kClothingType), F32("weight"), U16("value"),
                                       U16("enchantment")};
constexpr SubrecordSpec kClothingDataSub[] = {Sub("CTDT", kClothingData, 12)};
constexpr PartSpec kClothingParts[] = {kIdPart,         kNamePart,         kScriptPart, kMeshPart, kIconPart,
                                       kEnchantingPart, kBipedObjectsPart, Part("data", PartShape::Object, kClothingDataSub),
                                       kDeletedPart};

// Uses come before quality here, the reverse of kToolData. Both orders add up to 16 bytes, so a
// mix-up would not show in the size: a quality of 1.0 read as a whole number would come out as
// 1065353216 uses.
constexpr FieldSpec kRepairData[] = {F32("weight"), U32("value"), U32("uses"), F32("quality")};
constexpr SubrecordSpec kRepairDataSub[] = {Sub("RIDT", kRepairData, 16)};
constexpr PartSpec kRepairParts[] = {kIdPart,   kNamePart, kScriptPart, kMeshPart,
                                     kIconPart, Part("data", PartShape::Object, kRepairDataSub), kDeletedPart};

constexpr PartSpec kActivatorParts[] = {kIdPart, kNamePart, kScriptPart, kMeshPart, kDeletedPart};

// Quality comes before weight, and value is last. All four fields are four bytes wide, so only the
// order tells them apart.
constexpr FieldSpec kApparatusData[] = {Enum("apparatus_type", 4, false, kApparatusType), F32("quality"), F32("weight"),
                                        U32("value")};
constexpr SubrecordSpec kApparatusDataSub[] = {Sub("AADT", kApparatusData, 16)};
constexpr PartSpec kApparatusParts[] = {kIdPart,   kNamePart, kScriptPart, kMeshPart,
                                        kIconPart, Part("data", PartShape::Object, kApparatusDataSub), kDeletedPart};

// Lockpicks and probes have the same layout under different tags, so both subrecords point at this
// one array, and a change to it affects both.
constexpr FieldSpec kToolData[] = {F32("weight"), U32("value"), F32("quality"), U32("uses")};
constexpr SubrecordSpec kLockpickDataSub[] = {Sub("LKDT", kToolData, 16)};
constexpr SubrecordSpec kProbeDataSub[] = {Sub("PBDT", kToolData, 16)};
constexpr PartSpec kLockpickParts[] = {kIdPart,   kNamePart, kScriptPart, kMeshPart,
                                       kIconPart, Part("data", PartShape::Object, kLockpickDataSub), kDeletedPart};
constexpr PartSpec kProbeParts[] = {kIdPart,   kNamePart, kScriptPart, kMeshPart,
                                    kIconPart, Part("data", PartShape::Object, kProbeDataSub), kDeletedPart};

// The values are stored kind by kind, not effect by effect: four effects from offset 8, four
// skills from 24, four attributes from 40, ending at 56. The second effect is thus at 12, the
// second skill at 28 and the second attribute at 44.
constexpr FieldSpec kIngredientData[] = {F32("weight"), U32("value"), Times(Enum("effects", 4, true, kEffectId), 4),
                                         Times(Enum("skills", 4, true, kSkillId), 4),
                                         Times(Enum("attributes", 4, true, kAttributeId), 4)};
constexpr SubrecordSpec kIngredientDataSub[] = {Sub("IRDT", kIngredientData, 56)};
constexpr PartSpec kIngredientParts[] = {kIdPart,   kNamePart, kScriptPart, kMeshPart,
                                         kIconPart, Part("data", PartShape::Object, kIngredientDataSub), kDeletedPart};

constexpr FieldSpec kBookText[] = {Str("text")};
constexpr SubrecordSpec kBookTextSub[] = {Sub("TEXT", kBookText)};
// Five values of four bytes make 20. The enchantment number here is separate from kEnchantingPart,
// which the book's table lists as a part of its own.
constexpr FieldSpec kBookData[] = {F32("weight"), U32("value"), Enum("book_type", 4, false, kBookType),
                                   Enum("skill", 4, true, kSkillId), U32("enchantment")};
constexpr SubrecordSpec kBookDataSub[] = {Sub("BKDT", kBookData, 20)};
constexpr PartSpec kBookParts[] = {kIdPart,         kNamePart,         kScriptPart, kMeshPart, kIconPart,
                                   kEnchantingPart, Own(kBookTextSub), Part("data", PartShape::Object, kBookDataSub),
                                   kDeletedPart};

// A potion's icon is in TEXT, not ITEX.
constexpr FieldSpec kPotionIcon[] = {Asset("icon", AssetKind::Icon)};
constexpr SubrecordSpec kPotionIconSub[] = {Sub("TEXT", kPotionIcon)};
constexpr FieldSpec kAlchemyData[] = {F32("weight"), U32("value"), Flags("flags", 4, kAlchemyFlags)};
constexpr SubrecordSpec kAlchemyDataSub[] = {Sub("ALDT", kAlchemyData, 12)};
// kPotionIconSub takes the place that kIconPart has in the other item tables. TEXT is therefore an
// icon path in this table and the text itself in a book's.
constexpr PartSpec kAlchemyParts[] = {kIdPart,          kNamePart,    kScriptPart, kMeshPart, Own(kPotionIconSub),
                                      kEffectsPart, Part("data", PartShape::Object, kAlchemyDataSub), kDeletedPart};

// Leveled lists: an entry is INAM (items) or CNAM (creatures), then its
// level in INTV. INDX holds the number of entries.
constexpr FieldSpec kChanceNone[] = {U8("chance_none")};
constexpr SubrecordSpec kChanceNoneSub[] = {Sub("NNAM", kChanceNone, 1)};
constexpr FieldSpec kEntryCount[] = {U32("count")};
// The count is a field of the record beside the list of entries; nothing in these tables derives
// one from the other.
constexpr SubrecordSpec kEntryCountSub[] = {Sub("INDX", kEntryCount, 4)};
constexpr FieldSpec kEntryLevel[] = {U16("level")};
// This spec, the chance and the count serve both kinds of leveled list, so changing one of them
// changes items and creatures alike.
constexpr SubrecordSpec kEntryLevelSub[] = {Sub("INTV", kEntryLevel, 2)};

constexpr FieldSpec kLeveledItemFlagsField[] = {Flags("leveled_item_flags", 4, kLeveledItemFlags)};
constexpr SubrecordSpec kLeveledItemFlagsSub[] = {Sub("DATA", kLeveledItemFlagsField, 4)};
constexpr FieldSpec kItemEntry[] = {Ref("id", kItemTags)};
constexpr SubrecordSpec kItemEntrySub[] = {Sub("INAM", kItemEntry)};
// INAM starts an entry and the INTV after it gives that entry's level. For example INAM, INTV 1,
// INAM, INTV 5 makes two entries, with levels 1 and 5. The flags, chance and count belong to the
// whole list and stand outside it.
constexpr PartSpec kLeveledItemParts[] = {kIdPart,
                                          Own(kLeveledItemFlagsSub),
                                          Own(kChanceNoneSub),
                                          Own(kEntryCountSub),
                                          List("items", PartShape::Tuple, kItemEntrySub, kEntryLevelSub),
                                          kDeletedPart};

constexpr FieldSpec kLeveledCreatureFlagsField[] = {Flags("leveled_creature_flags", 4, kLeveledCreatureFlags)};
constexpr SubrecordSpec kLeveledCreatureFlagsSub[] = {Sub("DATA", kLeveledCreatureFlagsField, 4)};
// The id may name a record of any type in kActorTags, where a door's sound is tied to the single
// tag SOUN.
constexpr FieldSpec kCreatureEntry[] = {Ref("id", kActorTags)};
constexpr SubrecordSpec kCreatureEntrySub[] = {Sub("CNAM", kCreatureEntry)};
// The same layout as the item list, but with CNAM starting an entry. The flags also sit in DATA,
// yet they have their own names and field, so the two tables can't be merged.
constexpr PartSpec kLeveledCreatureParts[] = {kIdPart,
                                              Own(kLeveledCreatureFlagsSub),
                                              Own(kChanceNoneSub),
                                              Own(kEntryCountSub),
                                              List("creatures", PartShape::Tuple, kCreatureEntrySub, kEntryLevelSub),
                                              kDeletedPart};

}  // namespace

// The schemas stand outside the unnamed namespace for use by other sources. A constexpr object
// still has internal linkage by itself, so that works only where an extern declaration of it has
// been seen first.
constexpr RecordSchema kStatic{"STAT", "Static", kStaticParts};
constexpr RecordSchema kDoor{"DOOR", "Door", kDoorParts};
constexpr RecordSchema kMiscItem{"MISC", "MiscItem", kMiscParts};
constexpr RecordSchema kWeapon{"WEAP", "Weapon", kWeaponParts};
constexpr RecordSchema kContainer{"CONT", "Container", kContainerParts};
constexpr RecordSchema kBodypart{"BODY", "Bodypart", kBodypartParts};
constexpr RecordSchema kLight{"LIGH", "Light", kLightParts};
constexpr RecordSchema kArmor{"ARMO", "Armor", kArmorParts};
constexpr RecordSchema kClothing{"CLOT", "Clothing", kClothingParts};
constexpr RecordSchema kRepairItem{"REPA", "RepairItem", kRepairParts};
constexpr RecordSchema kActivator{"ACTI", "Activator", kActivatorParts};
constexpr RecordSchema kApparatus{"APPA", "Apparatus", kApparatusParts};
// The tag LOCK marks a lockpick, the tool; it has nothing to do with the lock level of a placed
// reference, which is a subrecord within CELL.
constexpr RecordSchema kLockpick{"LOCK", "Lockpick", kLockpickParts};
constexpr RecordSchema kProbe{"PROB", "Probe", kProbeParts};
constexpr RecordSchema kIngredient{"INGR", "Ingredient", kIngredientParts};
constexpr RecordSchema kBook{"BOOK", "Book", kBookParts};
constexpr RecordSchema kAlchemy{"ALCH", "Alchemy", kAlchemyParts};
constexpr RecordSchema kLeveledItem{"LEVI", "LeveledItem", kLeveledItemParts};
constexpr RecordSchema kLeveledCreature{"LEVC", "LeveledCreature", kLeveledCreatureParts};

}  // namespace qm::records::types
