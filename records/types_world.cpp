// The tables of the world's places: cells with their references,
// landscapes and path grids.
#include <iterator>
#include <string_view>
#include <vector>

#include "records/cell_parts.h"
#include "records/schema_builders.h"
#include "records/schema_types.h"
#include "records/subrecord_walk.h"

namespace qm::records::types {
namespace {
using namespace build;

// CELL's own subrecords. Its NAME is the cell's name; DATA its flags and,
// for an exterior, its grid.
constexpr FieldSpec kCellName[] = {Str("name")};
constexpr SubrecordSpec kCellNameSub[] = {Sub("NAME", kCellName)};
constexpr FieldSpec kCellData[] = {Flags("flags", 4, kCellFlags), Times(I32("grid"), 2, Shape::Grid)};
constexpr SubrecordSpec kCellDataSub[] = {Sub("DATA", kCellData, 12)};
constexpr FieldSpec kRegionField[] = {Ref("region", "REGN")};
constexpr SubrecordSpec kRegionSub[] = {Sub("RGNN", kRegionField)};
constexpr FieldSpec kCellMapColor[] = {Times(U8("map_color"), 4, Shape::Color)};
constexpr SubrecordSpec kCellMapColorSub[] = {Sub("NAM5", kCellMapColor, 4)};
constexpr FieldSpec kWaterHeight[] = {F32("water_height")};
constexpr SubrecordSpec kWaterHeightSub[] = {Sub("WHGT", kWaterHeight, 4)};
// The older form: the water height as a whole number.
constexpr FieldSpec kWaterHeightInteger[] = {Labelled(I32("water_height_integer"), "Water height (integer)")};
constexpr SubrecordSpec kWaterHeightIntegerSub[] = {Sub("INTV", kWaterHeightInteger, 4)};
constexpr FieldSpec kAtmosphere[] = {Times(U8("ambient_color"), 4, Shape::Color), Times(U8("sunlight_color"), 4, Shape::Color),
                                     Times(U8("fog_color"), 4, Shape::Color), F32("fog_density")};
constexpr SubrecordSpec kAtmosphereSub[] = {Sub("AMBI", kAtmosphere, 16)};
// NAM0: how many temporary references follow.
constexpr FieldSpec kTemporaryCount[] = {U32("temporary_count")};
constexpr SubrecordSpec kTemporaryCountSub[] = {Sub("NAM0", kTemporaryCount, 4)};

// One reference: FRMR (the master's index in its top byte, the number in
// the rest) or MVRF (a moved reference, its cell in the CNDT after it),
// then the reference's own subrecords up to the next.
constexpr FieldSpec kFrmrParts[] = {Bits(U32("mast_index"), 24, 8), Bits(U32("refr_index"), 0, 24)};
constexpr FieldSpec kFrmr[] = {Labelled(Word("frmr", 4, kFrmrParts), "Reference")};
constexpr FieldSpec kMvrfParts[] = {Bits(U32("moved_mast_index"), 24, 8), Bits(U32("moved_refr_index"), 0, 24)};
constexpr FieldSpec kMvrf[] = {Labelled(Word("mvrf", 4, kMvrfParts), "Moved reference")};
constexpr SubrecordSpec kReferenceLeads[] = {Sub("FRMR", kFrmr, 4), Sub("MVRF", kMvrf, 4)};

constexpr FieldSpec kMovedCell[] = {Times(I32("moved_cell"), 2, Shape::Grid)};
constexpr FieldSpec kObject[] = {Ref("id", kObjectTags)};
constexpr FieldSpec kBlocked[] = {U8("blocked")};
constexpr FieldSpec kScale[] = {F32("scale")};
constexpr FieldSpec kOwner[] = {Ref("owner", "NPC_")};
constexpr FieldSpec kOwnerGlobal[] = {Ref("owner_global", "GLOB")};
constexpr FieldSpec kOwnerFaction[] = {Ref("owner_faction", "FACT")};
constexpr FieldSpec kOwnerRank[] = {I32("owner_faction_rank")};
constexpr FieldSpec kSoul[] = {Ref("soul", "CREA")};
constexpr FieldSpec kChargeLeft[] = {F32("charge_left")};
constexpr FieldSpec kHealthLeft[] = {I32("health_left")};
constexpr FieldSpec kObjectCount[] = {I32("object_count")};
constexpr FieldSpec kDestinationCell[] = {Ref("cell", "CELL")};
constexpr FieldSpec kLockLevel[] = {I32("lock_level")};
constexpr FieldSpec kKey[] = {Ref("key", "MISC")};
constexpr FieldSpec kTrap[] = {Ref("trap", "SPEL")};
constexpr FieldSpec kPlacement[] = {Times(F32("translation"), 3), Times(F32("rotation"), 3)};
constexpr FieldSpec kDeleted[] = {Marker("deleted")};
constexpr SubrecordSpec kReferenceSubs[] = {
    Sub("CNDT", kMovedCell, 8),
    Sub("NAME", kObject),
    Sub("UNAM", kBlocked, 1),
    Sub("XSCL", kScale, 4),
    Sub("ANAM", kOwner),
    Sub("BNAM", kOwnerGlobal),
    Sub("CNAM", kOwnerFaction),
    Sub("INDX", kOwnerRank, 4),
    Sub("XSOL", kSoul),
    Sub("XCHG", kChargeLeft, 4),
    Sub("INTV", kHealthLeft, 4),
    Sub("NAM9", kObjectCount, 4),
    Wrapped(Sub("DODT", kDestinationFields, 24), "destination"),
    Wrapped(Sub("DNAM", kDestinationCell), "destination"),
    Sub("FLTV", kLockLevel, 4),
    Sub("KNAM", kKey),
    Sub("TNAM", kTrap),
    Sub("DATA", kPlacement, 24),
    Sub("DELE", kDeleted),
    Sub("NAM0", kTemporaryCount, 4),  // before the reference's DATA: skipped by the game
};
constexpr PartSpec kReferencePart = List("references", PartShape::Object, kReferenceLeads, kReferenceSubs);

// The cell's references as the format splits a cell (records/cell_parts.h):
// each reference's first subrecord starts an element, the rest of it
// continues it; the cell's own subrecords and its NAM0 counters are its own.
std::vector<Grouping> CellGrouping(std::string_view data) {
    const std::vector<CellPart> parts = SplitCell(data);
    std::vector<Grouping> groups;
    groups.reserve(parts.size());
    SubrecordWalk walk(data);
    SubrecordView sub;
    size_t p = 0;
    while (walk.Next(sub)) {
        while (parts[p].end <= sub.offset)
            ++p;
        const CellPart& part = parts[p];
        groups.push_back(part.kind != CellPartKind::Reference ? Grouping::Own
                         : sub.offset == part.begin        ? Grouping::Starts
                                                           : Grouping::Continues);
    }
    return groups;
}

constexpr PartSpec kCellParts[] = {
    Own(kCellNameSub),     Part("data", PartShape::Object, kCellDataSub), Own(kRegionSub), Own(kCellMapColorSub),
    Own(kWaterHeightSub),  Own(kWaterHeightIntegerSub), Part("atmosphere_data", PartShape::Object, kAtmosphereSub),
    kDeletedPart,          Own(kTemporaryCountSub),     kReferencePart,
};

// LAND: its grid, which arrays it has, then the arrays: normals and
// heights of 65 x 65 points, the 9 x 9 world map, the colours, and the
// 16 x 16 texture indices (each the LTEX index plus one, 0 for none).
constexpr FieldSpec kLandGrid[] = {Times(I32("grid"), 2, Shape::Grid)};
constexpr SubrecordSpec kLandGridSub[] = {Sub("INTV", kLandGrid, 8)};
constexpr FieldSpec kLandFlags[] = {Flags("landscape_flags", 4, kLandscapeFlags)};
constexpr SubrecordSpec kLandFlagsSub[] = {Sub("DATA", kLandFlags, 4)};
constexpr FieldSpec kNormals[] = {Blob("data", 12675)};
constexpr FieldSpec kHeights[] = {F32("offset"), Blob("data", 4225), Blob("padding", 3)};
constexpr FieldSpec kWorldMap[] = {Blob("data", 81)};
constexpr FieldSpec kColors[] = {Blob("data", 12675)};
constexpr FieldSpec kTextures[] = {Packed(Times(U16("data"), 256))};
constexpr SubrecordSpec kNormalsSub[] = {Sub("VNML", kNormals, 12675)};
constexpr SubrecordSpec kHeightsSub[] = {Sub("VHGT", kHeights, 4232)};
constexpr SubrecordSpec kWorldMapSub[] = {Sub("WNAM", kWorldMap, 81)};
constexpr SubrecordSpec kColorsSub[] = {Sub("VCLR", kColors, 12675)};
constexpr SubrecordSpec kTexturesSub[] = {Sub("VTEX", kTextures, 512)};
constexpr PartSpec kLandParts[] = {
    Own(kLandGridSub),
    Own(kLandFlagsSub),
    Part("vertex_normals", PartShape::Object, kNormalsSub),
    Part("vertex_heights", PartShape::Object, kHeightsSub),
    Part("world_map_data", PartShape::Object, kWorldMapSub),
    Part("vertex_colors", PartShape::Object, kColorsSub),
    Part("texture_indices", PartShape::Object, kTexturesSub),
    kDeletedPart,
};

// PGRD: its cell's grid, the spacing and the point count (DATA), the cell's
// name (NAME), the points (PGRP, 16 bytes each) and the connections (PGRC,
// point indices).
constexpr FieldSpec kPathGridData[] = {Times(I32("grid"), 2, Shape::Grid), U16("granularity"), U16("point_count")};
constexpr SubrecordSpec kPathGridDataSub[] = {Sub("DATA", kPathGridData, 12)};
constexpr FieldSpec kPathGridCell[] = {Str("cell")};
constexpr SubrecordSpec kPathGridCellSub[] = {Sub("NAME", kPathGridCell)};
constexpr FieldSpec kPoint[] = {Times(I32("location"), 3), U8("auto_generated"), U8("connection_count"), Blob("padding", 2)};
constexpr FieldSpec kPoints[] = {Group("points", kPoint, 0)};
constexpr SubrecordSpec kPointsSub[] = {Sub("PGRP", kPoints)};
constexpr FieldSpec kConnections[] = {Packed(Times(U32("connections"), 0))};
constexpr SubrecordSpec kConnectionsSub[] = {Sub("PGRC", kConnections)};
constexpr PartSpec kPathGridParts[] = {Own(kPathGridCellSub), Part("data", PartShape::Object, kPathGridDataSub),
                                       Own(kPointsSub), Own(kConnectionsSub), kDeletedPart};

}  // namespace

// The references part is the cell table's last.
constexpr RecordSchema kCell{"CELL", "Cell", kCellParts, CellGrouping, &kCellParts[std::size(kCellParts) - 1]};
constexpr RecordSchema kLandscape{"LAND", "Landscape", kLandParts};
constexpr RecordSchema kPathGrid{"PGRD", "PathGrid", kPathGridParts};

}  // namespace qm::records::types
