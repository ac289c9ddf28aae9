// The tables of dialogue: topics (DIAL) and the responses under them (INFO)
// with their conditions.
#include "records/schema_builders.h"
#include "records/schema_types.h"

namespace qm::records::types {
namespace {
using namespace build;

// DIAL's DATA is one byte; some deleted topics have four.
constexpr FieldSpec kTopicType[] = {Enum("dialogue_type", 1, false, kDialogueType)};
constexpr SubrecordSpec kTopicTypeSub[] = {Sub("DATA", kTopicType, 1)};
// A topic holds no list of its responses; those are INFO records of their own.
constexpr PartSpec kDialogueParts[] = {kIdPart, Own(kTopicTypeSub), kDeletedPart};

constexpr FieldSpec kInfoId[] = {Labelled(Str("id"), "ID")};
// PNAM and NNAM hold the IDs of the neighbouring responses, so a response that is inserted,
// removed or renamed also affects the records on both sides of it.
constexpr FieldSpec kPrevious[] = {Labelled(Ref("prev_id", "INFO"), "Previous ID")};
constexpr FieldSpec kNext[] = {Labelled(Ref("next_id", "INFO"), "Next ID")};
constexpr SubrecordSpec kInfoIdSub[] = {Sub("INAM", kInfoId)};
constexpr SubrecordSpec kPreviousSub[] = {Sub("PNAM", kPrevious)};
constexpr SubrecordSpec kNextSub[] = {Sub("NNAM", kNext)};
constexpr FieldSpec kInfoData[] = {Enum("dialogue_type", 4, false, kDialogueType), I32("disposition"), I8("speaker_rank"),
                                   Enum("speaker_sex", 1, true, kSex), I8("player_rank"), Blob("padding", 1)};
// 12 bytes: 4 + 4 + 1 + 1 + 1 + 1. The dialogue type takes four bytes here but one in DIAL, with
// the same table of names.
constexpr SubrecordSpec kInfoDataSub[] = {Sub("DATA", kInfoData, 12)};
constexpr FieldSpec kSpeaker[] = {Ref("speaker_id", kActorTags)};
constexpr FieldSpec kSpeakerRace[] = {Ref("speaker_race", "RACE")};
constexpr FieldSpec kSpeakerClass[] = {Ref("speaker_class", "CLAS")};
constexpr FieldSpec kSpeakerFaction[] = {Ref("speaker_faction", "FACT")};
constexpr FieldSpec kSpeakerCell[] = {Ref("speaker_cell", "CELL")};
constexpr FieldSpec kPlayerFaction[] = {Ref("player_faction", "FACT")};
constexpr FieldSpec kSoundPath[] = {Asset("sound_path", AssetKind::Sound)};
constexpr FieldSpec kText[] = {Str("text")};
// Each of these limits on the speaker or player is a subrecord of its own. Their tags are reused
// elsewhere with other meanings: FNAM is a faction here, a type letter in GLOB and a file path in
// SOUN.
constexpr SubrecordSpec kSpeakerSub[] = {Sub("ONAM", kSpeaker)};
constexpr SubrecordSpec kSpeakerRaceSub[] = {Sub("RNAM", kSpeakerRace)};
constexpr SubrecordSpec kSpeakerClassSub[] = {Sub("CNAM", kSpeakerClass)};
constexpr SubrecordSpec kSpeakerFactionSub[] = {Sub("FNAM", kSpeakerFaction)};
constexpr SubrecordSpec kSpeakerCellSub[] = {Sub("ANAM", kSpeakerCell)};
constexpr SubrecordSpec kPlayerFactionSub[] = {Sub("DNAM", kPlayerFaction)};
constexpr SubrecordSpec kSoundPathSub[] = {Sub("SNAM", kSoundPath)};
// NAME holds the response's text, not an ID as in DIAL; the ID is in INAM. UsualTextEnd writes
// this text without a NUL.
constexpr SubrecordSpec kTextSub[] = {Sub("NAME", kText)};

// A journal entry's state: QSTN names the quest, QSTF finishes it, QSTR
// restarts it; their one byte is kept as it stands.
constexpr FieldSpec kQuestByte[] = {U8("data")};
// The tag carries the state and the byte says nothing about it, so the variant's name is what must
// survive a round trip.
constexpr SubrecordSpec kQuestStateSubs[] = {Variant(Sub("QSTN", kQuestByte, 1), "Name"),
                                             Variant(Sub("QSTF", kQuestByte, 1), "Finished"),
                                             Variant(Sub("QSTR", kQuestByte, 1), "Restart")};

// A condition: SCVR (its slot, kind, function, comparison and the name it
// tests), then its value in INTV or FLTV.
constexpr FieldSpec kFilter[] = {Str("index", 1), Enum("filter_type", 1, false, kFilterType),
                                 Enum("function", 2, false, kFilterFunction),
                                 Enum("comparison", 1, false, kFilterComparison), Str("id")};
// No size is given because id runs to the end: it starts at offset 5 (1 + 1 + 2 + 1), so an SCVR
// of 12 bytes holds a name of 7. It is written without a NUL.
constexpr SubrecordSpec kFilterSub[] = {Sub("SCVR", kFilter)};
constexpr FieldSpec kFilterInteger[] = {I32("data")};
constexpr FieldSpec kFilterFloat[] = {F32("data")};
// Both variants call their field "data", and the tag decides whether the four bytes are an integer
// or a float. Reading one as the other would give a wrong number without any size mismatch.
constexpr SubrecordSpec kFilterValueSubs[] = {Wrapped(Variant(Sub("INTV", kFilterInteger, 4), "Integer"), "value"),
                                              Wrapped(Variant(Sub("FLTV", kFilterFloat, 4), "Float"), "value")};

constexpr FieldSpec kResultScript[] = {Str("script_text")};
constexpr SubrecordSpec kResultScriptSub[] = {Sub("BNAM", kResultScript)};

// Each SCVR opens a filter and the value after it belongs to that filter. INTV and FLTV are not in
// INFO's order list, so a value ranked alone would land behind BNAM; it must move with its SCVR.
constexpr PartSpec kInfoParts[] = {
    Own(kInfoIdSub),        Own(kPreviousSub),      Own(kNextSub),          Part("data", PartShape::Object, kInfoDataSub),
    Own(kSpeakerSub),       Own(kSpeakerRaceSub),   Own(kSpeakerClassSub),  Own(kSpeakerFactionSub),
    Own(kSpeakerCellSub),   Own(kPlayerFactionSub), Own(kSoundPathSub),     Own(kTextSub),
    Part("quest_state", PartShape::Choice, kQuestStateSubs),
    List("filters", PartShape::Object, kFilterSub, kFilterValueSubs),
    Own(kResultScriptSub),  kDeletedPart,
};

}  // namespace

// The tags given here are also the keys of SubrecordRank and UsualTextEnd and must match theirs to
// the letter.
constexpr RecordSchema kDialogue{"DIAL", "Dialogue", kDialogueParts};
constexpr RecordSchema kDialogueInfo{"INFO", "DialogueInfo", kInfoParts};

}  // namespace qm::records::types
