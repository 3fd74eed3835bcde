// Nodes shared by the predicate tests: an operand read per record from a vector (counting its
// reads), a predicate answering a chosen truth per record, and short builders.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Base/NumberConversions.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Predicates/ENode_Pred.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Primary.h"
#include "Start/KernelStart.h"

namespace brik::predtest {

// The kernel runs for the whole program (error texts); one test file registers it.
class KernelRunning : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

// One value of an operand; nullopt is NULL.
struct Cell {
    std::optional<i64> integer;
    std::optional<double> real;
    std::optional<std::string> text;
};

// A field-like leaf: record r reads cell r (record 0 reads cell 0 too, so a one-cell operand
// answers every record). INT, DATE, TIME, DATETIME, ENUM and POINTER keep integers; DOUBLE and
// MONEY doubles; STRING texts. Counts the value reads, so tests see what was not evaluated.
class TestOperand : public ENode {
  public:
    TestOperand(i32 type, std::vector<Cell> cells) : ENode(kNode_Field), mCells(std::move(cells)) { mType = type; }
    TestOperand(const TestOperand& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestOperand(*this)); }

    i32 get_Level() override { return mLevel; }
    bool get_UsesFields() override { return true; }
    JoinIndex get_JoinIndex() override { return {JoinIndex::Kind::SingleTable, mTable}; }
    void put_CurrentRecords(const REC_ID* records) override { mRecords = records; }
    String get_Description(i32 level) override { return level > mLevel ? String(mName.c_str()) : String(); }
    smart_ptr<I_Unknown> get_BoundObject() override { return mBound; }

    i64 get_LLong(REC_ID record) override {
        const Cell& cell = Read(record);
        if (cell.integer) return *cell.integer;
        if (cell.real) return DoubleToLLong(*cell.real);
        return 0;
    }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    double get_Double(REC_ID record) override {
        const Cell& cell = Read(record);
        if (cell.real) return *cell.real;
        if (cell.integer) return static_cast<double>(*cell.integer);
        return 0.0;
    }
    String get_String(REC_ID record, i32 maxChars) override {
        const Cell& cell = Read(record);
        String text;
        if (cell.text) text = String(cell.text->c_str());
        else if (cell.integer) text.setLLong(*cell.integer);
        if (maxChars >= 0 && text.length() > maxChars) text = String(text.c_str(), maxChars);
        return text;
    }
    void CalcLengthClass() override { mLengthClass = kLength_Variable; }
    u32 CalcStringLength(REC_ID record) override {
        const bool wasNull = mIsNull;
        const u32 length = static_cast<u32>(get_String(record, -1).length());
        mIsNull = wasNull;
        return length;
    }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        const String text = get_String(record, static_cast<i32>(maxChars));
        if (mIsNull) return nullptr;
        const u32 length = static_cast<u32>(text.length());
        for (u32 i = 0; i < length; ++i) buffer[i] = text.c_str()[i];
        buffer[length] = 0;
        return buffer + length;
    }

    u32 mReads = 0;
    i32 mLevel = kImmutable;
    u32 mTable = 1;
    std::string mName = "col";
    const REC_ID* mRecords = nullptr;
    // An ENUM operand's enumerated type.
    smart_ptr<I_Unknown> mBound;

  private:
    const Cell& Read(REC_ID record) {
        static const Cell kNull;
        ++mReads;
        const Cell& cell = record < mCells.size() ? mCells[record] : mCells.empty() ? kNull : mCells.back();
        mIsNull = !cell.integer && !cell.real && !cell.text;
        return cell;
    }

    std::vector<Cell> mCells;
};

// A predicate answering truths[record] (0 false, 1 true, 2 unknown; past the end the last one).
// Counts its reads.
class TestTruth : public ENode_Pred {
  public:
    explicit TestTruth(std::vector<i32> truths) : mTruths(std::move(truths)) {}
    TestTruth(const TestTruth& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestTruth(*this)); }

    i32 get_Level() override { return kImmutable; }
    i32 get_Long(REC_ID record) override {
        ++mReads;
        const i32 truth = record < mTruths.size() ? mTruths[record] : mTruths.back();
        mIsNull = truth == kTruth_Unknown;
        return truth == kTruth_True ? 1 : 0;
    }

    u32 mReads = 0;

  private:
    std::vector<i32> mTruths;
};

