// Fixtures of the variables tests: a database that answers user types, small operator nodes over
// operands, a scoped client key and the server-wide variable registry of one test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "../ExprTestNodes.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Services/Client/ClientContext.h"
#include "Services/Errors/ErrorTexts.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik::vartest {

using test::DumpText;
using test::Narrow;

// A user type: its category and, for enumerations, the largest identifier count.
class UserType : public I_Type_Enumerated, public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(UserType)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    UserType(u32 category, u16 maxIdents) : mCategory(category), mMax(maxIdents) {}

    u32 get_Category() const override { return mCategory; }
    u16 get_MaxIdentCount() const override { return mMax; }
    void put_MaxIdentCount(u16 count) override { mMax = count; }
    u16 get_IdentCount() const override { return 1; }
    String get_IdentAsString(u16 number) const override { return number == 1 ? String("one") : String(); }
    u16 get_IdentAsLong(const String& ident) const override { return ident == "one" ? 1 : 0; }
    void AddIdent(const String&) override {}
    String get_TypeName() const override { return String("T"); }
    u32 get_MaxChars() const override { return 3; }
    String get_DefaultValue() const override { return String(); }

  private:
    u32 mCategory;
    u16 mMax;
};

// A database whose schema holds the user types it was given.
class TypesDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TypesDatabase)

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    using I_Database::get_Type;
    smart_ptr<I_Type> get_Type(const String& name) const override {
        auto found = mTypes.find(Narrow(name));
        return found == mTypes.end() ? nullptr : found->second;
    }

    std::map<std::string, smart_ptr<I_Type>> mTypes;
};

// The sum of its operands (null when one is null).
class OpNode : public ENode {
  public:
    enum class Op { Sum };
    OpNode(Op op, std::vector<smart_ptr<I_ENode>> operands) : ENode(kNode_Func), mOp(op), mOperands(std::move(operands)) {
        mType = kExpr_INT;
    }
    OpNode(const OpNode& other) : I_Unknown(), ENode(other), mOp(other.mOp) {
        for (const smart_ptr<I_ENode>& operand : other.mOperands) mOperands.push_back(CloneShared(operand));
    }
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new OpNode(*this)); }

    bool get_IsLeaf() override { return false; }
    i32 get_Level() override { return kVolatile; }
    u32 get_ChildCount() override { return static_cast<u32>(mOperands.size()); }
    I_ENode* get_Child(u32 position) override {
        return position >= 1 && position <= mOperands.size() ? mOperands[position - 1].get() : nullptr;
    }
    u32 IndexOfChild(smart_ptr<I_ENode> child) override {
        for (u32 i = 0; i < mOperands.size(); ++i) {
            if (mOperands[i].get() == child.get()) return i + 1;
        }
        return 0;
    }
    i64 get_LLong(REC_ID record) override {
        std::vector<i64> values;
        for (const smart_ptr<I_ENode>& operand : mOperands) {
            values.push_back(operand->get_LLong(record));
            if (operand->get_IsNull()) {
                mIsNull = true;
                return 0;
            }
        }
        mIsNull = false;
        i64 sum = 0;
        for (const i64 value : values) sum += value;
        return sum;
    }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    double get_Double(REC_ID record) override { return static_cast<double>(get_LLong(record)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override {
        for (smart_ptr<I_ENode>& operand : mOperands) {
            if (smart_ptr<I_ENode> replacement = operand->Preprocess(env)) operand = replacement;
        }
        return nullptr;
    }

  private:
    Op mOp;
    std::vector<smart_ptr<I_ENode>> mOperands;
};

inline smart_ptr<OpNode> Sum(std::vector<smart_ptr<I_ENode>> operands) {
    return smart_ptr<OpNode>(new OpNode(OpNode::Op::Sum, std::move(operands)));
}
inline smart_ptr<I_ENode> Int(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
inline smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }
template <class T>
smart_ptr<I_ENode> E(const smart_ptr<T>& node) {
    return smart_ptr<I_ENode>(node.get());
}

// Serves a client key on this thread for the scope.
class AsClient {
  public:
    explicit AsClient(u64 key) : mPrevious(GetClientContext()->clientId) { GetClientContext()->clientId = key; }
    ~AsClient() { GetClientContext()->clientId = mPrevious; }
    AsClient(const AsClient&) = delete;
    AsClient& operator=(const AsClient&) = delete;

  private:
    u64 mPrevious;
};

// The standard value classes, as kernel start registers them, for every test of the program.
class StandardValues : public ::testing::Environment {
  public:
    void SetUp() override { internal::RegisterStandardValues(); }
};

// A registry of server-wide variables for the test, as kernel start makes one.
class WithGlobalVariables : public ::testing::Test {
  protected:
    void SetUp() override { gGlobalVariables = new GlobalVariables; }
    void TearDown() override {
        delete gGlobalVariables;
        gGlobalVariables = nullptr;
    }
    Environment mEnv{nullptr, nullptr, nullptr};
};

// The English text of an exception.
inline std::string MessageOf(const xException& e) {
    const char16_t* params[4];
    for (u32 i = 0; i < 4; ++i) params[i] = e.has_Param(i + 1) ? e.get_Param(i + 1).c_str() : u"";
    return Narrow(FormatErrorMessageU(e.get_ErrorCode(), params));
}

inline std::string Param(const xException& e, u32 index) {
    return e.has_Param(index) ? Narrow(e.get_Param(index)) : std::string();
}

}  // namespace brik::vartest
