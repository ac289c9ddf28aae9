#pragma once
// A readable name for records whose stored ID is empty or only half of
// their identity: exterior cells, landscapes and path grids, named by their
// grid as the usual tools print them, and a topic's responses (INFO), named
// by their topic (the DIAL before them in the file). Shown beside the ID,
// never instead of it: sorting and saving keep using the stored ID.
#include <string>
#include <string_view>

namespace qm {

// "Bitter Coast Region (-3, -2)" for an exterior cell (its name, else its
// region, else "Wilderness", then the grid); "(-3, -2)" for a landscape and
// for a path grid of an exterior cell; "" for anything else. `data` is the
// record's data; text is raw, as stored.
std::string RecordLabel(std::string_view tag, std::string_view data);

// Whether a record of this tag can have a label at all: the filter asks the
// labels only about these rows.
inline bool MayHaveLabel(std::string_view tag) {
    return tag == "CELL" || tag == "LAND" || tag == "PGRD" || tag == "INFO";
}
// Whether the label is the record's grid, drawn faint where the ID would be
// (cells, landscapes, path grids); a response's topic is stored text.
inline bool IsGridLabel(std::string_view tag) { return tag != "INFO"; }

// The label of a response: the topic's stored NAME up to its first NUL.
// The record's own bytes do not say it: the scan passes the topic along.
std::string_view TopicLabel(std::string_view topicName);

// What the lists show where the ID would be: the stored ID (up to its first
// NUL) when there is no label; else the label, which for a cell already
// begins with the cell's name, or the stored ID and the label ("Bitter Coast
// Region (-3, -2)" for a path grid). Raw.
std::string ShownId(std::string_view id, std::string_view label);
// The same for a record of `tag`: a response (INFO) with its topic shows
// "Topic: text" (the topic alone when its text is empty).
std::string ShownId(std::string_view tag, std::string_view id, std::string_view label);

}  // namespace qm
