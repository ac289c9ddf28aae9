// Enumeration values and flag bits by their names in the tes3conv JSON form
// (see THIRD_PARTY_NOTICES.md), each with the number stored in a record.
#include "records/value_names.h"

namespace qm::records {
namespace {

// Values need not be consecutive: 32 follows 1 here, so an entry has to be found by comparing its
// number, not by using that number as an index.
constexpr NamedValue kFileTypeValues[] = {
    {0, "Esp"},
    {1, "Esm"},
    {32, "Ess"},
};
// The numbers are the ASCII codes of the letters f (102), l (108) and s (115), the lower-case
// initials of the three names, so no entry exists for 0.
constexpr NamedValue kGlobalTypeValues[] = {
    {102, "Float"},
    {108, "Long"},
    {115, "Short"},
};
// None is -1 because 0 is already a real attribute, Strength. A zero-filled field therefore names
// Strength and does not mean "no attribute".
constexpr NamedValue kAttributeIdValues[] = {
    {-1, "None"},
    {0, "Strength"},
    {1, "Intelligence"},
    {2, "Willpower"},
    {3, "Agility"},
    {4, "Speed"},
    {5, "Endurance"},
    {6, "Personality"},
    {7, "Luck"},
};
// As with attributes, -1 stands for None and 0 is a real choice, Combat.
constexpr NamedValue kSpecializationValues[] = {
    {-1, "None"},
    {0, "Combat"},
    {1, "Magic"},
    {2, "Stealth"},
};
// Skills run from 0 to 26 without a gap, with -1 for None in front. That extra entry puts each
// skill one place further on in the array than its number: Block, number 0, is the second entry.
constexpr NamedValue kSkillIdValues[] = {
    {-1, "None"},
    {0, "Block"},
    {1, "Armorer"},
    {2, "MediumArmor"},
    {3, "HeavyArmor"},
    {4, "BluntWeapon"},
    {5, "LongBlade"},
    {6, "Axe"},
    {7, "Spear"},
    {8, "Athletics"},
    {9, "Enchant"},
    {10, "Destruction"},
    {11, "Alteration"},
    {12, "Illusion"},
    {13, "Conjuration"},
    {14, "Mysticism"},
    {15, "Restoration"},
    {16, "Alchemy"},
    {17, "Unarmored"},
    {18, "Security"},
    {19, "Sneak"},
    {20, "Acrobatics"},
    {21, "LightArmor"},
    {22, "ShortBlade"},
    {23, "Marksman"},
    {24, "Mercantile"},
    {25, "Speechcraft"},
    {26, "HandToHand"},
};
// Effects run from 0 to 142 without a gap after None at -1. The numbers identify effects in
// records, so a new name must not shift the ones after it. Summon04 and Summon05 are complete
// names in their own right and must keep this spelling to match the JSON.
constexpr NamedValue kEffectIdValues[] = {
    {-1, "None"},
    {0, "WaterBreathing"},
    {1, "SwiftSwim"},
    {2, "WaterWalking"},
    {3, "Shield"},
    {4, "FireShield"},
    {5, "LightningShield"},
    {6, "FrostShield"},
    {7, "Burden"},
    {8, "Feather"},
    {9, "Jump"},
    {10, "Levitate"},
    {11, "SlowFall"},
    {12, "Lock"},
    {13, "Open"},
    {14, "FireDamage"},
    {15, "ShockDamage"},
    {16, "FrostDamage"},
    {17, "DrainAttribute"},
    {18, "DrainHealth"},
    {19, "DrainMagicka"},
    {20, "DrainFatigue"},
    {21, "DrainSkill"},
    {22, "DamageAttribute"},
    {23, "DamageHealth"},
    {24, "DamageMagicka"},
    {25, "DamageFatigue"},
    {26, "DamageSkill"},
    {27, "Poison"},
    {28, "WeaknessToFire"},
    {29, "WeaknessToFrost"},
    {30, "WeaknessToShock"},
    {31, "WeaknessToMagicka"},
    {32, "WeaknessToCommonDisease"},
    {33, "WeaknessToBlightDisease"},
    {34, "WeaknessToCorprus"},
    {35, "WeaknessToPoison"},
    {36, "WeaknessToNormalWeapons"},
    {37, "DisintegrateWeapon"},
    {38, "DisintegrateArmor"},
    {39, "Invisibility"},
    {40, "Chameleon"},
    {41, "Light"},
    {42, "Sanctuary"},
    {43, "NightEye"},
    {44, "Charm"},
    {45, "Paralyze"},
    {46, "Silence"},
    {47, "Blind"},
    {48, "Sound"},
    {49, "CalmHumanoid"},
    {50, "CalmCreature"},
    {51, "FrenzyHumanoid"},
    {52, "FrenzyCreature"},
    {53, "DemoralizeHumanoid"},
    {54, "DemoralizeCreature"},
    {55, "RallyHumanoid"},
    {56, "RallyCreature"},
    {57, "Dispel"},
    {58, "SoulTrap"},
    {59, "Telekinesis"},
    {60, "Mark"},
    {61, "Recall"},
    {62, "DivineIntervention"},
    {63, "AlmsiviIntervention"},
    {64, "DetectAnimal"},
    {65, "DetectEnchantment"},
    {66, "DetectKey"},
    {67, "SpellAbsorption"},
    {68, "Reflect"},
    {69, "CureCommonDisease"},
    {70, "CureBlightDisease"},
    {71, "CureCorprus"},
    {72, "CurePoison"},
    {73, "CureParalyzation"},
    {74, "RestoreAttribute"},
    {75, "RestoreHealth"},
    {76, "RestoreMagicka"},
    {77, "RestoreFatigue"},
    {78, "RestoreSkill"},
    {79, "FortifyAttribute"},
    {80, "FortifyHealth"},
    {81, "FortifyMagicka"},
    {82, "FortifyFatigue"},
    {83, "FortifySkill"},
    {84, "FortifyMagickaMultiplier"},
    {85, "AbsorbAttribute"},
    {86, "AbsorbHealth"},
    {87, "AbsorbMagicka"},
    {88, "AbsorbFatigue"},
    {89, "AbsorbSkill"},
    {90, "ResistFire"},
    {91, "ResistFrost"},
    {92, "ResistShock"},
    {93, "ResistMagicka"},
    {94, "ResistCommonDisease"},
    {95, "ResistBlightDisease"},
    {96, "ResistCorprus"},
    {97, "ResistPoison"},
    {98, "ResistNormalWeapons"},
    {99, "ResistParalysis"},
    {100, "RemoveCurse"},
    {101, "TurnUndead"},
    {102, "SummonScamp"},
    {103, "SummonClannfear"},
    {104, "SummonDaedroth"},
    {105, "SummonDremora"},
    {106, "SummonGhost"},
    {107, "SummonSkeleton"},
    {108, "SummonLeastBonewalker"},
    {109, "SummonGreaterBonewalker"},
    {110, "SummonBonelord"},
    {111, "SummonTwilight"},
    {112, "SummonHunger"},
    {113, "SummonGoldenSaint"},
    {114, "SummonFlameAtronach"},
    {115, "SummonFrostAtronach"},
    {116, "SummonStormAtronach"},
    {117, "FortifyAttackBonus"},
    {118, "CommandCreature"},
    {119, "CommandHumanoid"},
    {120, "BoundDagger"},
    {121, "BoundLongsword"},
    {122, "BoundMace"},
    {123, "BoundBattleAxe"},
    {124, "BoundSpear"},
    {125, "BoundLongbow"},
    {126, "ExtraSpell"},
    {127, "BoundCuirass"},
    {128, "BoundHelm"},
    {129, "BoundBoots"},
    {130, "BoundShield"},
    {131, "BoundGloves"},
    {132, "Corprus"},
    {133, "Vampirism"},
    {134, "SummonCenturionSphere"},
    {135, "SunDamage"},
    {136, "StuntedMagicka"},
    {137, "SummonFabricant"},
    {138, "SummonWolf"},
    {139, "SummonBear"},
    {140, "SummonBoneWolf"},
    {141, "Summon04"},
    {142, "Summon05"},
};
// There is no None here: 0 already means OnSelf, so a zeroed range field reads as a valid range.
constexpr NamedValue kEffectRangeValues[] = {
    {0, "OnSelf"},
    {1, "OnTouch"},
    {2, "OnTarget"},
};
// Schools have their own numbering, unrelated to the skills of the same names: Destruction is 2
// here but 10 in the skill table, and Alteration is 0 here but 11 there.
constexpr NamedValue kEffectSchoolValues[] = {
    {0, "Alteration"},
    {1, "Conjuration"},
    {2, "Destruction"},
    {3, "Illusion"},
    {4, "Mysticism"},
    {5, "Restoration"},
};
constexpr NamedValue kApparatusTypeValues[] = {
    {0, "MortarAndPestle"},
    {1, "Alembic"},
    {2, "Calcinator"},
    {3, "Retort"},
};
// The left pauldron and gauntlet come before the right ones, and the bracers follow Shield at 9
// and 10 instead of standing beside the gauntlets. Clothing and biped slots use other orders, so a
// number cannot be carried from one table to another.
constexpr NamedValue kArmorTypeValues[] = {
    {0, "Helmet"},
    {1, "Cuirass"},
    {2, "LeftPauldron"},
    {3, "RightPauldron"},
    {4, "Greaves"},
    {5, "Boots"},
    {6, "LeftGauntlet"},
    {7, "RightGauntlet"},
    {8, "Shield"},
    {9, "LeftBracer"},
    {10, "RightBracer"},
};
constexpr NamedValue kBookTypeValues[] = {
    {0, "Book"},
    {1, "Scroll"},
};
// Gloves are numbered right before left (5, then 6), the reverse of the gauntlets in the armor
// table, where left is 6 and right is 7.
constexpr NamedValue kClothingTypeValues[] = {
    {0, "Pants"},
    {1, "Shoes"},
    {2, "Shirt"},
    {3, "Belt"},
    {4, "Robe"},
    {5, "RightGlove"},
    {6, "LeftGlove"},
    {7, "Skirt"},
    {8, "Ring"},
    {9, "Amulet"},
};
// Normal takes 0, so a creature with a zeroed type field still has a named type.
constexpr NamedValue kCreatureTypeValues[] = {
    {0, "Normal"},
    {1, "Daedra"},
    {2, "Undead"},
    {3, "Humanoid"},
};
// Ammunition shares this numbering with the weapons: Arrow (12) and Bolt (13) follow the bow,
// crossbow and thrown types at 9 to 11.
constexpr NamedValue kWeaponTypeValues[] = {
    {0, "ShortBladeOneHand"},
    {1, "LongBladeOneHand"},
    {2, "LongBladeTwoClose"},
    {3, "BluntOneHand"},
    {4, "BluntTwoClose"},
    {5, "BluntTwoWide"},
    {6, "SpearTwoWide"},
    {7, "AxeOneHand"},
    {8, "AxeTwoHand"},
    {9, "MarksmanBow"},
    {10, "MarksmanCrossbow"},
    {11, "MarksmanThrown"},
    {12, "Arrow"},
    {13, "Bolt"},
};
// Diseases, blights and curses are kinds of spell here, numbered along with ordinary spells, so
// one field tells them all apart.
constexpr NamedValue kSpellTypeValues[] = {
    {0, "Spell"},
    {1, "Ability"},
    {2, "Blight"},
    {3, "Disease"},
    {4, "Curse"},
    {5, "Power"},
};
// The names begin with "Cast" except for ConstantEffect (3), so code should match whole names and
// not a common prefix.
constexpr NamedValue kEnchantTypeValues[] = {
    {0, "CastOnce"},
    {1, "CastOnStrike"},
    {2, "CastWhenUsed"},
    {3, "ConstantEffect"},
};
// These parts have no side: one Hand (5) or Foot (9) serves left and right. The biped table splits
// them by side, and the two numberings agree just for Head to Groin, 0 to 4; after that 5 is Hand
// here and Skirt there.
constexpr NamedValue kBodypartIdValues[] = {
    {0, "Head"},
    {1, "Hair"},
    {2, "Neck"},
    {3, "Chest"},
    {4, "Groin"},
    {5, "Hand"},
    {6, "Wrist"},
    {7, "Forearm"},
    {8, "UpperArm"},
    {9, "Foot"},
    {10, "Ankle"},
    {11, "Knee"},
    {12, "UpperLeg"},
    {13, "Clavicle"},
    {14, "Tail"},
};
// This tells which layer a part belongs to and is separate from the part's place on the body, so
// both numbers are needed to describe one.
constexpr NamedValue kBodypartTypeValues[] = {
    {0, "Skin"},
    {1, "Clothing"},
    {2, "Armor"},
};
// Paired slots are numbered right before left, as in RightHand 6 and LeftHand 7. Armor types do
// the opposite for pauldrons: the left one is 2 there and 24 here.
constexpr NamedValue kBipedObjectTypeValues[] = {
    {0, "Head"},
    {1, "Hair"},
    {2, "Neck"},
    {3, "Chest"},
    {4, "Groin"},
    {5, "Skirt"},
    {6, "RightHand"},
    {7, "LeftHand"},
    {8, "RightWrist"},
    {9, "LeftWrist"},
    {10, "Shield"},
    {11, "RightForearm"},
    {12, "LeftForearm"},
    {13, "RightUpperArm"},
    {14, "LeftUpperArm"},
    {15, "RightFoot"},
    {16, "LeftFoot"},
    {17, "RightAnkle"},
    {18, "LeftAnkle"},
    {19, "RightKnee"},
    {20, "LeftKnee"},
    {21, "RightUpperLeg"},
    {22, "LeftUpperLeg"},
    {23, "RightPauldron"},
    {24, "LeftPauldron"},
    {25, "Weapon"},
    {26, "Tail"},
};
// Any is -1, leaving 0 for Male and 1 for Female. This is a plain value, unlike the FEMALE bit in
// the NPC and body part flags, which can stand beside other bits.
constexpr NamedValue kSexValues[] = {
    {-1, "Any"},
    {0, "Male"},
    {1, "Female"},
};
// Journal is 4 here but 52 in the filter types and 22602, as JournalType, in the filter functions;
// a number has a meaning just within its own table.
constexpr NamedValue kDialogueTypeValues[] = {
    {0, "Topic"},
    {1, "Voice"},
    {2, "Greeting"},
    {3, "Persuasion"},
    {4, "Journal"},
};
// The numbers are ASCII codes of single characters: 48 to 57 are the digits 0 to 9 and 65 to 67
// the letters A to C. That explains the jump from 57 to 65, and why None is 48, the character "0",
// and not the number 0.
constexpr NamedValue kFilterTypeValues[] = {
    {48, "None"},
    {49, "Function"},
    {50, "Global"},
    {51, "Local"},
    {52, "Journal"},
    {53, "Item"},
    {54, "Dead"},
    {55, "NotId"},
    {56, "NotFaction"},
    {57, "NotClass"},
    {65, "NotRace"},
    {66, "NotCell"},
    {67, "NotLocal"},
};
// Each number packs two ASCII characters, the first in the low byte and the second in the high
// byte. PcStrength is 12337, or 0x3031: low byte "1", high byte "0", so code 10. The digit codes
// run from 00 (ReactionLow) to 73 (WerewolfKills), and the entries follow that code order, not the
// order of the numbers, so a binary search by number would fail. The entries from 22595 on have
// "X" as second character: NotClass is 0x5843, "CX". Names such as Global and NotCell also occur
// among the filter types with other numbers.
constexpr NamedValue kFilterFunctionValues[] = {
    {12336, "ReactionLow"},
    {12592, "ReactionHigh"},
    {12848, "RankRequirement"},
    {13104, "Reputation"},
    {13360, "HealthPercent"},
    {13616, "PcReputation"},
    {13872, "PcLevel"},
    {14128, "PcHealthPercent"},
    {14384, "PcMagicka"},
    {14640, "PcFatigue"},
    {12337, "PcStrength"},
    {12593, "PcBlock"},
    {12849, "PcArmorer"},
    {13105, "PcMediumArmor"},
    {13361, "PcHeavyArmor"},
    {13617, "PcBluntWeapon"},
    {13873, "PcLongBlade"},
    {14129, "PcAxe"},
    {14385, "PcSpear"},
    {14641, "PcAthletics"},
    {12338, "PcEnchant"},
    {12594, "PcDestruction"},
    {12850, "PcAlteration"},
    {13106, "PcIllusion"},
    {13362, "PcConjuration"},
    {13618, "PcMysticism"},
    {13874, "PcRestoration"},
    {14130, "PcAlchemy"},
    {14386, "PcUnarmored"},
    {14642, "PcSecurity"},
    {12339, "PcSneak"},
    {12595, "PcAcrobatics"},
    {12851, "PcLightArmor"},
    {13107, "PcShortBlade"},
    {13363, "PcMarksman"},
    {13619, "PcMercantile"},
    {13875, "PcSpeechcraft"},
    {14131, "PcHandToHand"},
    {14387, "PcSex"},
    {14643, "PcExpelled"},
    {12340, "PcCommonDisease"},
    {12596, "PcBlightDisease"},
    {12852, "PcClothingModifier"},
    {13108, "PcCrimeLevel"},
    {13364, "SameSex"},
    {13620, "SameRace"},
    {13876, "SameFaction"},
    {14132, "FactionRankDifference"},
    {14388, "Detected"},
    {14644, "Alarmed"},
    {12341, "Choice"},
    {12597, "PcIntelligence"},
    {12853, "PcWillpower"},
    {13109, "PcAgility"},
    {13365, "PcSpeed"},
    {13621, "PcEndurance"},
    {13877, "PcPersonality"},
    {14133, "PcLuck"},
    {14389, "PcCorprus"},
    {14645, "Weather"},
    {12342, "PcVampire"},
    {12598, "Level"},
    {12854, "Attacked"},
    {13110, "TalkedToPc"},
    {13366, "PcHealth"},
    {13622, "CreatureTarget"},
    {13878, "FriendHit"},
    {14134, "Fight"},
    {14390, "Hello"},
    {14646, "Alarm"},
    {12343, "Flee"},
    {12599, "ShouldAttack"},
    {12855, "Werewolf"},
    {13111, "WerewolfKills"},
    {22595, "NotClass"},
    {22596, "DeadType"},
    {22598, "NotFaction"},
    {22601, "ItemType"},
    {22602, "JournalType"},
    {22604, "NotCell"},
    {22610, "NotRace"},
    {22616, "NotIdType"},
    {22630, "Global"},
    {22636, "PcGold"},
    {22578, "CompareGlobal"},
    {22579, "CompareLocal"},
    {22643, "VariableCompare"},
};
// These too are ASCII digits, from "0" (48) for Equal to "5" (53) for LessEqual, so the numeric
// values 0 to 5 match no entry.
constexpr NamedValue kFilterComparisonValues[] = {
    {48, "Equal"},
    {49, "NotEqual"},
    {50, "Greater"},
    {51, "GreaterEqual"},
    {52, "Less"},
    {53, "LessEqual"},
};
// LeftFoot and RightFoot name sounds here and are numbered 0 and 1, while the biped slots of the
// same names are 16 and 15.
constexpr NamedValue kSoundGenTypeValues[] = {
    {0, "LeftFoot"},
    {1, "RightFoot"},
    {2, "SwimLeft"},
    {3, "SwimRight"},
    {4, "Moan"},
    {5, "Roar"},
    {6, "Scream"},
    {7, "Land"},
};
// From here on the numbers are single bits that can be combined, so a stored value is a sum of
// entries: 1056 is 1024 + 32, PERSISTENT and DELETED. Bits between the named ones, such as 4 or
// 2048, have no name here.
constexpr NamedValue kObjectFlagsValues[] = {
    {2, "MODIFIED"},
    {32, "DELETED"},
    {1024, "PERSISTENT"},
    {4096, "IGNORED"},
    {8192, "BLOCKED"},
};
// The three lowest bits, so a landscape with all of them set stores 7.
constexpr NamedValue kLandscapeFlagsValues[] = {
    {1, "USES_VERTEX_HEIGHTS_AND_NORMALS"},
    {2, "USES_VERTEX_COLORS"},
    {4, "USES_TEXTURES"},
};
// The named bits jump from 4 to 128. A stored 131 is 128 + 2 + 1: an interior with water that
// behaves like an exterior.
constexpr NamedValue kCellFlagsValues[] = {
    {1, "IS_INTERIOR"},
    {2, "HAS_WATER"},
    {4, "RESTING_IS_ILLEGAL"},
    {128, "BEHAVES_LIKE_EXTERIOR"},
};
// PULSE_SLOW is 256, the ninth bit, so this set does not fit in one byte. For example, 67 is 64 +
// 2 + 1: FLICKER_SLOW, CAN_CARRY and DYNAMIC.
constexpr NamedValue kLightFlagsValues[] = {
    {1, "DYNAMIC"},
    {2, "CAN_CARRY"},
    {4, "NEGATIVE"},
    {8, "FLICKER"},
    {16, "FIRE"},
    {32, "OFF_BY_DEFAULT"},
    {64, "FLICKER_SLOW"},
    {128, "PULSE"},
    {256, "PULSE_SLOW"},
};
// With a single named bit, the value is 1 or 0 as far as names go, but it is still a flag set and
// not an enumeration: 0 means no flag and needs no entry.
constexpr NamedValue kMiscItemFlagsValues[] = {
    {1, "KEY"},
};
// AUTO_CALCULATE is bit 1 here and for enchantings and spells, but bit 16 for NPCs.
constexpr NamedValue kAlchemyFlagsValues[] = {
    {1, "AUTO_CALCULATE"},
};
constexpr NamedValue kEnchantingFlagsValues[] = {
    {1, "AUTO_CALCULATE"},
};
// The bits are independent: 5 is 4 + 1, an automatically calculated spell that always succeeds,
// without being a starting spell.
constexpr NamedValue kSpellFlagsValues[] = {
    {1, "AUTO_CALCULATE"},
    {2, "PC_START_SPELL"},
    {4, "ALWAYS_SUCCEEDS"},
};
// Both bits can be set at once, giving 3; SILVER does not imply the other bit.
constexpr NamedValue kWeaponFlagsValues[] = {
    {1, "IGNORES_NORMAL_WEAPON_RESISTANCE"},
    {2, "SILVER"},
};
constexpr NamedValue kClassFlagsValues[] = {
    {1, "PLAYABLE"},
};
constexpr NamedValue kFactionFlagsValues[] = {
    {1, "HIDDEN_FROM_PC"},
};
// PLAYABLE has the same bit as in the class flags, but 2 has a name just here, so the two sets are
// not interchangeable.
constexpr NamedValue kRaceFlagsValues[] = {
    {1, "PLAYABLE"},
    {2, "BEAST_RACE"},
};
// The bits run without a gap from 1 to 131072 (bit 17), too many for a 16-bit field. The three
// CAN_CAST bits are separate flags, not one range number: an effect castable in all three ways
// holds 64 + 128 + 256 = 448.
constexpr NamedValue kMagicEffectFlagsValues[] = {
    {1, "TARGET_SKILL"},
    {2, "TARGET_ATTRIBUTE"},
    {4, "NO_DURATION"},
    {8, "NO_MAGNITUDE"},
    {16, "HARMFUL"},
    {32, "CONTINUOUS_VFX"},
    {64, "CAN_CAST_SELF"},
    {128, "CAN_CAST_TOUCH"},
    {256, "CAN_CAST_TARGET"},
    {512, "ALLOW_SPELLMAKING"},
    {1024, "ALLOW_ENCHANTING"},
    {2048, "NEGATIVE_LIGHTING"},
    {4096, "APPLIED_ONCE"},
    {8192, "UNKNOWN_CHAMELEON"},
    {16384, "NON_RECASTABLE"},
    {32768, "ILLEGAL_DAEDRA"},
    {65536, "UNREFLECTABLE"},
    {131072, "CASTER_LINKED"},
};
// Bit 4 has no name, and IS_BASE is 8 as it is for creatures and NPCs. The flag is spelled
// RESPAWNS here but RESPAWN in those two sets, and a lookup by name has to use the spelling of its
// own set.
constexpr NamedValue kContainerFlagsValues[] = {
    {1, "ORGANIC"},
    {2, "RESPAWNS"},
    {8, "IS_BASE"},
};
// Movement is given by separate bits, so a creature that swims and walks holds 16 + 64 = 80.
// ESSENTIAL is 128 here but 2 for NPCs.
constexpr NamedValue kCreatureFlagsValues[] = {
    {1, "BIPED"},
    {2, "RESPAWN"},
    {4, "WEAPON_AND_SHIELD"},
    {8, "IS_BASE"},
    {16, "SWIMS"},
    {32, "FLIES"},
    {64, "WALKS"},
    {128, "ESSENTIAL"},
};
// RESPAWN and ESSENTIAL have other bits than in the creature flags: 2 is ESSENTIAL here and
// RESPAWN there. Decoding an actor with the wrong set yields valid but wrong names.
constexpr NamedValue kNpcFlagsValues[] = {
    {1, "FEMALE"},
    {2, "ESSENTIAL"},
    {4, "RESPAWN"},
    {8, "IS_BASE"},
    {16, "AUTO_CALCULATE"},
};
// All eighteen bits from 1 to 131072 are named, so an actor offering everything holds 262143. The
// groups are not in one piece: BARTERS_ENCHANTED_ITEMS and BARTERS_ALCHEMY stand between
// OFFERS_SPELLS and OFFERS_TRAINING, so a range of bits cannot stand for "barters".
constexpr NamedValue kServiceFlagsValues[] = {
    {1, "BARTERS_WEAPONS"},
    {2, "BARTERS_ARMOR"},
    {4, "BARTERS_CLOTHING"},
    {8, "BARTERS_BOOKS"},
    {16, "BARTERS_INGREDIENTS"},
    {32, "BARTERS_LOCKPICKS"},
    {64, "BARTERS_PROBES"},
    {128, "BARTERS_LIGHTS"},
    {256, "BARTERS_APPARATUS"},
    {512, "BARTERS_REPAIR_ITEMS"},
    {1024, "BARTERS_MISC_ITEMS"},
    {2048, "OFFERS_SPELLS"},
    {4096, "BARTERS_ENCHANTED_ITEMS"},
    {8192, "BARTERS_ALCHEMY"},
    {16384, "OFFERS_TRAINING"},
    {32768, "OFFERS_SPELLMAKING"},
    {65536, "OFFERS_ENCHANTING"},
    {131072, "OFFERS_REPAIRS"},
};
// CALCULATE_FROM_ALL_LEVELS is 2 for item lists but 1 for creature lists, where 1 means
// CALCULATE_FOR_EACH_ITEM here. The two kinds of list therefore need their own sets.
constexpr NamedValue kLeveledItemFlagsValues[] = {
    {1, "CALCULATE_FOR_EACH_ITEM"},
    {2, "CALCULATE_FROM_ALL_LEVELS"},
};
constexpr NamedValue kLeveledCreatureFlagsValues[] = {
    {1, "CALCULATE_FROM_ALL_LEVELS"},
};
// FEMALE shares bit 1 with the NPC flags, but the next bit differs: 2 is NOT_PLAYABLE here and
// ESSENTIAL there.
constexpr NamedValue kBodypartFlagsValues[] = {
    {1, "FEMALE"},
    {2, "NOT_PLAYABLE"},
};

}  // namespace

// Each set pairs the name of its type with its array above. A const object at namespace scope is
// private to its source file unless declared extern first, so the header's declarations are what
// let other files link to these. A new set needs its array, a definition here and an extern line
// there.
const ValueNames kFileType{"FileType", kFileTypeValues};
const ValueNames kGlobalType{"GlobalType", kGlobalTypeValues};
const ValueNames kAttributeId{"AttributeId", kAttributeIdValues};
const ValueNames kSpecialization{"Specialization", kSpecializationValues};
const ValueNames kSkillId{"SkillId", kSkillIdValues};
const ValueNames kEffectId{"EffectId", kEffectIdValues};
const ValueNames kEffectRange{"EffectRange", kEffectRangeValues};
const ValueNames kEffectSchool{"EffectSchool", kEffectSchoolValues};
const ValueNames kApparatusType{"ApparatusType", kApparatusTypeValues};
const ValueNames kArmorType{"ArmorType", kArmorTypeValues};
const ValueNames kBookType{"BookType", kBookTypeValues};
const ValueNames kClothingType{"ClothingType", kClothingTypeValues};
const ValueNames kCreatureType{"CreatureType", kCreatureTypeValues};
const ValueNames kWeaponType{"WeaponType", kWeaponTypeValues};
const ValueNames kSpellType{"SpellType", kSpellTypeValues};
const ValueNames kEnchantType{"EnchantType", kEnchantTypeValues};
const ValueNames kBodypartId{"BodypartId", kBodypartIdValues};
const ValueNames kBodypartType{"BodypartType", kBodypartTypeValues};
const ValueNames kBipedObjectType{"BipedObjectType", kBipedObjectTypeValues};
const ValueNames kSex{"Sex", kSexValues};
const ValueNames kDialogueType{"DialogueType", kDialogueTypeValues};
const ValueNames kFilterType{"FilterType", kFilterTypeValues};
const ValueNames kFilterFunction{"FilterFunction", kFilterFunctionValues};
const ValueNames kFilterComparison{"FilterComparison", kFilterComparisonValues};
const ValueNames kSoundGenType{"SoundGenType", kSoundGenTypeValues};
// The flag sets are built exactly like the enumerations before them. Nothing in the two arguments
// says that values may be combined, so whoever uses a set has to know which kind it is.
const ValueNames kObjectFlags{"ObjectFlags", kObjectFlagsValues};
const ValueNames kLandscapeFlags{"LandscapeFlags", kLandscapeFlagsValues};
const ValueNames kCellFlags{"CellFlags", kCellFlagsValues};
const ValueNames kLightFlags{"LightFlags", kLightFlagsValues};
const ValueNames kMiscItemFlags{"MiscItemFlags", kMiscItemFlagsValues};
const ValueNames kAlchemyFlags{"AlchemyFlags", kAlchemyFlagsValues};
const ValueNames kEnchantingFlags{"EnchantingFlags", kEnchantingFlagsValues};
const ValueNames kSpellFlags{"SpellFlags", kSpellFlagsValues};
const ValueNames kWeaponFlags{"WeaponFlags", kWeaponFlagsValues};
const ValueNames kClassFlags{"ClassFlags", kClassFlagsValues};
const ValueNames kFactionFlags{"FactionFlags", kFactionFlagsValues};
const ValueNames kRaceFlags{"RaceFlags", kRaceFlagsValues};
const ValueNames kMagicEffectFlags{"MagicEffectFlags", kMagicEffectFlagsValues};
const ValueNames kContainerFlags{"ContainerFlags", kContainerFlagsValues};
const ValueNames kCreatureFlags{"CreatureFlags", kCreatureFlagsValues};
const ValueNames kNpcFlags{"NpcFlags", kNpcFlagsValues};
const ValueNames kServiceFlags{"ServiceFlags", kServiceFlagsValues};
const ValueNames kLeveledItemFlags{"LeveledItemFlags", kLeveledItemFlagsValues};
const ValueNames kLeveledCreatureFlags{"LeveledCreatureFlags", kLeveledCreatureFlagsValues};
const ValueNames kBodypartFlags{"BodypartFlags", kBodypartFlagsValues};

}  // namespace qm::records
