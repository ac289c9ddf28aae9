#pragma once
// The fields of each record type that name another record (an ID) or a file
// of the data folders (an asset), as tables: a check walks a record's
// subrecords and looks each one up here. A field lies in one subrecord at a
// byte offset, `width` bytes padded with NULs (0: to the subrecord's end,
// NUL-ended). Fields of a cell's references apply within a reference only
// (from its FRMR on); the cell's own fields before the first one.
#include <cstdint>
#include <span>
#include <string_view>

namespace qm::verify {

enum class AssetKind : uint8_t { Mesh, Icon, Texture, Sound };

enum class FieldPlace : uint8_t { Record, CellReference };

struct IdField {
    std::string_view types;   // the record tags that hold it, space-separated
    std::string_view sub;     // the subrecord
    uint16_t at = 0;
    uint16_t width = 0;
    std::string_view refers;  // the tags it may name, space-separated
    std::string_view label;   // "Race"
    FieldPlace place = FieldPlace::Record;
};

struct AssetField {
    std::string_view types;
    std::string_view sub;
    AssetKind kind = AssetKind::Mesh;
    std::string_view label;
};

std::span<const IdField> IdFields();
std::span<const AssetField> AssetFields();

// The folder the game looks in for an asset of `kind` ("meshes\\"), which a
// field's path is relative to unless it already begins with it.
std::string_view AssetFolder(AssetKind kind);

// What an inventory or a leveled item list may hold.
std::string_view ItemTypes();
// A word for a field's targets when they are a known group ("item",
// "object"); empty for others, which are named type by type.
std::string_view GroupName(std::string_view refers);

// Whether the space-separated `tags` hold `tag`.
bool ListsTag(std::string_view tags, std::string_view tag);

// The text of a field: the bytes from `at`, `width` of them (0: to the end),
// up to the first NUL; empty when the subrecord is too short.
std::string_view FieldText(std::string_view data, uint16_t at, uint16_t width);

}  // namespace qm::verify
