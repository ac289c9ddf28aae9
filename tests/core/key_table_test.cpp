// The flat key table behind the master index: keys found after many grows,
// a later record of a key replacing the earlier one, and batched lookups
// seeing what single ones see.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "records/key_table.h"

namespace qm::cleaning {
namespace {

TEST(KeyTableTest, GrowsFromEmptyKeepsEveryKeyAndReplacesInPlace) {
    KeyTable table;
    EXPECT_FALSE(table.Find("npc_a", KeyTable::Hash("npc_a")));
    std::deque<std::string> keys;
    constexpr int kKeys = 20000;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back("NPC_key" + std::to_string(i));
        EXPECT_TRUE(table.Put(keys.back(), KeyTable::Hash(keys.back()), {i * 100, 16 + i, 0}));
    }
    // A later master's record of the same key wins, given as another view.
    for (int i = 0; i < kKeys; i += 7) {
        const std::string& again = keys.emplace_back("NPC_key" + std::to_string(i));
        EXPECT_FALSE(table.Put(again, KeyTable::Hash(again), {i * 100 + 1, 16 + i, 1}));
    }
    EXPECT_EQ(table.Size(), size_t{kKeys});

    KeyBatch<int> batch;
    std::vector<int> batched;
    const auto use = [&](int i) {
        const std::string key = "NPC_key" + std::to_string(i);
        const std::optional<MasterRecord> found = table.Find(key, KeyTable::Hash(key));
        ASSERT_TRUE(found) << key;
        EXPECT_EQ(found->master, i % 7 == 0 ? 1u : 0u) << key;
        EXPECT_EQ(found->offset, i * 100 + (i % 7 == 0 ? 1 : 0)) << key;
        EXPECT_EQ(found->length, 16 + i) << key;
        batched.push_back(i);
    };
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = "NPC_key" + std::to_string(i);
        if (batch.Add(table, KeyTable::Hash(key), i))
            batch.Drain(use);
    }
    batch.Drain(use);
    ASSERT_EQ(batched.size(), size_t{kKeys});
    EXPECT_TRUE(std::is_sorted(batched.begin(), batched.end()));
    for (const std::string missing : {"NPC_key20000", "npc_key1", "", "NPC_key"})
        EXPECT_FALSE(table.Find(missing, KeyTable::Hash(missing))) << missing;
}

// Keys are copied in: an empty key, and one larger than all the entries
// before it, are found after the table has moved its entries and grown.
TEST(KeyTableTest, KeepsCopiesOfKeysOfAnyLength) {
    KeyTable table;
    std::string key(300000, 'x');
    EXPECT_TRUE(table.Put(key, KeyTable::Hash(key), {7, 16, 2}));
    EXPECT_TRUE(table.Put("", KeyTable::Hash(""), {8, 17, 3}));
    const std::string longKey = key;
    key.assign(key.size(), 'y');  // the table's copy stays as it was put
    for (int i = 0; i < 5000; ++i) {
        const std::string other = "k" + std::to_string(i);
        table.Put(other, KeyTable::Hash(other), {i, 16, 0});
    }
    const std::optional<MasterRecord> found = table.Find(longKey, KeyTable::Hash(longKey));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offset, 7);
    EXPECT_EQ(found->length, 16);
    EXPECT_EQ(found->master, 2u);
    const std::optional<MasterRecord> empty = table.Find("", KeyTable::Hash(""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length, 17);
    EXPECT_FALSE(table.Find(key, KeyTable::Hash(key)));
}

}  // namespace
}  // namespace qm::cleaning
