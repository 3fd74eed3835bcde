// The factories' tests: a table in memory of the test database, and the code and texts of the
// error an action raises.
#pragma once

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>

#include "FileBytes.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Properties/Properties.h"
#include "TableTestKit.h"

namespace brik::test {

class FactoryTable : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
    }
    void TearDown() override { table = nullptr; }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

// Parameter index (1-based) of the xException the action raises; "<none>" when it raises none.
template <class Action>
std::string ErrorParam(Action&& action, u32 index) {
    try {
        action();
    } catch (xException& e) {
        return Utf8(e.get_Param(index));
    }
    return "<none>";
}

// The class name of a field object, without the namespace.
inline std::string ClassOf(const I_FieldEx& field) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(field).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(field).name();
    std::free(name);
    const std::string prefix = "brik::";
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

// Every code to the class it makes; an empty class: no field of that type.
struct TypeRow {
    u32 type;
    const char* cls;
};
const TypeRow kTypeRows[] = {
    {0, ""},          {1, ""},          {2, "ZBoolean"},  {3, "ZByte"},     {4, "ZField_Numeric_imp"},
    {5, "ZField_Numeric_imp"},          {6, "ZMedium"},   {7, "ZUMedium"},  {8, "ZLong"},
    {9, "ZULong"},    {10, "ZLLong"},   {11, "ZULLong"},  {12, "ZFloat"},   {13, "ZDouble"},
    {14, ""},         {15, "ZDouble"},  {16, "ZDate"},    {17, "ZTime"},    {18, "ZDateTime"},
    {19, "ZString"},  {20, "ZVarChar"}, {21, "ZFixedBinary"},               {22, "ZVarBinary"},
    {23, "ZBlob"},    {24, "ZText"},    {25, "ZPicture"}, {26, ""},         {27, ""},
    {28, "ZRecID"},   {29, "ZOID"},     {30, "ZObjectPtr"},                 {31, ""},
    {32, ""},         {33, "ZEnum8"},   {34, "ZEnum16"},  {35, ""},         {36, ""},
    {37, "ZMoney"},   {38, "ZVariant"}, {39, "ZArray"},   {40, "ZJSON"},    {41, "ZJSONB"},
    {99, ""},         {100, ""},        {0xFFFFFFFFu, ""},
};

// The classes that exist: they must be made. The others may still be "not available".
inline const std::set<u32> kBuiltHere = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18, 19,
                                         20, 21, 22, 23, 24, 25, 28, 29, 33, 34, 37, 38, 39, 40, 41};

// An enumeration type that reports a maximum.
class EnumType : public I_Type_Enumerated {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(EnumType)
    BRIK_INTERFACE(I_Type_Enumerated, iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit EnumType(u16 maximum) : mMaximum(maximum) {}
    u16 get_MaxIdentCount() const override { return mMaximum; }
    void put_MaxIdentCount(u16 count) override { mMaximum = count; }
    u16 get_IdentCount() const override { return 0; }
    String get_IdentAsString(u16) const override { return String(); }
    u16 get_IdentAsLong(const String&) const override { return 0; }
    void AddIdent(const String&) override {}
    u16 mMaximum;
};

inline smart_ptr<I_PropertyContainer> With(std::initializer_list<smart_ptr<I_Property>> items) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer());
    for (const auto& p : items) c->Add(p);
    return c;
}

inline smart_ptr<I_Property> EnumOf(u16 maximum) {
    return smart_ptr<I_Property>(new PropertyIUnknown(String("EnumType"), smart_ptr<I_Unknown>(new EnumType(maximum))));
}

}  // namespace brik::test
