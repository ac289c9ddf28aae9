/*
 * Answers two questions about writing a record, given its type and a subrecord's tag: where the
 * subrecord goes, and how its text ends. Both functions only read constant data, hold no state and
 * compare tags exactly, letter case included. A pair that is not known still gets an answer, a
 * rank behind the listed ones or a NUL ending, so a misspelt tag raises no error.
 */
#include "records/subrecord_order.h"

#include <array>
#include <utility>

namespace qm::records {
namespace {

// As the construction set writes them (and OpenMW after it); DELE follows
// the record's ID.
constexpr std::array<std::pair<std::string_view, std::string_view>, 43> kOrders = {{
    {"TES3", "HEDR MAST DATA"},
    {"GMST", "NAME DELE STRV INTV FLTV"},
    {"GLOB", "NAME DELE FNAM FLTV"},
    {"CLAS", "NAME DELE FNAM CLDT DESC"},
    {"FACT", "NAME DELE FNAM RNAM FADT ANAM INTV"},
    {"RACE", "NAME DELE FNAM RADT NPCS DESC"},
    {"SOUN", "NAME DELE FNAM DATA"},
    {"SNDG", "NAME DELE DATA CNAM SNAM"},
    {"SKIL", "INDX DELE SKDT DESC"},
    {"MGEF", "INDX DELE MEDT ITEX PTEX BSND CSND HSND ASND CVFX BVFX HVFX AVFX DESC"},
    {"SCPT", "SCHD DELE SCVR SCDT SCTX"},
    {"REGN", "NAME DELE FNAM WEAT BNAM CNAM SNAM"},
    {"BSGN", "NAME DELE FNAM TNAM DESC NPCS"},
    {"SSCR", "DATA NAME DELE"},
    {"LTEX", "NAME DELE INTV DATA"},
    {"SPEL", "NAME DELE FNAM SPDT ENAM"},
    {"STAT", "NAME DELE MODL"},
    {"DOOR", "NAME DELE MODL FNAM SCRI SNAM ANAM"},
    {"MISC", "NAME DELE MODL FNAM MCDT SCRI ITEX"},
    {"WEAP", "NAME DELE MODL FNAM WPDT SCRI ITEX ENAM"},
    {"CONT", "NAME DELE MODL FNAM CNDT FLAG SCRI NPCO"},
    {"CREA", "NAME DELE MODL CNAM FNAM SCRI NPDT FLAG XSCL NPCO NPCS AIDT DODT AI_T AI_W AI_E AI_F AI_A"},
    {"BODY", "NAME DELE MODL FNAM BYDT"},
    {"LIGH", "NAME DELE MODL FNAM ITEX LHDT SCRI SNAM"},
    {"ENCH", "NAME DELE ENDT ENAM"},
    {"NPC_", "NAME DELE MODL FNAM RNAM CNAM ANAM BNAM KNAM SCRI NPDT FLAG XSCL NPCO NPCS AIDT DODT AI_T AI_W AI_E AI_F AI_A"},
    {"ARMO", "NAME DELE MODL FNAM SCRI AODT ITEX INDX ENAM"},
    {"CLOT", "NAME DELE MODL FNAM CTDT SCRI ITEX INDX ENAM"},
    {"REPA", "NAME DELE MODL FNAM RIDT SCRI ITEX"},
    {"ACTI", "NAME DELE MODL FNAM SCRI"},
    {"APPA", "NAME DELE MODL FNAM SCRI AADT ITEX"},
    {"LOCK", "NAME DELE MODL FNAM LKDT SCRI ITEX"},
    {"PROB", "NAME DELE MODL FNAM PBDT SCRI ITEX"},
    {"INGR", "NAME DELE MODL FNAM IRDT SCRI ITEX"},
    {"BOOK", "NAME DELE MODL FNAM BKDT SCRI ITEX TEXT ENAM"},
    {"ALCH", "NAME DELE MODL TEXT SCRI FNAM ALDT ENAM"},
    {"LEVI", "NAME DELE DATA NNAM INDX INAM"},
    {"LEVC", "NAME DELE DATA NNAM INDX CNAM"},
    {"CELL", "NAME DELE DATA RGNN NAM5 WHGT INTV AMBI NAM0 MVRF FRMR"},
    {"LAND", "INTV DELE DATA VNML VHGT WNAM VCLR VTEX"},
    {"PGRD", "DATA NAME DELE PGRP PGRC"},
    {"DIAL", "NAME DELE DATA"},
    {"INFO", "INAM PNAM NNAM DATA ONAM RNAM CNAM FNAM ANAM DNAM SNAM NAME DELE QSTN QSTF QSTR SCVR BNAM"},
}};

}  // namespace

int SubrecordRank(std::string_view type, std::string_view subrecord) {
    for (const auto& [tag, order] : kOrders) {
        if (tag != type)
            continue;
        // A tag is four characters and a space, so steps of 5 go from tag to tag: INTV of GMST is
        // at 15, which gives rank 3. A double space or a tag of another length in a list would
        // break every compare after it.
        for (size_t at = 0, rank = 0; at < order.size(); at += 5, ++rank)
            if (order.substr(at, 4) == subrecord)
                return static_cast<int>(rank);
        break;
    }
    // Above every listed rank, the highest being 21 (AI_A of NPC_). Unlisted subrecords all tie
    // here, so their order among themselves has to come from the caller.
    return 1000;
}

TextEnd UsualTextEnd(std::string_view type, std::string_view subrecord) {
    // The type matters as much as the tag: NAME is bare in INFO, while the NAME of a DIAL falls
    // through to Nul.
    if ((type == "INFO" && (subrecord == "NAME" || subrecord == "BNAM" || subrecord == "SCVR")) ||
        (type == "SCPT" && subrecord == "SCTX") || (type == "BOOK" && subrecord == "TEXT"))
        return TextEnd::Bare;
    // NPCS is padded in every type, RNAM just in FACT; the RNAM of an NPC_ ends with a NUL.
    if (subrecord == "NPCS" || (type == "FACT" && subrecord == "RNAM"))
        return TextEnd::Padded32;
    return TextEnd::Nul;
}

}  // namespace qm::records
