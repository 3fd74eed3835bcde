// The index class a key over several fields gets, and the shape of its key.
#include <gtest/gtest.h>

#include <vector>

#include "Files/File.h"
#include "IndexCreation/IndexCreation.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/Unique/Index_Unique.h"
#include "StoredTableKit.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {
namespace {

enum class Kind { Unique, NotUnique, Compound };

struct IndexCase {
    std::vector<u32> types;  // kTypeLong or kTypeString per field
    bool unique;
    Kind kind;
};

smart_ptr<I_Value> ValueOf(u32 type) {
    if (type == kTypeString) return smart_ptr<I_Value>(new Value_string(20, nullptr));
    return smart_ptr<I_Value>(new Value_long(0));
}

TEST(IndexCreation, KeyKindPicksTheIndexClass) {
    const IndexCase cases[] = {
        {{kTypeLong, kTypeLong}, true, Kind::Unique},
        {{kTypeLong, kTypeLong}, false, Kind::NotUnique},
        {{kTypeLong, kTypeString}, true, Kind::Compound},
        {{kTypeString, kTypeLong}, false, Kind::Compound},
    };
    for (const IndexCase& c : cases) {
        smart_ptr<ArrayOfFields> fields(new ArrayOfFields());
        for (size_t i = 0; i < c.types.size(); ++i)
            fields->AddItem(new FakeField(nullptr, static_cast<u16>(i + 1), "f", ValueOf(c.types[i])));
        smart_ptr<I_Index> index(MakeCompoundIndex(c.unique, fields, smart_ptr<I_File>(new File_RAM()), 1, String("k")));
        ASSERT_TRUE(index);
        auto* compound = dynamic_cast<Index_Compound*>(index.get());
        switch (c.kind) {
            case Kind::Unique:
                EXPECT_NE(dynamic_cast<Index_Unique*>(index.get()), nullptr);
                break;
            case Kind::NotUnique:
                EXPECT_NE(dynamic_cast<Index_NotUnique*>(index.get()), nullptr);
                EXPECT_EQ(compound, nullptr);
                break;
            case Kind::Compound:
                ASSERT_NE(compound, nullptr);
                break;
        }
        EXPECT_EQ(index->get_IsUnique(), c.unique);
    }
}

TEST(IndexCreation, KeyHasOneEmptySubValuePerFieldInOrder) {
    const std::vector<u32> types = {kTypeString, kTypeLong, kTypeString};
    smart_ptr<ArrayOfFields> fields(new ArrayOfFields());
    std::vector<FakeField*> made;
    for (size_t i = 0; i < types.size(); ++i) {
        made.push_back(new FakeField(nullptr, static_cast<u16>(i + 1), "f", ValueOf(types[i])));
        fields->AddItem(made.back());
    }
    static_cast<Value_long*>(made[1]->mValue.get())->put_Long(77);
    smart_ptr<Value_Compound> key = MakeCompoundKeyValue(fields);
    ASSERT_EQ(key->get_SubValueCount(), 3u);
    for (u16 i = 1; i <= 3; ++i) {
        ASSERT_NE(key->get_SubValue(i), nullptr) << i;
        EXPECT_EQ(key->get_SubValue(i)->get_Type(), types[i - 1u]) << i;
        EXPECT_NE(key->get_SubValue(i), made[i - 1u]->mValue.get());  // a copy, not the field's value
    }
    EXPECT_NE(key->get_SubValue(2)->get_Long(), 77);  // without the field's data
    EXPECT_TRUE(key->get_IsVariableLength());
}

}  // namespace
}  // namespace brik::test
