#include <gtest/gtest.h>

#include "ConstraintKit.h"
#include "Interfaces/I_Method.h"
#include "Properties/Properties.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test::constraints {
namespace {

// "a * 2": record 0 reads a's buffer value, a stored record its stored one.
class Twice : public I_Method {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Twice)
  public:
    explicit Twice(Field_Imp* a) : mA(a) {}
    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void put_Text(const char16_t*) override {}
    bool get_IsCompiled() override { return true; }
    i32 get_Level() override { return kImmutable; }
    u32 get_Kind() const override { return kKindSQL; }
    void put_Kind(u32) override {}
    void Invalidate() override {}
    void ResetValues() override {}
    bool Compile() override { return true; }
    void CalcValue(u32 r, I_Value* value) override {
        smart_ptr<I_Value> a = mA->get_Value()->Clone(false);
        if (r == 0) a->Assign(*mA->get_ValuePtr());
        else mA->ReadValue(r, a.get());
        if (a->get_IsNull()) value->put_IsNull(true);
        else value->put_Long(a->get_Long() * 2);
    }
    bool get_IsDirty() const override { return false; }
    bool UsesField(smart_ptr<I_Field> field) const override { return field.get() == mA; }
    void put_Field(smart_ptr<I_Field>) override {}
    void put_ReadMode(bool) override {}
    String get_Description(i32) override { return mText; }

  private:
    Field_Imp* mA;
    String mText{"a * 2"};
};

class CalculatedKey : public ConstraintTest {
  protected:
    void SetUp() override {
        ConstraintTest::SetUp();
        a = &Long("a");
        b = &Long("b");
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("a * 2"))));
        smart_ptr<I_Field> f = table->CreateField(String("m"), kTypeLong, kFldNullable,
                                                  smart_ptr<I_PropertyContainer>(properties.get()));
        m = FieldImp(f);
        dynamic_cast<FldStorage*>(f->get_FldStorage())->put_Method(smart_ptr<I_Method>(new Twice(a)));
    }
    REC_ID WriteA(i32 n) {
        return Write([&] {
            a->get_Value(kForAdd)->put_Long(n);
            b->get_Value(kForAdd)->put_Long(100 + n);
        });
    }
    Field_Imp* a = nullptr;
    Field_Imp* b = nullptr;
    Field_Imp* m = nullptr;
};

// The key is checked with the value the new values give, not with what the buffer held before.
TEST_F(CalculatedKey, OneFieldKeysRecomputeBeforeTheChecks) {
    const REC_ID three = WriteA(3);
    const REC_ID four = WriteA(4);
    smart_ptr<I_Constraint> u = Add(new Constraint_Unique(String("u"), 1, true, m));

    // A new record with a = 3 would give m = 6 again; the buffer's m is left stale on purpose.
    m->put_IsNull(true, kForAdd);
    a->get_Value(kForAdd)->put_Long(3);
    ErrorOf([&] { u->CheckBeforeInsert(); }, 0x23503);
    EXPECT_EQ(u->FindConflict(), three);
    a->get_Value(kForAdd)->put_Long(5);
    m->get_Value(kForAdd)->put_Long(6);
    EXPECT_NO_THROW(u->CheckBeforeInsert());
    EXPECT_EQ(u->FindConflict(), 0u);

    // Updating record four: only b changes, so m comes from four's stored a (8), its own key.
    Load(four);
    m->get_Value(kForUpdate)->put_Long(6);
    b->get_Value(kForUpdate)->put_Long(7);
    EXPECT_NO_THROW(u->CheckBeforeUpdate(four));
    // Its a changed to 3: m = 6 is record three's key.
    Load(four);
    a->get_Value(kForUpdate)->put_Long(3);
    ErrorOf([&] { u->CheckBeforeUpdate(four); }, 0x23503);
}

TEST_F(CalculatedKey, CompoundKeysRecomputeTheirCalculatedPart) {
    const REC_ID three = WriteA(3);
    const REC_ID four = WriteA(4);
    Index_Imp* index = table->CreateIndex(String("bm"), {b, m}, true);
    ASSERT_NE(index, nullptr);
    smart_ptr<I_Constraint> c = table->get_Constraint(String("bm"));
    ASSERT_TRUE(c);

    // (103, 6) is record three's key; the stale m in the buffer must not hide it.
    m->put_IsNull(true, kForAdd);
    a->get_Value(kForAdd)->put_Long(3);
    b->get_Value(kForAdd)->put_Long(103);
    ErrorOf([&] { c->CheckBeforeInsert(); }, 0x23503);
    EXPECT_EQ(c->FindConflict(), three);

    Load(four);
    b->get_Value(kForUpdate)->put_Long(103);
    m->get_Value(kForUpdate)->put_Long(0);
    EXPECT_NO_THROW(c->CheckBeforeUpdate(four));
    a->get_Value(kForUpdate)->put_Long(3);
    ErrorOf([&] { c->CheckBeforeUpdate(four); }, 0x23503);
}

}  // namespace
}  // namespace brik::test::constraints
