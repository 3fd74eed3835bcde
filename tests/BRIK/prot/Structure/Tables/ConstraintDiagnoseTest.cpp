#include <gtest/gtest.h>

#include "ConstraintKit.h"
#include "Interfaces/I_Method.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Properties/Properties.h"
#include "Streams/Streams.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test::constraints {
namespace {

// A formula of a chosen determinism whose text form is its node text.
class LevelMethod : public I_Method {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(LevelMethod)
  public:
    LevelMethod(i32 level, const char* node) : mLevel(level), mNode(node) {}
    const String& get_Text() const override { return mNode; }
    void put_Text(const String&) override {}
    void put_Text(const char16_t*) override {}
    bool get_IsCompiled() override { return true; }
    i32 get_Level() override { return mLevel; }
    u32 get_Kind() const override { return kKindSQL; }
    void put_Kind(u32) override {}
    void Invalidate() override {}
    void ResetValues() override {}
    bool Compile() override { return true; }
    void CalcValue(u32 recordId, I_Value* value) override { value->put_Long(static_cast<i32>(recordId)); }
    bool get_IsDirty() const override { return false; }
    bool UsesField(smart_ptr<I_Field>) const override { return false; }
    void put_Field(smart_ptr<I_Field>) override {}
    void put_ReadMode(bool) override {}
    String get_Description(i32 level) override { return level == 3 ? mNode : String(); }

  private:
    i32 mLevel;
    String mNode;
};

class ConstraintDiagnose : public ConstraintTest {
  protected:
    // A calculated Long field "name" whose formula has the given determinism.
    Field_Imp& Calculated(const char* name, i32 level, const char* node) {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("x"))));
        smart_ptr<I_Field> f = table->CreateField(String(name), kTypeLong, kFldNullable,
                                                  smart_ptr<I_PropertyContainer>(properties.get()));
        auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage());
        EXPECT_TRUE(storage);
        if (storage) storage->put_Method(smart_ptr<I_Method>(new LevelMethod(level, node)));
        return *FieldImp(f);
    }
    std::string Diagnosed(I_Constraint* c, i32 level, Node_Explain* explain = nullptr) {
        String text;
        smart_ptr<I_OStream> stream(static_cast<I_OStream*>(new String_Stream(&text)));
        EXPECT_TRUE(c->Diagnose(stream.get(), level, explain));
        return Utf8(text);
    }
};

TEST_F(ConstraintDiagnose, WarnsOfEachFieldBelowImmutable) {
    Field_Imp& a = Long("a");
    Field_Imp& v = Calculated("v", I_Method::kVolatile, "rand()");
    Field_Imp& s = Calculated("s", I_Method::kStable, "");
    Field_Imp& i = Calculated("i", I_Method::kImmutable, "a + 1");
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    smart_ptr<I_Constraint> ck(new Constraint_Check_N(String("ck"), 1, true, {&a, &v, &s, &i},
                                                      smart_ptr<I_ENode>(node.get()), String("a >= 0")));
    const std::string report = Diagnosed(ck.get(), 4);
    EXPECT_NE(report.find("Constraint: ck"), std::string::npos) << report;
    EXPECT_NE(report.find("\t WARNING: Calculated field t.v should not be part of constraint ck because its "
                          "deterministic level 'Volatile' less than 'Immutable'\n\t See node: rand()\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\t WARNING: Calculated field t.s should not be part of constraint ck because its "
                          "deterministic level 'Stable' less than 'Immutable'\n"),
              std::string::npos)
        << report;
    // The stable formula has no text form: no node line for it.
    EXPECT_EQ(report.find("t.s should not be part of constraint ck because its deterministic level 'Stable' less "
                          "than 'Immutable'\n\t See node"),
              std::string::npos);
    EXPECT_EQ(report.find("t.i "), std::string::npos) << report;
    EXPECT_EQ(report.find("t.a "), std::string::npos) << report;
}

TEST_F(ConstraintDiagnose, WritesOnlyAtLevelFourWithAStream) {
    Calculated("v", I_Method::kVolatile, "rand()");
    Field_Imp& v = *FieldImp(table->get_Field(String("v")));
    smart_ptr<I_Constraint> u(new Constraint_Unique(String("u"), 1, true, &v));
    for (i32 level : {0, 1, 2, 3}) EXPECT_EQ(Diagnosed(u.get(), level), "") << level;
    EXPECT_TRUE(u->Diagnose(nullptr, 4, nullptr));
    EXPECT_NE(Diagnosed(u.get(), 4).find("t.v should not be part of constraint u"), std::string::npos);

    smart_ptr<Node_Explain> root(new Node_Explain());
    Diagnosed(u.get(), 4, root.get());
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(Utf8(root->mSteps[0]->mFor), "Conatraint");
    EXPECT_EQ(Utf8(root->mSteps[0]->mObject), "u");
    EXPECT_EQ(Utf8(root->mSteps[0]->mAction), "Diagnose");
    EXPECT_GE(root->mSteps[0]->mEndTime, root->mSteps[0]->mStartTime);
    EXPECT_GT(root->mSteps[0]->mEndTime, 0);
}

TEST_F(ConstraintDiagnose, SeveralFieldsWarnOnlyWithWarningsOn) {
    Field_Imp& a = Long("a");
    Field_Imp& v = Calculated("v", I_Method::kVolatile, "rand()");
    smart_ptr<AtLeast> node(new AtLeast(&a, 0));
    {
        WarningsCapture warnings;
        smart_ptr<I_Constraint> ck(new Constraint_Check_N(String("ck"), 1, true, {&a, &v},
                                                          smart_ptr<I_ENode>(node.get()), String("a >= 0")));
        EXPECT_EQ(warnings.Lines(),
                  (std::vector<std::string>{"Constraint warning : Calculated field t.v should not be part of constraint "
                                            "ck because its deterministic level 'Volatile' less than 'Immutable'\n. "
                                            "See node: rand()\n"}));
    }
    WarningsCapture quiet;
    gWarningsMode.set(0);
    smart_ptr<I_Constraint> ck(new Constraint_Check_N(String("ck"), 1, true, {&a, &v},
                                                      smart_ptr<I_ENode>(node.get()), String("a >= 0")));
    EXPECT_TRUE(quiet.Lines().empty());
}

}  // namespace
}  // namespace brik::test::constraints
