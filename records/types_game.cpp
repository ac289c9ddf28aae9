// The tables of the plugin header and the game's rules: settings, globals,
// classes, factions, races, sounds, skills, magic, scripts, regions, birth
// signs, start scripts and landscape textures.
#include "records/schema_builders.h"
#include "records/schema_types.h"

namespace qm::records::types {
namespace {
using namespace build;

constexpr FieldSpec kDescription[] = {Str("description")};
constexpr SubrecordSpec kDescriptionSub[] = {Sub("DESC", kDescription)};
// Shared by the classes, races, skills, magic effects and birth signs below, so a change to it
// reaches all five.
constexpr PartSpec kDescriptionPart = Own(kDescriptionSub);

// TES3: HEDR, then each master's name (MAST) with its size (DATA).
constexpr FieldSpec kHeaderFields[] = {F32("version"), Enum("file_type", 4, false, kFileType), Str("author", 32),
                                       Str("description", 256), U32("num_objects")};
// 300 bytes: 4 + 4 + 32 + 256 + 4. The two texts have fixed lengths, which keeps num_objects at
// offset 296 however short they are.
constexpr SubrecordSpec kHeaderSub[] = {Sub("HEDR", kHeaderFields, 300)};
constexpr FieldSpec kMasterName[] = {Str("name")};
constexpr FieldSpec kMasterSize[] = {U64("size")};
constexpr SubrecordSpec kMasterSub[] = {Sub("MAST", kMasterName)};
constexpr SubrecordSpec kMasterSizeSub[] = {Sub("DATA", kMasterSize, 8)};
// MAST opens each element and the DATA after it is that master's size. The pairs must stay
// together: two masters are stored as MAST DATA MAST DATA, not as two names and then two sizes.
constexpr PartSpec kHeaderParts[] = {Own(kHeaderSub), List("masters", PartShape::Tuple, kMasterSub, kMasterSizeSub)};

constexpr FieldSpec kFloatData[] = {F32("data")};
constexpr FieldSpec kIntegerData[] = {I32("data")};
constexpr FieldSpec kStringData[] = {Str("data")};
// A setting holds one of these, and the tag tells its type. Float and Integer are both four bytes,
// so size could not tell them apart; String has no size because its text fills the subrecord.
constexpr SubrecordSpec kSettingValueSubs[] = {Variant(Sub("FLTV", kFloatData, 4), "Float"),
                                               Variant(Sub("INTV", kIntegerData, 4), "Integer"),
                                               Variant(Sub("STRV", kStringData), "String")};
constexpr PartSpec kGameSettingParts[] = {kIdPart, Part("value", PartShape::Tagged, kSettingValueSubs), kDeletedPart};

// GLOB: the type ('f', 'l' or 's') in FNAM, the value always as a float.
constexpr FieldSpec kGlobalTypeField[] = {Enum("global_type", 1, false, kGlobalType)};
// A 32-bit float is exact for whole numbers only up to 16,777,216; a larger whole value may come
// back rounded.
constexpr FieldSpec kGlobalValue[] = {F32("value")};
constexpr SubrecordSpec kGlobalTypeSub[] = {Sub("FNAM", kGlobalTypeField, 1)};
constexpr SubrecordSpec kGlobalValueSub[] = {Sub("FLTV", kGlobalValue, 4)};
constexpr PartSpec kGlobalParts[] = {kIdPart, Own(kGlobalTypeSub), Own(kGlobalValueSub), kDeletedPart};

// Minor and major skills alternate, minor first, so the five majors are not next to each other:
// major1 is at offset 16 and major2 at 24. The order of this list is the byte layout and cannot be
// regrouped.
constexpr FieldSpec kClassData[] = {
    Enum("attribute1", 4, true, kAttributeId), Enum("attribute2", 4, true, kAttributeId),
    Enum("specialization", 4, true, kSpecialization),
    Enum("minor1", 4, true, kSkillId), Enum("major1", 4, true, kSkillId), Enum("minor2", 4, true, kSkillId),
    Enum("major2", 4, true, kSkillId), Enum("minor3", 4, true, kSkillId), Enum("major3", 4, true, kSkillId),
    Enum("minor4", 4, true, kSkillId), Enum("major4", 4, true, kSkillId), Enum("minor5", 4, true, kSkillId),
    Enum("major5", 4, true, kSkillId), Flags("flags", 4, kClassFlags), Flags("services", 4, kServiceFlags),
};
// Fifteen fields of four bytes each make 60.
constexpr SubrecordSpec kClassDataSub[] = {Sub("CLDT", kClassData, 60)};
constexpr PartSpec kClassParts[] = {kIdPart, kNamePart, kDescriptionPart, Part("data", PartShape::Object, kClassDataSub),
                                    kDeletedPart};

constexpr FieldSpec kRankName[] = {Str("rank_names")};
// One RNAM per rank, each a name padded with NULs to 32 bytes by UsualTextEnd's rule for FACT. A
// rank's name is matched to its requirements by position, so removing one shifts those after it.
constexpr SubrecordSpec kRankNameSub[] = {Sub("RNAM", kRankName)};
constexpr FieldSpec kReactionFaction[] = {Ref("faction", "FACT")};
constexpr FieldSpec kReaction[] = {I32("reaction")};
constexpr SubrecordSpec kReactionFactionSub[] = {Sub("ANAM", kReactionFaction)};
// A reaction is a pair, the other faction in ANAM and then the number in INTV. In other types INTV
// stands alone, as in LTEX, where it is the texture's index.
constexpr SubrecordSpec kReactionSub[] = {Sub("INTV", kReaction, 4)};
constexpr FieldSpec kRankRequirement[] = {Times(I32("attributes"), 2), I32("primary_skill"), I32("favored_skill"),
                                          I32("reputation")};
// The ten requirement groups take 20 bytes each and start at offset 8, after the two attributes.
// The group at index 3 is therefore at 8 + 3 * 20 = 68. The seven skills follow at 208 and the
// flags at 236, for a total of 240.
constexpr FieldSpec kFactionData[] = {Times(Enum("favored_attributes", 4, true, kAttributeId), 2),
                                      Group("requirements", kRankRequirement, 10),
                                      Times(Enum("favored_skills", 4, true, kSkillId), 7),
                                      Flags("flags", 4, kFactionFlags)};
constexpr SubrecordSpec kFactionDataSub[] = {Sub("FADT", kFactionData, 240)};
constexpr PartSpec kFactionParts[] = {kIdPart,
                                      kNamePart,
                                      List("rank_names", PartShape::Inline, kRankNameSub),
                                      List("reactions", PartShape::Object, kReactionFactionSub, kReactionSub),
                                      Part("data", PartShape::Object, kFactionDataSub),
                                      kDeletedPart};

// Seven pairs of a skill and its bonus, 8 bytes each: skill_3 is at offset 24 and bonus_3 at 28.
// The pairs are spelled out with numbered names, so each keeps its place even when an earlier one
// is unused.
constexpr FieldSpec kSkillBonuses[] = {
    Enum("skill_0", 4, true, kSkillId), I32("bonus_0"), Enum("skill_1", 4, true, kSkillId), I32("bonus_1"),
    Enum("skill_2", 4, true, kSkillId), I32("bonus_2"), Enum("skill_3", 4, true, kSkillId), I32("bonus_3"),
    Enum("skill_4", 4, true, kSkillId), I32("bonus_4"), Enum("skill_5", 4, true, kSkillId), I32("bonus_5"),
    Enum("skill_6", 4, true, kSkillId), I32("bonus_6"),
};
// The total is 140: 56 for the bonuses, 64 for eight attributes of two values, 16 for height and
// weight, also two values each, and 4 for the flags. Both values of a pair are stored side by
// side, not as two separate blocks.
constexpr FieldSpec kRaceData[] = {
    Group("skill_bonuses", kSkillBonuses), Times(I32("strength"), 2), Times(I32("intelligence"), 2),
    Times(I32("willpower"), 2), Times(I32("agility"), 2), Times(I32("speed"), 2), Times(I32("endurance"), 2),
    Times(I32("personality"), 2), Times(I32("luck"), 2), Times(F32("height"), 2), Times(F32("weight"), 2),
    Flags("flags", 4, kRaceFlags),
};
constexpr SubrecordSpec kRaceDataSub[] = {Sub("RADT", kRaceData, 140)};
constexpr PartSpec kRaceParts[] = {kIdPart,     kNamePart, kSpellsPart, kDescriptionPart,
                                   Part("data", PartShape::Object, kRaceDataSub), kDeletedPart};

constexpr FieldSpec kSoundPath[] = {Asset("sound_path", AssetKind::Sound)};
// FNAM is the sound file's path here, so this record has no kNamePart.
constexpr SubrecordSpec kSoundPathSub[] = {Sub("FNAM", kSoundPath)};
constexpr FieldSpec kSoundData[] = {U8("volume"), Times(U8("range"), 2)};
// Three single bytes: volume, then the two values of range.
constexpr SubrecordSpec kSoundDataSub[] = {Sub("DATA", kSoundData, 3)};
constexpr PartSpec kSoundParts[] = {kIdPart, Own(kSoundPathSub), Part("data", PartShape::Object, kSoundDataSub),
                                    kDeletedPart};

// The type is a full four-byte number here, unlike the one-byte type of a global.
constexpr FieldSpec kSoundGenTypeField[] = {Enum("sound_gen_type", 4, false, kSoundGenType)};
constexpr FieldSpec kSoundGenCreature[] = {Ref("creature", "CREA")};
constexpr FieldSpec kSoundGenSound[] = {Ref("sound", "SOUN")};
constexpr SubrecordSpec kSoundGenTypeSub[] = {Sub("DATA", kSoundGenTypeField, 4)};
constexpr SubrecordSpec kSoundGenCreatureSub[] = {Sub("CNAM", kSoundGenCreature)};
constexpr SubrecordSpec kSoundGenSoundSub[] = {Sub("SNAM", kSoundGenSound)};
// The creature and the sound are both references by ID, in subrecords of their own, so either can
// be absent without moving the other.
constexpr PartSpec kSoundGenParts[] = {kIdPart, Own(kSoundGenTypeSub), Own(kSoundGenCreatureSub), Own(kSoundGenSoundSub),
                                       kDeletedPart};

constexpr FieldSpec kSkillIdField[] = {Enum("skill_id", 4, true, kSkillId)};
// A skill has no text ID: this number identifies it, which is why kSkillParts starts with INDX in
// place of kIdPart. Magic effects below work the same way.
constexpr SubrecordSpec kSkillIdSub[] = {Sub("INDX", kSkillIdField, 4)};
constexpr FieldSpec kSkillData[] = {I32("governing_attribute"), I32("specialization"), Times(F32("actions"), 4)};
// 24 bytes: two integers and four floats. Attribute and specialization are plain integers here,
// while CLDT reads such values through name tables.
constexpr SubrecordSpec kSkillDataSub[] = {Sub("SKDT", kSkillData, 24)};
constexpr PartSpec kSkillParts[] = {Own(kSkillIdSub), Part("data", PartShape::Object, kSkillDataSub), kDescriptionPart,
                                    kDeletedPart};

constexpr FieldSpec kEffectIdField[] = {Enum("effect_id", 4, true, kEffectId)};
constexpr SubrecordSpec kEffectIdSub[] = {Sub("INDX", kEffectIdField, 4)};
constexpr FieldSpec kIcon[] = {Asset("icon", AssetKind::Icon)};
constexpr FieldSpec kParticle[] = {Asset("texture", AssetKind::Texture)};
constexpr FieldSpec kBoltSound[] = {Ref("bolt_sound", "SOUN")};
constexpr FieldSpec kCastSound[] = {Ref("cast_sound", "SOUN")};
constexpr FieldSpec kHitSound[] = {Ref("hit_sound", "SOUN")};
constexpr FieldSpec kAreaSound[] = {Ref("area_sound", "SOUN")};
constexpr FieldSpec kCastVisual[] = {Ref("cast_visual", "STAT")};
// The bolt's visual refers to a WEAP record, while the cast, hit and area visuals refer to STAT.
// Giving all four the same target type would make valid bolt references look wrong.
constexpr FieldSpec kBoltVisual[] = {Ref("bolt_visual", "WEAP")};
constexpr FieldSpec kHitVisual[] = {Ref("hit_visual", "STAT")};
constexpr FieldSpec kAreaVisual[] = {Ref("area_visual", "STAT")};
constexpr SubrecordSpec kIconSub[] = {Sub("ITEX", kIcon)};
constexpr SubrecordSpec kParticleSub[] = {Sub("PTEX", kParticle)};
constexpr SubrecordSpec kBoltSoundSub[] = {Sub("BSND", kBoltSound)};
constexpr SubrecordSpec kCastSoundSub[] = {Sub("CSND", kCastSound)};
constexpr SubrecordSpec kHitSoundSub[] = {Sub("HSND", kHitSound)};
constexpr SubrecordSpec kAreaSoundSub[] = {Sub("ASND", kAreaSound)};
constexpr SubrecordSpec kCastVisualSub[] = {Sub("CVFX", kCastVisual)};
constexpr SubrecordSpec kBoltVisualSub[] = {Sub("BVFX", kBoltVisual)};
constexpr SubrecordSpec kHitVisualSub[] = {Sub("HVFX", kHitVisual)};
constexpr SubrecordSpec kAreaVisualSub[] = {Sub("AVFX", kAreaVisual)};
// The color is three 32-bit integers, 12 bytes from offset 12, where a region's map color is four
// single bytes. With speed, size and size_cap after it the total is 36.
constexpr FieldSpec kMagicEffectData[] = {Enum("school", 4, false, kEffectSchool), F32("base_cost"),
                                          Flags("flags", 4, kMagicEffectFlags), Times(I32("color"), 3, Shape::Color),
                                          F32("speed"), F32("size"), F32("size_cap")};
constexpr SubrecordSpec kMagicEffectDataSub[] = {Sub("MEDT", kMagicEffectData, 36)};
// The parts are listed with the data near the end, but MEDT is stored directly after INDX and
// DELE: SubrecordRank gives it 2, and the icon 3.
constexpr PartSpec kMagicEffectParts[] = {
    Own(kEffectIdSub),   Own(kIconSub),      Own(kParticleSub),  Own(kBoltSoundSub), Own(kCastSoundSub),
    Own(kHitSoundSub),   Own(kAreaSoundSub), Own(kCastVisualSub), Own(kBoltVisualSub), Own(kHitVisualSub),
    Own(kAreaVisualSub), kDescriptionPart,   Part("data", PartShape::Object, kMagicEffectDataSub), kDeletedPart,
};

// SCPT: the header (the script's name in 32 bytes, then its counts), the
// local variables' names each NUL-ended (SCVR), the compiled code (SCDT)
// and the source text (SCTX).
constexpr FieldSpec kScriptCounts[] = {U32("num_shorts"), U32("num_longs"), U32("num_floats"), U32("bytecode_length"),
                                       U32("variables_length")};
constexpr FieldSpec kScriptHeader[] = {Labelled(Str("id", 32), "ID"), Group("header", kScriptCounts)};
// 52 bytes: 32 for the name and 20 for the five counts. Shorter names still take all 32, so the
// counts start at offset 32.
constexpr SubrecordSpec kScriptHeaderSub[] = {Sub("SCHD", kScriptHeader, 52)};
// A blob and not text, because the names inside are separated by NULs: text that ended at the
// first NUL would lose all names but one.
constexpr FieldSpec kScriptVariables[] = {Blob("variables")};
constexpr FieldSpec kScriptBytecode[] = {Blob("bytecode")};
constexpr FieldSpec kScriptText[] = {Str("text")};
constexpr SubrecordSpec kScriptVariablesSub[] = {Sub("SCVR", kScriptVariables)};
constexpr SubrecordSpec kScriptBytecodeSub[] = {Sub("SCDT", kScriptBytecode)};
// The source is written without a closing NUL, by UsualTextEnd's rule for SCTX.
constexpr SubrecordSpec kScriptTextSub[] = {Sub("SCTX", kScriptText)};
// The counts in SCHD describe the subrecords after it but are separate fields. Whoever changes the
// variables or the bytecode must keep the matching lengths in step.
constexpr PartSpec kScriptParts[] = {Own(kScriptHeaderSub), Own(kScriptVariablesSub), Own(kScriptBytecodeSub),
                                     Own(kScriptTextSub), kDeletedPart};

// WEAT: 8 bytes in the original game, 10 with the expansion's snow and blizzard.
constexpr FieldSpec kWeather10[] = {U8("clear"), U8("cloudy"), U8("foggy"), U8("overcast"), U8("rain"),
                                    U8("thunder"), U8("ash"), U8("blight"), U8("snow"), U8("blizzard")};
// A view of the first eight entries of kWeather10, so both sizes share one set of names. It needs
// snow and blizzard to stay last; a new entry before them would push blight out of the short form.
constexpr std::span<const FieldSpec> kWeather8{kWeather10, 8};
// Same tag twice: the size selects the layout, and an 8-byte WEAT has no snow or blizzard fields
// at all, which differs from a chance of 0.
constexpr SubrecordSpec kWeatherSubs[] = {Sub("WEAT", kWeather10, 10), Sub("WEAT", kWeather8, 8)};
// The reference may name a leveled list or a single creature, so both tags are given, split by a
// space.
constexpr FieldSpec kSleepCreature[] = {Ref("sleep_creature", "LEVC CREA")};
constexpr SubrecordSpec kSleepCreatureSub[] = {Sub("BNAM", kSleepCreature)};
constexpr FieldSpec kMapColor[] = {Times(U8("map_color"), 4, Shape::Color)};
constexpr SubrecordSpec kMapColorSub[] = {Sub("CNAM", kMapColor, 4)};
constexpr FieldSpec kRegionSound[] = {Ref("id", "SOUN", 32), U8("chance")};
// The ID is padded to 32 bytes so that chance is at offset 32, which makes 33 in total.
constexpr SubrecordSpec kRegionSoundSub[] = {Sub("SNAM", kRegionSound, 33)};
constexpr PartSpec kRegionParts[] = {kIdPart,
                                     kNamePart,
                                     Part("weather_chances", PartShape::Object, kWeatherSubs),
                                     Own(kSleepCreatureSub),
                                     Own(kMapColorSub),
                                     List("sounds", PartShape::Tuple, kRegionSoundSub),
                                     kDeletedPart};

constexpr FieldSpec kBirthsignTexture[] = {Asset("texture", AssetKind::Texture)};
constexpr SubrecordSpec kBirthsignTextureSub[] = {Sub("TNAM", kBirthsignTexture)};
// The spells are listed last here but so they are in the file: BSGN's order ends with DESC and
// NPCS, while a RACE stores NPCS before DESC.
constexpr PartSpec kBirthsignParts[] = {kIdPart,     kNamePart, Own(kBirthsignTextureSub), kDescriptionPart,
                                        kSpellsPart, kDeletedPart};

// SSCR: its own ID in DATA, the script in NAME.
constexpr FieldSpec kStartScriptId[] = {Labelled(Str("id"), "ID")};
constexpr FieldSpec kStartScript[] = {Ref("script", "SCPT")};
// DATA comes first in SSCR's order with rank 0, and NAME, the usual place of an ID, has rank 1.
// Swapping the two would exchange the record's own ID with the script it starts.
constexpr SubrecordSpec kStartScriptIdSub[] = {Sub("DATA", kStartScriptId)};
constexpr SubrecordSpec kStartScriptSub[] = {Sub("NAME", kStartScript)};
constexpr PartSpec kStartScriptParts[] = {Own(kStartScriptIdSub), Own(kStartScriptSub), kDeletedPart};

constexpr FieldSpec kTextureIndex[] = {U32("index")};
constexpr FieldSpec kTextureFile[] = {Asset("file_name", AssetKind::Texture)};
// The index is a number stored beside the ID, so a texture has two keys, and both must be kept
// when it is copied.
constexpr SubrecordSpec kTextureIndexSub[] = {Sub("INTV", kTextureIndex, 4)};
constexpr SubrecordSpec kTextureFileSub[] = {Sub("DATA", kTextureFile)};
constexpr PartSpec kLandscapeTextureParts[] = {kIdPart, Own(kTextureIndexSub), Own(kTextureFileSub), kDeletedPart};

constexpr FieldSpec kSpellData[] = {Enum("spell_type", 4, false, kSpellType), U32("cost"), Flags("flags", 4, kSpellFlags)};
// Three numbers of four bytes make 12. The effects are not in here; kEffectsPart holds them.
constexpr SubrecordSpec kSpellDataSub[] = {Sub("SPDT", kSpellData, 12)};
constexpr PartSpec kSpellParts[] = {kIdPart, kNamePart, kEffectsPart, Part("data", PartShape::Object, kSpellDataSub),
                                    kDeletedPart};

constexpr FieldSpec kEnchantingData[] = {Enum("enchant_type", 4, false, kEnchantType), U32("cost"), U32("max_charge"),
                                         Flags("flags", 4, kEnchantingFlags)};
// One number more than a spell's data, max_charge, which moves flags from offset 8 to 12. An
// enchantment has no kNamePart, as ENCH's order has no FNAM.
constexpr SubrecordSpec kEnchantingDataSub[] = {Sub("ENDT", kEnchantingData, 16)};
constexpr PartSpec kEnchantingParts[] = {kIdPart, kEffectsPart, Part("data", PartShape::Object, kEnchantingDataSub),
                                         kDeletedPart};

}  // namespace

// Each schema joins a tag, a type name and a span of parts. The tag must also be a key of the
// order table in subrecord_order.cpp: for a type missing there, every subrecord would get rank
// 1000 and the stored order would be lost.
constexpr RecordSchema kHeader{"TES3", "Header", kHeaderParts};
constexpr RecordSchema kGameSetting{"GMST", "GameSetting", kGameSettingParts};
constexpr RecordSchema kGlobalVariable{"GLOB", "GlobalVariable", kGlobalParts};
constexpr RecordSchema kClass{"CLAS", "Class", kClassParts};
constexpr RecordSchema kFaction{"FACT", "Faction", kFactionParts};
constexpr RecordSchema kRace{"RACE", "Race", kRaceParts};
constexpr RecordSchema kSound{"SOUN", "Sound", kSoundParts};
constexpr RecordSchema kSoundGen{"SNDG", "SoundGen", kSoundGenParts};
constexpr RecordSchema kSkill{"SKIL", "Skill", kSkillParts};
constexpr RecordSchema kMagicEffect{"MGEF", "MagicEffect", kMagicEffectParts};
constexpr RecordSchema kScript{"SCPT", "Script", kScriptParts};
constexpr RecordSchema kRegion{"REGN", "Region", kRegionParts};
constexpr RecordSchema kBirthsign{"BSGN", "Birthsign", kBirthsignParts};
constexpr RecordSchema kStartScript{"SSCR", "StartScript", kStartScriptParts};
constexpr RecordSchema kLandscapeTexture{"LTEX", "LandscapeTexture", kLandscapeTextureParts};
constexpr RecordSchema kSpell{"SPEL", "Spell", kSpellParts};
constexpr RecordSchema kEnchanting{"ENCH", "Enchanting", kEnchantingParts};

}  // namespace qm::records::types
