#include <gtest/gtest.h>

#include "Exceptions/Exceptions.h"
#include "Structure/Properties/StoredProperty.h"

namespace brik {
namespace {

class FakeSchema : public I_Schema {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeSchema)
  public:
    explicit FakeSchema(bool readOnly) : mReadOnly(readOnly) {}
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    u32 GetIntProperty(I_SchemaStorable*, i32, bool* found) override {
        if (found) *found = false;
        return 0;
    }
    String GetStringProperty(I_SchemaStorable*, i32, bool* found) override {
        if (found) *found = false;
        return String();
    }
    void PutIntProperty(I_SchemaStorable*, i32, u32) override {}
    void PutStringProperty(I_SchemaStorable*, i32, const String&) override {}
    void RemoveProperty(I_SchemaStorable*, i32) override {}
    bool mReadOnly;
};

TEST(StoredProperty, ValueAsNumberAndBoolean) {
    smart_ptr<StoredProperty> p(new StoredProperty(String("note")));
    EXPECT_TRUE(p->get_Name() == "note");
    EXPECT_EQ(p->get_Type(), kPropertyString);
    EXPECT_FALSE(p->Clone());
    p->put_Long(-5);
    EXPECT_TRUE(p->get_String() == "-5");
    EXPECT_TRUE(p->get_Boolean());
    EXPECT_EQ(p->get_Long(), -5);
    p->put_String(String("no number"));
    EXPECT_EQ(p->get_Long(), 0);
    EXPECT_FALSE(p->get_Boolean());
    p->put_Boolean(true);
    EXPECT_TRUE(p->get_String() == "1");
    p->put_String(String("99999999999"));
    EXPECT_EQ(p->get_Long(), 0x7FFFFFFF);
}

TEST(StoredProperty, LongValueNeedsTextAttribute) {
    smart_ptr<StoredProperty> p(new StoredProperty(String("long")));
    p->put_String(String(600, u'x', 600));
    EXPECT_EQ(p->get_String().length(), 600);
    EXPECT_TRUE(p->get_NeedsTextAttribute());
    p->put_String(String(503, u'x', 503));
    EXPECT_FALSE(p->get_NeedsTextAttribute());
}

TEST(StoredProperty, ReadOnlyDatabaseRefusesChanges) {
    smart_ptr<StoredProperty> p(new StoredProperty(String("ro")));
    p->put_String(String("kept"));
    SchemaStorageState state;
    state.schema = smart_ptr<I_Schema>(new FakeSchema(true));
    state.IsPersistent = true;
    p->put_StorageState(state);
    try {
        p->put_String(String("new"));
        FAIL();
    } catch (const xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
    }
    EXPECT_THROW(p->put_Long(1), xDBError);
    EXPECT_THROW(p->put_Boolean(true), xDBError);
    EXPECT_TRUE(p->get_String() == "kept");
    state.schema = smart_ptr<I_Schema>(new FakeSchema(false));
    p->put_StorageState(state);
    p->put_String(String("new"));
    EXPECT_TRUE(p->get_String() == "new");
}

}  // namespace
}  // namespace brik
