#pragma once
// The identity of a record across files: its tag plus a key taken from its
// subrecords, so that a plugin's record can be found in its masters.
//
//   SCPT         the first 32 bytes of SCHD (the script's name)
//   SKIL, MGEF   INDX
//   LAND         INTV (the grid position)
//   CELL         interior (bit 0x01 of DATA's first uint32): NAME;
//                exterior: DATA's grid X and Y (its bytes 4 to 11)
//   PGRD         NAME together with DATA's first 8 bytes
//   INFO         INAM together with the key of the DIAL before it in the same file
//   TES3         none
//   other tags   NAME
//
// Text keys count up to their first NUL and ignore ASCII letter case. A
// record that lacks its key subrecord has no identity.
#include <string>
#include <string_view>

#include "records/subrecord_walk.h"

namespace qm {

// Tracks the topic (DIAL) that the INFO records of a file belong to: feed it
// every record in file order before asking for the key of the next.
class TopicContext {
public:
    // Call for each record after its key was built.
    void Passed(std::string_view tag, std::string_view data);
    // The text key of the last DIAL passed; false when there was none or it had no NAME.
    bool Topic(std::string_view& key) const;

private:
    std::string topic_;
    bool hasTopic_ = false;
};

// Builds the key of a record (its tag and data) into `key`. Returns false,
// leaving `key` unspecified, when the record has no identity.
bool BuildRecordKey(std::string_view tag, std::string_view data, const TopicContext& topics, std::string& key);
// The same appended to `keys`, for many keys in one buffer; false, leaving
// `keys` as it was, when the record has no identity.
bool AppendRecordKey(std::string_view tag, std::string_view data, const TopicContext& topics, std::string& keys);

// The key of the topic (DIAL) that a response's key (an INFO's, as
// BuildRecordKey writes it) names; false for any other key.
bool TopicKeyOfResponse(std::string_view infoKey, std::string& topicKey);

// A text key: up to the first NUL, A to Z as a to z.
void AppendTextKey(std::string& key, std::string_view text);

// True for an exterior cell: DATA present with its flags and grid, bit 0x01 clear.
bool IsExteriorCell(std::string_view tag, std::string_view data);

}  // namespace qm
