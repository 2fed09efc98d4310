/*
 * Checks that a record's identity and its text form convert into each other exactly, and that text
 * spelled in other ways gives no identity.
 */
#include "PackRecords.h"

#include <gtest/gtest.h>

namespace {

using velmo::records::parseRecordId;
using velmo::records::RecordId;

// A record's identity is written and read one way: "item 7", "period 3 12".
TEST(RecordId, IsWrittenAndReadOneWay) {
    // The file name "period3" is written with a space, so its record 12 becomes "period 3 12".
    const struct {
        RecordId id;
        const char* text;
    } written[] = {{{"item", 0}, "item 0"},
                   {{"item", 7}, "item 7"},
                   {{"period3", 12}, "period 3 12"},
                   {{"period5", 0}, "period 5 0"}};
    for (const auto& w : written) {
        EXPECT_EQ(toString(w.id), w.text);
        EXPECT_EQ(parseRecordId(w.text), w.id) << w.text;
    }
    // Case and spacing are strict, periods run from 1 to 5, and the last number does not fit in 32
    // bits.
    for (const char* notARecord :
         {"", "item", "item -1", "item 7 8", "item  7", "period 7", "period 0 1", "period 6 1",
          "period3 12", "Item 7", "item 7 ", "item x", "period 3", "item 99999999999"}) {
        EXPECT_EQ(parseRecordId(notARecord), std::nullopt) << notARecord;
    }
}

} // namespace
