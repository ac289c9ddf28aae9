// The tables of creatures and NPCs: their stats, inventories, spells, AI
// data and packages, and travel destinations.
#include "records/schema_builders.h"
#include "records/schema_types.h"

namespace qm::records::types {
namespace {
using namespace build;

// AIDT: hello, fight, flee and alarm, three unused bytes, the services
// offered.
constexpr FieldSpec kAiData[] = {I16("hello"), U8("fight"), U8("flee"), U8("alarm"), Blob("padding", 3),
                                 Flags("services", 4, kServiceFlags)};
// The 12 is the sum of the fields: 2 + 1 + 1 + 1 + 3 + 4. The padding puts services at offset 8.
constexpr SubrecordSpec kAiDataSub[] = {Sub("AIDT", kAiData, 12)};

// AI packages, each one subrecord; escort and follow may name the cell of
// their target in a CNDT directly after.
constexpr FieldSpec kTravel[] = {Times(F32("location"), 3), U8("reset"), Blob("padding", 3)};
// 14 bytes with no padding: two 16-bit numbers, the hour, eight idle bytes (idle2 to idle9) and
// reset.
constexpr FieldSpec kWander[] = {U16("distance"), U16("duration"), U8("game_hour"), U8("idle2"), U8("idle3"),
                                 U8("idle4"),     U8("idle5"),     U8("idle6"),     U8("idle7"), U8("idle8"),
                                 U8("idle9"),     U8("reset")};
// Used by both AI_E and AI_F, so a change here alters two packages. The target fills a fixed 32
// bytes, which keeps reset at offset 46: 12 + 2 + 32.
constexpr FieldSpec kEscort[] = {Times(F32("location"), 3), U16("duration"), Ref("target", kActorTags, 32), U8("reset"),
                                 Blob("padding", 1)};
constexpr FieldSpec kActivate[] = {Ref("target", kObjectTags, 32), U8("reset")};
// The tag alone tells the packages apart, and the variant's name carries that choice; Escort and
// Follow have the same fields and size, so without it they would look alike.
constexpr SubrecordSpec kPackageSubs[] = {
    Variant(Sub("AI_T", kTravel, 16), "Travel"),   Variant(Sub("AI_W", kWander, 14), "Wander"),
    Variant(Sub("AI_E", kEscort, 48), "Escort"),   Variant(Sub("AI_F", kEscort, 48), "Follow"),
    Variant(Sub("AI_A", kActivate, 33), "Activate"),
};
constexpr FieldSpec kPackageCell[] = {Ref("cell", "CELL")};
// SubrecordRank has no place for CNDT in CREA or NPC_ and would give 1000. It has to stay with its
// package, as a part of the same list element, and not be ranked alone.
constexpr SubrecordSpec kPackageCellSub[] = {Sub("CNDT", kPackageCell)};

constexpr PartSpec kAiDataPart = Part("ai_data", PartShape::Object, kAiDataSub);
constexpr PartSpec kPackagesPart = List("ai_packages", PartShape::TaggedObject, kPackageSubs, kPackageCellSub);
constexpr PartSpec kTravelPart =
    List("travel_destinations", PartShape::Object, kDestinationSub, kDestinationCellSub);

constexpr FieldSpec kScaleField[] = {F32("scale")};
constexpr SubrecordSpec kScaleSub[] = {Sub("XSCL", kScaleField, 4)};

// FLAG: the low byte holds the flags, bits 10 to 12 the blood type.
constexpr FieldSpec kCreatureFlagParts[] = {Bits(Flags("creature_flags", 1, kCreatureFlags), 0, 8),
                                            Bits(U8("blood_type"), 10, 3)};
// A word of 0x0C01 gives creature_flags 0x01 and blood_type 3, since bits 10 and 11 are set. Bits
// 8, 9 and 13 to 31 belong to neither part.
constexpr FieldSpec kCreatureFlag[] = {Word("flag", 4, kCreatureFlagParts)};
constexpr SubrecordSpec kCreatureFlagSub[] = {Sub("FLAG", kCreatureFlag, 4)};

constexpr FieldSpec kSoundCreature[] = {Ref("sound", "CREA")};
// CNAM depends on the record type: here it names another creature, in an NPC_ the class.
constexpr SubrecordSpec kSoundCreatureSub[] = {Sub("CNAM", kSoundCreature)};

constexpr FieldSpec kCreatureData[] = {
    Enum("creature_type", 4, false, kCreatureType),
    U32("level"), U32("strength"), U32("intelligence"), U32("willpower"), U32("agility"), U32("speed"),
    U32("endurance"), U32("personality"), U32("luck"), U32("health"), U32("magicka"), U32("fatigue"), U32("soul"),
    U32("combat"), U32("magic"), U32("stealth"),
    Times(U32("attack1"), 2), Times(U32("attack2"), 2), Times(U32("attack3"), 2), U32("gold"),
};
// 96 bytes: the type (4), sixteen numbers from level to stealth (64), three attacks of two numbers
// each (24) and gold (4).
constexpr SubrecordSpec kCreatureDataSub[] = {Sub("NPDT", kCreatureData, 96)};

// This order is not the stored one. XSCL stands before FLAG here, while SubrecordRank puts FLAG at
// 7 and XSCL at 8.
constexpr PartSpec kCreatureParts[] = {
    kIdPart,       kNamePart,      kScriptPart, kMeshPart,      kInventoryPart,      kSpellsPart,
    kAiDataPart,   kPackagesPart,  kTravelPart, Own(kSoundCreatureSub), Own(kScaleSub), Own(kCreatureFlagSub),
    Part("data", PartShape::Object, kCreatureDataSub), kDeletedPart,
};

// The five references of an NPC each fill a whole subrecord, so they have no fixed length, unlike
// the 32-byte targets inside the packages.
constexpr FieldSpec kRaceField[] = {Ref("race", "RACE")};
constexpr FieldSpec kClassField[] = {Ref("class", "CLAS")};
constexpr FieldSpec kFactionField[] = {Ref("faction", "FACT")};
constexpr FieldSpec kHeadField[] = {Ref("head", "BODY")};
constexpr FieldSpec kHairField[] = {Ref("hair", "BODY")};
constexpr SubrecordSpec kRaceSub[] = {Sub("RNAM", kRaceField)};
constexpr SubrecordSpec kClassSub[] = {Sub("CNAM", kClassField)};
constexpr SubrecordSpec kFactionSub[] = {Sub("ANAM", kFactionField)};
constexpr SubrecordSpec kHeadSub[] = {Sub("BNAM", kHeadField)};
constexpr SubrecordSpec kHairSub[] = {Sub("KNAM", kHairField)};

constexpr FieldSpec kNpcFlagParts[] = {Bits(Flags("npc_flags", 1, kNpcFlags), 0, 8), Bits(U8("blood_type"), 10, 3)};
constexpr FieldSpec kNpcFlag[] = {Word("flag", 4, kNpcFlagParts)};
// Same bit layout as a creature's FLAG, but with its own set of flag names.
constexpr SubrecordSpec kNpcFlagSub[] = {Sub("FLAG", kNpcFlag, 4)};

// NPDT has two sizes: 52 bytes with the stats, 12 bytes for an NPC whose
// stats the game works out from its level (auto-calculated).
constexpr FieldSpec kNpcStats[] = {Times(U8("attributes"), 8), Times(U8("skills"), 27), Blob("padding", 1),
                                   U16("health"), U16("magicka"), U16("fatigue")};
// The stats take 42 bytes (8 + 27 + 1 + 6), so the total is 2 + 42 + 3 + 1 + 4 = 52. The padding
// byte inside them puts health at the even offset 38.
constexpr FieldSpec kNpcData52[] = {I16("level"), Group("stats", kNpcStats), I8("disposition"), I8("reputation"),
                                    I8("rank"),   Blob("padding", 1),        U32("gold")};
constexpr FieldSpec kNpcData12[] = {I16("level"), I8("disposition"), I8("reputation"), I8("rank"), Blob("padding", 3),
                                    U32("gold")};
// Both entries have the same tag, so the size is what selects the layout. The short one lacks the
// stats group and pads three bytes to put gold at offset 8.
constexpr SubrecordSpec kNpcDataSubs[] = {Sub("NPDT", kNpcData52, 52), Sub("NPDT", kNpcData12, 12)};

constexpr PartSpec kNpcParts[] = {
    kIdPart,      kNamePart,     kScriptPart,  kMeshPart,   kInventoryPart,   kSpellsPart,      kAiDataPart,
    kPackagesPart, kTravelPart,  Own(kRaceSub), Own(kClassSub), Own(kFactionSub), Own(kHeadSub), Own(kHairSub),
    Own(kNpcFlagSub), Part("data", PartShape::Object, kNpcDataSubs), Own(kScaleSub), kDeletedPart,
};

}  // namespace

// schema_types.h declares these names extern, which gives them external linkage. Without that
// include a constexpr at namespace scope would be local to its file, and AllSchemas could not link
// to it.
constexpr RecordSchema kCreature{"CREA", "Creature", kCreatureParts};
constexpr RecordSchema kNpc{"NPC_", "Npc", kNpcParts};

}  // namespace qm::records::types
