#include <gtest/gtest.h>

#include <vector>

#include "Files/File.h"
#include "Indexes/Iterators/IndexIterator_RecID.h"
#include "Indexes/Iterators/IndexIterator_Ulong.h"
#include "LogicalFile/LogicalFile.h"
#include "Sets/ArraySet.h"
#include "Values/Value_Numeric.h"

namespace brik {
namespace {

smart_ptr<I_LogicalFile> FileOf(const std::vector<u32>& values) {
    smart_ptr<I_LogicalFile> file(MakeLogicalFileOnRAM(smart_ptr<I_File>(new File_RAM())));
    file->Create();
    for (size_t i = 0; i < values.size(); ++i) file->Write_ulong(4 * i, values[i]);
    return file;
}

smart_ptr<I_Set> SetOf(const std::vector<REC_ID>& ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
    for (REC_ID r : ids) set->Append(r);
    return smart_ptr<I_Set>(set.get());
}

TEST(IndexIteratorUlong, RecordsWithANonZeroValueArePairs) {
    smart_ptr<IndexIterator_Ulong> it(new IndexIterator_Ulong(FileOf({0, 7, 0, 3})));
    bool starts = false;
    EXPECT_EQ(it->First(), 2u);
    EXPECT_EQ(it->Next(&starts), 4u);
    EXPECT_TRUE(starts);
    EXPECT_EQ(it->Last(), 4u);
    EXPECT_EQ(it->Prev(&starts), 2u);
    smart_ptr<I_Value> v = it->get_ValueTemplate();
    it->GetValue(v.get());
    EXPECT_EQ(v->get_ULong(), 7u);
    EXPECT_EQ(it->Prev(&starts), 0u);
    EXPECT_EQ(it->get_RecID(), 0u);
    EXPECT_TRUE(it->get_IsUnique());
}

TEST(IndexIteratorUlong, LastIsTheLastRecordWhateverItsValueAndNextEndsTheFile) {
    smart_ptr<IndexIterator_Ulong> it(new IndexIterator_Ulong(FileOf({7, 0})));
    EXPECT_EQ(it->Last(), 2u);
    EXPECT_EQ(it->Next(nullptr), 0u);
    EXPECT_EQ(it->get_RecID(), 0u);
    smart_ptr<IndexIterator_Ulong> empty(new IndexIterator_Ulong(FileOf({})));
    EXPECT_EQ(empty->First(), 0u);
    EXPECT_EQ(empty->Last(), 0u);
}

TEST(IndexIteratorUlong, SeekPastEveryValueAnswersZeroWithPastEnd) {
    smart_ptr<IndexIterator_Ulong> it(new IndexIterator_Ulong(FileOf({1, 5, 9})));
    it->First();
    bool pastEnd = false;
    EXPECT_EQ(it->Seek(Value_ulong(5).Clone().get(), &pastEnd), 2u);
    EXPECT_FALSE(pastEnd);
    EXPECT_EQ(it->Seek(Value_ulong(100).Clone().get(), &pastEnd), 0u);
    EXPECT_TRUE(pastEnd);
}

TEST(IndexIteratorUlong, CloneStandsOnTheSameRecord) {
    smart_ptr<I_LogicalFile> file = FileOf({0, 7, 0, 3});
    smart_ptr<IndexIterator_Ulong> it(new IndexIterator_Ulong(file));
    it->First();
    smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(copy->get_RecID(), 2u);
    EXPECT_EQ(copy->Next(nullptr), 4u);
    EXPECT_EQ(it->get_RecID(), 2u);
}

TEST(IndexIteratorRecID, EveryRecordIsItsOwnValue) {
    smart_ptr<IndexIterator_RecID> it(new IndexIterator_RecID(SetOf({1, 2, 5})));
    bool starts = false;
    EXPECT_EQ(it->First(), 1u);
    EXPECT_EQ(it->Next(&starts), 2u);
    EXPECT_TRUE(starts);
    starts = false;
    EXPECT_EQ(it->Next(&starts), 5u);
    EXPECT_TRUE(starts);
    smart_ptr<I_Value> v = it->get_ValueTemplate();
    it->GetValue(v.get());
    EXPECT_EQ(v->get_ULong(), 5u);
    EXPECT_EQ(it->Next(&starts), 0u);
    EXPECT_EQ(it->get_ValueCount(), 1u);
    EXPECT_TRUE(it->get_IsUnique());
    EXPECT_EQ(it->Last(), 5u);
    EXPECT_EQ(it->Prev(nullptr), 2u);
}

TEST(IndexIteratorRecID, AssignTakesOnlyAnIteratorOverTheSameSet) {
    smart_ptr<I_Set> set = SetOf({1, 2, 5});
    smart_ptr<IndexIterator_RecID> a(new IndexIterator_RecID(set));
    smart_ptr<IndexIterator_RecID> b(new IndexIterator_RecID(set));
    smart_ptr<IndexIterator_RecID> other(new IndexIterator_RecID(SetOf({1, 2, 5})));
    a->First();
    b->Last();
    other->Last();
    EXPECT_FALSE(a->Assign(other.get()));
    EXPECT_EQ(a->get_RecID(), 1u);
    EXPECT_TRUE(a->Assign(b.get()));
    EXPECT_EQ(a->get_RecID(), 5u);
    smart_ptr<I_IndexIterator> copy = a->Clone();
    EXPECT_EQ(copy->get_RecID(), 5u);
    EXPECT_EQ(copy->Prev(nullptr), 2u);
}

}  // namespace
}  // namespace brik
