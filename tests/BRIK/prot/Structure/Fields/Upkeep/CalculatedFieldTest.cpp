// Calculated fields: the method made from the creation properties, its text, the determinism
// warning of an index, and the clone of a record-id field.
#include <gtest/gtest.h>

#include "Methods/Method.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Fields/FieldNodeSeams.h"
#include "Services/Seams/FieldReference.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "UpkeepKit.h"

namespace brik::test::upkeep {
namespace {

smart_ptr<PropertyContainer> MethodProperties(const char* text, smart_ptr<I_ENode> tree) {
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    if (text) props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String(text))));
    if (tree) props->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"METHOD_TREE", smart_ptr<I_Unknown>(tree.get()))));
    return props;
}

smart_ptr<I_ENode> gMadeReference;
smart_ptr<I_ENode> MakeReference(const FieldReferenceRequest& request) {
    EXPECT_EQ(Utf8(request.name), "RecID");
    EXPECT_EQ(Utf8(request.qualifier), "t");
    gMadeReference = smart_ptr<I_ENode>(new ENode_Null());
    return gMadeReference;
}

using CalculatedField = UpkeepTest;

TEST_F(CalculatedField, MethodTextOfAStoredFieldIsIgnored) {
    ZLong& f = AddLong("n", 0);
    EXPECT_NO_THROW(f.put_MethodText(String("n + 1")));
    EXPECT_FALSE(f.get_IsMethod());
    EXPECT_EQ(f.get_Method(), nullptr);
    EXPECT_TRUE(f.get_MethodText().isEmpty());
}

TEST_F(CalculatedField, TreeWinsOverText) {
    smart_ptr<I_ENode> tree(new ENode_Null());
    ZLong& both = Add(new ZLong(String("both")), 8, 0, MethodProperties("a + 1", tree));
    auto* method = dynamic_cast<Method_SQL*>(both.get_Method());
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->get_Expression(), tree.get());
    EXPECT_TRUE(both.get_MethodText().isEmpty());
    EXPECT_EQ(method->get_Field(), static_cast<I_Field*>(&both));

    ZLong& text = Add(new ZLong(String("text")), 8, 0, MethodProperties("a + 1", nullptr));
    ASSERT_NE(text.get_Method(), nullptr);
    EXPECT_EQ(Utf8(text.get_MethodText()), "a + 1");
    EXPECT_TRUE(text.get_IsMethod());
    // Its properties carry the method on, to a conversion or a copy.
    smart_ptr<I_Property> carried = text.get_Properties()->get_Property(u"METHOD_TEXT");
    ASSERT_TRUE(carried);
    EXPECT_EQ(Utf8(carried->get_String()), "a + 1");
}

// Text fields make their formula from the creation properties as every other class does.
TEST_F(CalculatedField, TextFieldsTakeTheirFormulaToo) {
    smart_ptr<I_ENode> tree(new ENode_Null());
    ZString& s = Add(new ZString(String("s")), 19, 0, MethodProperties(nullptr, tree));
    ZVarChar& v = Add(new ZVarChar(String("v")), 20, 0, MethodProperties(nullptr, tree));
    for (Field_Imp* f : {static_cast<Field_Imp*>(&s), static_cast<Field_Imp*>(&v)}) {
        EXPECT_TRUE(f->get_IsMethod()) << Utf8(f->get_Name());
        auto* method = dynamic_cast<Method_SQL*>(f->get_Method());
        ASSERT_NE(method, nullptr) << Utf8(f->get_Name());
        EXPECT_EQ(method->get_Expression(), tree.get());
    }
}

TEST_F(CalculatedField, IndexOnAVolatileFormulaWarnsAndIndexes) {
    // Without the expression compiler a formula stays uncompiled: the least deterministic.
    ZLong& f = Add(new ZLong(String("f")), 8, 0, MethodProperties("a + 1", nullptr));
    {
        WarningsCapture warnings;
        f.put_Indexed(true);
        // The failed compilation warns too; the indexing warning comes once.
        std::vector<std::string> indexing;
        for (const auto& line : warnings.Lines())
            if (line.rfind("Set indexed warning", 0) == 0) indexing.push_back(line);
        ASSERT_EQ(indexing.size(), 1u);
        EXPECT_EQ(indexing[0], "Set indexed warning : Calculated field t.f should not be indexed because its deterministic "
                               "level 'Volatile' less than 'Immutable'\n");
    }
    EXPECT_TRUE(f.get_Indexed());
    {
        WarningsCapture warnings;
        f.put_Unique(true);
        std::vector<std::string> unique;
        for (const auto& line : warnings.Lines())
            if (line.rfind("Set unique indexed warning", 0) == 0) unique.push_back(line);
        ASSERT_GE(unique.size(), 1u);
        EXPECT_EQ(unique[0], "Set unique indexed warning : Calculated field t.f should not be unique indexed because "
                             "its deterministic level 'Volatile' less than 'Immutable'\n");
    }
    EXPECT_TRUE(f.get_Unique());

    // The diagnose at the highest level writes the same sentence.
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    EXPECT_TRUE(f.Diagnose(stream.get(), 4));
    EXPECT_NE(Utf8(text).find("\t WARNING: Calculated field t.f should not be indexed"), std::string::npos);
}

TEST_F(CalculatedField, ComputedCloneOfRecIDReadsTheSourceTable) {
    SetFieldReferenceMaker(&MakeReference);
    auto* source = dynamic_cast<Field_Imp*>(table->get_Field(String("RecID")).get());
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->get_IsMethod());
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "u", 4);
    smart_ptr<ZLong> clone(new ZLong(String("RecID")));
    clone->InitCloned(source, other.get());
    InstallFieldNodeSeams();

    EXPECT_TRUE(clone->get_IsClone());
    EXPECT_EQ(clone->get_Type(), 9u);  // record ids as ULong values
    EXPECT_TRUE(clone->get_FldStorage()->get_Flags() & 0x0080);
    auto* method = dynamic_cast<Method_SQL*>(clone->get_Method());
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(Utf8(method->get_Text()), "RecID");
    EXPECT_EQ(method->get_Expression(), gMadeReference.get());
    EXPECT_EQ(method->get_Table(), table->QueryInterface(iid::I_TableEx));
    gMadeReference = nullptr;
    other->get_RecordPtr()->RemoveField(clone.get());
}

TEST_F(CalculatedField, CloneOfRecIDWithoutFieldNodesIsNotAvailable) {
    auto* source = dynamic_cast<Field_Imp*>(table->get_Field(String("RecID")).get());
    smart_ptr<ZLong> clone(new ZLong(String("RecID")));
    SetFieldReferenceMaker(nullptr);
    try {
        clone->InitCloned(source, table.get());
        ADD_FAILURE() << "made a formula without field nodes";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
    InstallFieldNodeSeams();
    table->get_RecordPtr()->RemoveField(clone.get());
}

}  // namespace
}  // namespace brik::test::upkeep
