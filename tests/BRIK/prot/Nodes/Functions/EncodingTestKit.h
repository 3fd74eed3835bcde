// Helpers of the tests of the byte, hash, format, list and random-text functions: calls prepared with
// or without a database, a leaf of any result type, and a database that knows enumerated types.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "StringTestKit.h"

namespace brik {
namespace enctest {

using strtest::Text;

// A leaf of a chosen result type: record r reads values[r - 1] (record 0 reads the first), NULL
// where empty. Integers for INT, DATE, TIME, DATETIME, ENUM; doubles for DOUBLE and MONEY.
class TypedColumn : public ENode {
  public:
    TypedColumn(i32 type, std::vector<std::optional<double>> values)
        : ENode(kNode_General), mValues(std::move(values)) {
        mType = type;
    }
    TypedColumn(const TypedColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TypedColumn(*this)); }
    i32 get_Level() override { return kImmutable; }
    bool get_UsesFields() override { return true; }
    double get_Double(REC_ID record) override {
        const std::optional<double>& value = At(record);
        mIsNull = !value;
        return value.value_or(0.0);
    }
    i64 get_LLong(REC_ID record) override { return static_cast<i64>(get_Double(record)); }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }

  private:
    const std::optional<double>& At(REC_ID record) const {
        static const std::optional<double> kNone;
        const size_t index = record == 0 ? 0 : record - 1;
        return index < mValues.size() ? mValues[index] : kNone;
    }
    std::vector<std::optional<double>> mValues;
};

inline smart_ptr<I_ENode> Typed(i32 type, std::vector<std::optional<double>> values) {
    return smart_ptr<I_ENode>(new TypedColumn(type, std::move(values)));
}

inline smart_ptr<I_ENode> TextArg(const Text& text) { return text ? strtest::Str(*text) : fntest::Null(); }

// An enumerated type: base identifiers and, per locale, identifiers at the same positions.
class EnumType : public I_Type_Enumerated, public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(EnumType)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    EnumType(std::string name, std::vector<std::u16string> idents,
             std::map<std::u16string, std::vector<std::u16string>> locales = {})
        : mName(std::move(name)), mIdents(std::move(idents)), mLocales(std::move(locales)) {}

    u16 get_MaxIdentCount() const override { return 255; }
    void put_MaxIdentCount(u16) override {}
    u16 get_IdentCount() const override { return static_cast<u16>(mIdents.size()); }
    String get_IdentAsString(u16 number) const override { return Ident(mIdents, number); }
    u16 get_IdentAsLong(const String& ident) const override { return Find(mIdents, ident); }
    void AddIdent(const String&) override {}
    u16 get_LocaleIdentAsLong(const String& locale, const String& ident) const override {
        return Find(Locale(locale), ident);
    }
    String get_LocaleIdentAsString(const String& locale, u16 number) const override {
        return Ident(Locale(locale), number);
    }

    String get_TypeName() const override { return String(mName.c_str()); }
    u32 get_Category() const override { return 0; }
    u32 get_MaxChars() const override { return 0; }
    String get_DefaultValue() const override { return String(); }

  private:
    static String Ident(const std::vector<std::u16string>& list, u16 number) {
        return number >= 1 && number <= list.size() ? String(list[number - 1].c_str()) : String();
    }
    static u16 Find(const std::vector<std::u16string>& list, const String& ident) {
        for (size_t i = 0; i < list.size(); ++i)
            if (ident == list[i].c_str()) return static_cast<u16>(i + 1);
        return 0;
    }
    const std::vector<std::u16string>& Locale(const String& locale) const {
        static const std::vector<std::u16string> kNone;
        const std::u16string key = strtest::Units(locale);
        auto found = mLocales.find(key);
        return found == mLocales.end() ? kNone : found->second;
    }

    std::string mName;
    std::vector<std::u16string> mIdents;
    std::map<std::u16string, std::vector<std::u16string>> mLocales;
};

// A type of another category.
class PlainType : public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PlainType)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    String get_TypeName() const override { return String("Plain"); }
    u32 get_Category() const override { return 0; }
    u32 get_MaxChars() const override { return 0; }
    String get_DefaultValue() const override { return String(); }
};

// Answers types by name; nothing else.
class TypesDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TypesDatabase)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    void Add(const char* name, smart_ptr<I_Type> type) { mTypes[std::string(name)] = std::move(type); }
    smart_ptr<I_Type> get_Type(const String& name) const override {
        auto found = mTypes.find(std::string(name.getBufferA()));
        return found == mTypes.end() ? nullptr : found->second;
    }
    smart_ptr<I_Type> CreateType(const String&, u32) override { throw xFeatureError(0xA000, "CreateType"); }
    void DropType(smart_ptr<I_Type>) override { throw xFeatureError(0xA000, "DropType"); }
    DTFormat* get_DTFormat() override { return nullptr; }
    bool get_IsOpen() const override { return true; }

  private:
    std::map<std::string, smart_ptr<I_Type>> mTypes;
};

// A call by SQL name over the nodes, prepared in an environment with that database (none: null).
inline smart_ptr<ENode_Func> Call(const char* function, std::vector<smart_ptr<I_ENode>> nodes,
                                  I_Database* database = nullptr) {
    smart_ptr<FuncArgs> args(new FuncArgs(static_cast<u32>(nodes.size())));
    for (const smart_ptr<I_ENode>& node : nodes) args->AddItem(node.get());
    smart_ptr<ENode_Func> call = MakeFunction(function, args);
    Environment env(smart_ptr<I_Database>(database), nullptr, nullptr);
    call->Preprocess(env);
    return call;
}

// The text of a call over constant texts (nullopt: the NULL literal) read with a limit.
inline Text TextOf(const char* function, const std::vector<Text>& texts, i32 limit = -1) {
    std::vector<smart_ptr<I_ENode>> nodes;
    for (const Text& text : texts) nodes.push_back(TextArg(text));
    smart_ptr<ENode_Func> call = Call(function, nodes);
    return strtest::ReadText(*call, 0, limit);
}

// Runs call and checks the code and first parameter of the exception it raises.
template <class Call>
void ExpectError(Call call, u32 code, const char* param1) {
    try {
        call();
        ADD_FAILURE() << "no error raised, expected 0x" << std::hex << code;
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), code);
        EXPECT_EQ(fntest::Narrow(e.get_Param(1)), param1);
    }
}

}  // namespace enctest
}  // namespace brik
