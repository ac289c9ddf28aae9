/*
 * Finds the first subrecord with a given tag by running a fresh SubrecordWalk from the start of
 * the data, in one version that folds ASCII case and one that does not.
 */
#include "records/subrecord_walk.h"

namespace qm {

bool FindSubrecord(std::string_view data, std::string_view name, std::string_view& found) {
    // Tags are four bytes: folded inline, as each subrecord's tag is.
    const uint32_t wanted = name.size() == 4 ? FoldedTag(name.data()) : FoldedTag(name);
    SubrecordWalk walk(data);
    SubrecordView subrecord;
    while (walk.Next(subrecord))
        if (FoldedTag(subrecord.tag.data()) == wanted) {
            // The result points into data and lives no longer than its bytes; when nothing
            // matches, found keeps its old value.
            found = subrecord.data;
            return true;
        }
    return false;
}

bool FindSubrecordExact(std::string_view data, std::string_view name, std::string_view& found) {
    SubrecordWalk walk(data);
    SubrecordView subrecord;
    while (walk.Next(subrecord))
        if (subrecord.tag == name) {
            found = subrecord.data;
            return true;
        }
    return false;
}

}  // namespace qm
