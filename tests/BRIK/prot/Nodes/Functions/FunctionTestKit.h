// Small nodes and helpers shared by the function node tests: a column read per record, a field
// with a chosen type, an order-free sum and a node that flattens.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Collator.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Functions/ENode_Func.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Start/KernelStart.h"
#include "Values/I_Value.h"

namespace brik {
namespace fntest {

// The kernel runs for the whole program: the built-in registry and the error texts need it.
class KernelRunning : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

class TestField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TestField)

  public:
    TestField(u32 type, smart_ptr<I_Value> value) : mType(type), mValue(std::move(value)) {}
    u32 get_Type() const override { return mType; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }

  private:
    u32 mType;
    smart_ptr<I_Value> mValue;
};

// A field-like leaf: values by record id (record r reads values[r - 1]; NULL where empty), one
// table of a join, level 3.
class TestColumn : public ENode {
  public:
    TestColumn(std::vector<std::optional<double>> values, u32 table = 1, i32 type = kExpr_DOUBLE,
               I_Field* field = nullptr)
        : ENode(kNode_Field), mValues(std::move(values)), mTable(table), mField(field) {
        mType = type;
    }
    TestColumn(const TestColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestColumn(*this)); }

    i32 get_Level() override { return kImmutable; }
    bool get_UsesFields() override { return true; }
    JoinIndex get_JoinIndex() override { return {JoinIndex::Kind::SingleTable, mTable}; }
    void put_Source(I_Table* table, I_Collator* collator) {
        mTableObject = table;
        mCollator = collator;
    }
    smart_ptr<I_Table> get_Table() override { return mTableObject; }
    I_Collator* get_Collator() override { return mCollator; }
    String get_Description(i32 level) override { return level > kImmutable ? String("col") : String(); }
    I_Field* FindSingleField() override { return mField; }
    I_Field* get_SingleField() override { return mField; }
    double get_Double(REC_ID record) override {
        const std::optional<double>& value = At(record);
        mIsNull = !value.has_value();
        return value.value_or(0.0);
    }
    i64 get_LLong(REC_ID record) override { return DoubleToLLongKeep(get_Double(record)); }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }

  private:
    const std::optional<double>& At(REC_ID record) const {
        static const std::optional<double> kNone;
        if (record == 0 || record > mValues.size()) return kNone;
        return mValues[record - 1];
    }
    static i64 DoubleToLLongKeep(double value) { return static_cast<i64>(value); }

    std::vector<std::optional<double>> mValues;
    u32 mTable;
    I_Field* mField;
    I_Table* mTableObject = nullptr;
};

class TestTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TestTable)

  public:
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override { return nullptr; }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
};

// Collators are equal when their rules number is.
class TestCollator : public I_Collator {
  public:
    explicit TestCollator(i32 rules) : mRules(rules) {}
    i32 get_Attribute(i32, i32&) const override { return 0; }
    void put_Attribute(i32, i32, i32&) override {}
    i32 Compare(const char16_t*, i32, const char16_t*, i32, i32&) const override { return 0; }
    const char16_t* Find(const char16_t*, i32, const char16_t*, i32, i32&) const override { return nullptr; }
    bool IsEqual(const I_Collator* other) const override {
        auto* mine = dynamic_cast<const TestCollator*>(other);
        return mine && mine->mRules == mRules;
    }
    void* get_Handle() const override { return nullptr; }

  private:
    i32 mRules;
};

// INT sum of every argument; NULL when one is NULL. Order-free, so it may fold its arguments.
class TestSum : public ENode_Func_Int {
  public:
    TestSum() { put_DisplayName("SUM"); }
    TestSum(const TestSum& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestSum(*this)); }

    i64 get_LLong(REC_ID record) override {
        i64 sum = 0;
        mIsNull = false;
        for (u16 i = 0; i < mArgCount; ++i) {
            sum += Arg(i)->get_LLong(record);
            if (Arg(i)->get_IsNull()) {
                mIsNull = true;
                return 0;
            }
        }
        return sum;
    }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
};

// A node that Flatten opens: its code tells AND from OR; firstOnly makes it behave like "-".
class TestFlat : public ENode_Func {
  public:
    TestFlat(i32 code, bool firstOnly) : mCode(code), mFirstOnly(firstOnly) {}
    TestFlat(const TestFlat& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestFlat(*this)); }
    i32 get_FlattenCode() const override { return mCode; }
    bool get_FlattensFirstOnly() const override { return mFirstOnly; }

  private:
    i32 mCode;
    bool mFirstOnly;
};

inline smart_ptr<I_ENode> Int(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
inline smart_ptr<I_ENode> Dbl(double value) { return smart_ptr<I_ENode>(new ENode_Double(value)); }
inline smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }

inline smart_ptr<FuncArgs> Args(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<FuncArgs> list(new FuncArgs(static_cast<u32>(nodes.size())));
    for (const smart_ptr<I_ENode>& node : nodes) list->AddItem(node.get());
    return list;
}

inline void Prepare(I_ENode& node) {
    Environment env(nullptr, nullptr, nullptr);
    node.Preprocess(env);
}

inline std::string Narrow(const String& text) { return std::string(text.getBufferA()); }

// Runs call and checks the xMethodError it raises: code and parameters.
template <class Call>
void ExpectMethodError(Call call, u32 code, const char* param1, const char* param2 = nullptr) {
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (xMethodError& e) {
        EXPECT_EQ(e.get_ErrorCode(), code);
        EXPECT_EQ(Narrow(e.get_Param(1)), param1);
        if (param2) {
            EXPECT_EQ(Narrow(e.get_Param(2)), param2);
        }
    }
}

}  // namespace fntest
}  // namespace brik