// red, green, blue (1, 2, 3).
class TestEnumType : public I_Type_Enumerated {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestEnumType)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()

  public:
    u16 get_MaxIdentCount() const override { return 255; }
    void put_MaxIdentCount(u16) override {}
    u16 get_IdentCount() const override { return 3; }
    String get_IdentAsString(u16 number) const override {
        return number >= 1 && number <= 3 ? String(kNames[number - 1]) : String();
    }
    u16 get_IdentAsLong(const String& ident) const override {
        for (u16 i = 0; i < 3; ++i)
            if (ident == kNames[i]) return static_cast<u16>(i + 1);
        return 0;
    }
    void AddIdent(const String&) override {}

  private:
    static constexpr const char* kNames[3] = {"red", "green", "blue"};
};

using OperandPtr = smart_ptr<TestOperand>;
using TruthPtr = smart_ptr<TestTruth>;

inline Cell IntCell(std::optional<i64> v) { return Cell{v, std::nullopt, std::nullopt}; }
inline Cell DoubleCell(std::optional<double> v) { return Cell{std::nullopt, v, std::nullopt}; }
inline Cell TextCell(std::optional<std::string> v) { return Cell{std::nullopt, std::nullopt, std::move(v)}; }

inline OperandPtr IntOperand(std::initializer_list<std::optional<i64>> values, i32 type = kExpr_INT) {
    std::vector<Cell> cells;
    for (const auto& v : values) cells.push_back(IntCell(v));
    return OperandPtr(new TestOperand(type, std::move(cells)));
}
inline OperandPtr DoubleOperand(std::initializer_list<std::optional<double>> values, i32 type = kExpr_DOUBLE) {
    std::vector<Cell> cells;
    for (const auto& v : values) cells.push_back(DoubleCell(v));
    return OperandPtr(new TestOperand(type, std::move(cells)));
}
inline OperandPtr TextOperand(std::initializer_list<std::optional<std::string>> values) {
    std::vector<Cell> cells;
    for (const auto& v : values) cells.push_back(TextCell(v));
    return OperandPtr(new TestOperand(kExpr_STRING, std::move(cells)));
}

inline TruthPtr Truths(std::vector<i32> truths) { return TruthPtr(new TestTruth(std::move(truths))); }

// Constants.
inline smart_ptr<I_ENode> Int(i64 value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
inline smart_ptr<I_ENode> Dbl(double value) { return smart_ptr<I_ENode>(new ENode_Double(value)); }
inline smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }
inline smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }

inline smart_ptr<FuncArgs> Args(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<FuncArgs> list(new FuncArgs(static_cast<u32>(nodes.size())));
    for (const smart_ptr<I_ENode>& node : nodes) list->AddItem(node.get());
    return list;
}

// Prepares the node; answers the replacement or the node itself.
inline smart_ptr<I_ENode> Prepared(smart_ptr<I_ENode> node) {
    Environment env(nullptr, nullptr, nullptr);
    smart_ptr<I_ENode> replacement = node->Preprocess(env);
    return replacement ? replacement : node;
}

// The truth of a predicate for a record, checking that TRUE never comes with the flag set.
inline i32 Truth(I_ENode& predicate, REC_ID record = 0) {
    const i32 value = predicate.get_Long(record);
    const bool unknown = predicate.get_IsNull();
    EXPECT_TRUE(value == 0 || value == 1) << "a predicate answers 0 or 1";
    EXPECT_FALSE(unknown && value != 0) << "TRUE with the null flag set";
    return unknown ? kTruth_Unknown : value;
}

inline const char* TruthName(i32 truth) {
    return truth == kTruth_True ? "T" : truth == kTruth_False ? "F" : truth == kTruth_Unknown ? "U" : "?";
}

inline std::string Narrow(const String& text) { return std::string(text.getBufferA()); }

// Runs call and answers the code of the xMethodError it raises, 0 when none.
template <class Call>
u32 MethodErrorCode(Call call) {
    try {
        call();
    } catch (xMethodError& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace brik::predtest
