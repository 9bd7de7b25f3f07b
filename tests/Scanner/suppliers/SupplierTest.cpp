/*
 * Checks the folder name made from a supplier's business name, the key made from its sequence and
 * id, and how a map on that key orders, de-duplicates and searches records. Records are built by
 * Make and stored through StoreSupplier, and IdsInOrder reads the map back in its own order.
 */
#include "suppliers/Supplier.h"

#include <gtest/gtest.h>

namespace {
Supplier Make(int32_t id, const std::string& seq, const std::string& name = "N")
{
    Supplier s;
    s.NAID = id;
    s.NASeq = seq;
    s.NABusName = name;
    return s;
}

std::vector<int32_t> IdsInOrder(const SupplierMap& map)
{
    std::vector<int32_t> ids;
    for (const auto& [key, s] : map)
        ids.push_back(s.NAID);
    return ids;
}
}

TEST(Supplier, FolderNameKeepsAsciiLettersDigitsAndSpaces)
{
    const std::pair<const char*, const char*> cases[] = {
        {"O'Brien & Sons Ltd.", "OBrien  Sons Ltd"},
        {"Cr\xe8me Agri", "Crme Agri"},
        {"'&.,", ""},
        {"Unit 7\t(North)", "Unit 7North"},
        {"", ""},
        {"  spaced  ", "  spaced  "},
    };
    for (const auto& [name, folder] : cases)
        EXPECT_EQ(Make(1, "A", name).GetFolderName(), folder) << name;
}

TEST(Supplier, KeysPadTheIdToTenCharacters)
{
    // The sign counts towards the ten characters and the zeros go after it.
    EXPECT_EQ(MakeSupplierKey("AAA", -1), "AAA-000000001");
    EXPECT_EQ(MakeSupplierKey("A1", 1), "A10000000001");
    EXPECT_EQ(MakeSupplierKey("A", 2000000000), "A2000000000");
    // Ten is a minimum width: the eleven characters of the lowest int32_t stay uncut.
    EXPECT_EQ(MakeSupplierKey("", -2147483647 - 1), "-2147483648");
}

TEST(Supplier, TheMapOrdersByTheJoinedKeyAndKeepsTheFirstRecord)
{
    SupplierMap map;
    StoreSupplier(map, Make(2000000000, "A"));
    StoreSupplier(map, Make(1, "A1"));
    StoreSupplier(map, Make(5, "B"));
    StoreSupplier(map, Make(-2, "B"));
    StoreSupplier(map, Make(-1, "B"));
    StoreSupplier(map, Make(5, "B", "second"));
    StoreSupplier(map, Make(9, "\xe9"));
    // Keys compare as text: "A10000000001" comes before "A2000000000" although its sequence is
    // longer, and "B-000000001" before "B-000000002", so -1 precedes -2.
    EXPECT_EQ(IdsInOrder(map), (std::vector<int32_t> {1, 2000000000, -1, -2, 5, 9}));
    EXPECT_EQ(map.at(MakeSupplierKey("B", 5)).NABusName, "N");
}

TEST(Supplier, LookupTakesTheFirstRecordWithTheIdInKeyOrder)
{
    SupplierMap map;
    StoreSupplier(map, Make(42, "B8", "second"));
    StoreSupplier(map, Make(42, "B7", "first"));
    ASSERT_NE(FindSupplierById(map, 42), nullptr);
    // "B7" was stored last but has the smaller key.
    EXPECT_EQ(FindSupplierById(map, 42)->NABusName, "first");
    EXPECT_EQ(FindSupplierById(map, 43), nullptr);
}
