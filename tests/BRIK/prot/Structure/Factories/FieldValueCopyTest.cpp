// Copying a field's values into another field: numbers into text, values into object pointers,
// and the three BLOB forms, each record by record id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrashSeeds.h"
#include "LinkTestDatabase.h"
#include "Structure/Factories/FieldValueCopy.h"
#include "Structure/Fields/ZField_Blob.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

class FieldValueCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        schema = smart_ptr<MemorySchema>(new MemorySchema());
        db = smart_ptr<LinkTestDatabase>(new LinkTestDatabase(smart_ptr<I_Schema>(schema.get())));
        table = MakeMemoryTable(db.get(), "t", 3);
        db->AddTable(table);
    }
    void TearDown() override {
        table = nullptr;
        other = nullptr;
        db->Forget();
    }
    Field_Imp* Make(const char* name, u32 type, Table* in = nullptr) {
        smart_ptr<I_Field> f = (in ? in : table.get())->CreateField(String(name), type, kFldNullable, nullptr);
        return dynamic_cast<Field_Imp*>(f.get());
    }
    // One record per entry; fill puts the entry's value in the buffer.
    template <class Fill>
    void AddRecords(u32 n, Fill&& fill) {
        for (u32 i = 0; i < n; ++i) {
            table->SetBlank(kForAdd);
            fill(i);
            table->AddRecord();
        }
    }
    // Each record's value as text, "NULL" for NULL.
    static std::vector<std::string> Texts(Field_Imp* f, u32 count) {
        std::vector<std::string> out;
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        for (REC_ID r = 1; r <= count; ++r) {
            f->ReadValue(r, v.get());
            out.push_back(v->get_IsNull() ? "NULL" : Utf8(v->get_String()));
        }
        return out;
    }
    static std::string BlobBytes(Field_Imp* f, REC_ID r) {
        auto* blob = dynamic_cast<ZBlob*>(f);
        f->LoadValue(r);
        if (f->get_IsNull()) return "NULL";
        std::string bytes(blob->get_DataSize(), '\0');
        if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<u32>(bytes.size()));
        return bytes;
    }

    CrashKernel kernel;
    smart_ptr<MemorySchema> schema;
    smart_ptr<LinkTestDatabase> db;
    smart_ptr<Table> table;
    smart_ptr<Table> other;
};

TEST_F(FieldValueCopyTest, NumbersBecomeTheirTextAndNullStaysNull) {
    Field_Imp* n = Make("n", kTypeLong);
    Field_Imp* s = Make("s", kTypeVarChar);
    const std::vector<const char*> values = {"7", nullptr, "-42", "0"};
    AddRecords(4, [&](u32 i) {
        if (values[i]) n->get_Value(kForAdd)->put_Long(std::stoi(values[i]));
        else n->put_IsNull(true, kForAdd);
    });
    CopyFieldValues(s, n);
    EXPECT_EQ(Texts(s, 4), (std::vector<std::string>{"7", "NULL", "-42", "0"}));
    // And back: a field converted to text and back keeps every value.
    Field_Imp* back = Make("back", kTypeLong);
    CopyFieldValues(back, s);
    EXPECT_EQ(Texts(back, 4), Texts(n, 4));
}

TEST_F(FieldValueCopyTest, PointersToMissingRecordsBecomeNull) {
    other = MakeMemoryTable(db.get(), "target", 4);
    db->AddTable(other);
    for (int i = 0; i < 3; ++i) {
        other->SetBlank(kForAdd);
        other->AddRecord();
    }
    Field_Imp* n = Make("n", kTypeLong);
    smart_ptr<I_Field> p = CreateObjectPtr(smart_ptr<I_Table>(table.get()), String("p"), smart_ptr<I_Table>(other.get()),
                                           kOnDelete_SetNull, kFldNullable, String("ptr_link"));
    auto* pointer = dynamic_cast<Field_Imp*>(p.get());
    ASSERT_NE(pointer, nullptr);
    const std::vector<i32> values = {2, 99, 0, 3};
    AddRecords(4, [&](u32 i) { n->get_Value(kForAdd)->put_Long(values[i]); });
    CopyFieldValues(pointer, n);
    EXPECT_EQ(Texts(pointer, 4), (std::vector<std::string>{"2", "NULL", "0", "3"}));
}

TEST_F(FieldValueCopyTest, BlobFormsCopyWholeContentsAndBlankDeletedRecords) {
    Field_Imp* text = Make("text", kTypeText);
    Field_Imp* pic = Make("pic", kTypePicture);
    Field_Imp* blob = Make("blob", kTypeBLOB);
    const std::vector<std::string> contents = {std::string(256, 'a'), std::string(300, 'b'), "", "xyz"};
    AddRecords(4, [&](u32 i) {
        if (contents[i].empty()) {
            dynamic_cast<ZBlob*>(pic)->put_IsNull(true, kForAdd);
            text->put_IsNull(true, kForAdd);
        } else {
            dynamic_cast<ZBlob*>(pic)->WriteData(contents[i].data(), static_cast<u32>(contents[i].size()));
            text->get_Value(kForAdd)->put_String(String(contents[i].c_str()));
        }
    });
    table->DeleteRecord(4);

    // Picture into BLOB: whole contents, NULL stays NULL, the deleted record is blank.
    CopyFieldValues(blob, pic);
    EXPECT_EQ(BlobBytes(blob, 1), contents[0]);
    EXPECT_EQ(BlobBytes(blob, 2), contents[1]);
    EXPECT_EQ(BlobBytes(blob, 3), "NULL");
    EXPECT_EQ(BlobBytes(blob, 4), "NULL");

    // Picture into VarChar reads the bytes as text.
    Field_Imp* chars = Make("chars", kTypeVarChar);
    CopyFieldValues(chars, pic);
    EXPECT_EQ(Texts(chars, 3), (std::vector<std::string>{contents[0], contents[1], "NULL"}));

    // Text into BLOB stores each text's binary form.
    Field_Imp* fromText = Make("fromText", kTypeBLOB);
    CopyFieldValues(fromText, text);
    smart_ptr<I_Value> v = text->get_Value()->Clone(false);
    for (REC_ID r : {1u, 2u}) {
        text->ReadValue(r, v.get());
        std::string expected(v->get_BinaryRepresentationByteLength(), '\0');
        v->ToBinaryRepresentation(expected.data());
        EXPECT_EQ(BlobBytes(fromText, r), expected) << r;
    }
    EXPECT_EQ(BlobBytes(fromText, 3), "NULL");
}

}  // namespace
}  // namespace brik::test
