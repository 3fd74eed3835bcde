// Shared by the plan tests: a table whose columns come in pairs (one indexed, one not) holding the
// same values with NULLs, short builders of condition trees over its columns, and readers of
// record sets and dumps.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Interfaces/I_ENode.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Like.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Nodes/Plans/PNode_Field.h"
#include "Nodes/Plans/PNode_Pred.h"
#include "Nodes/Plans/PNode_Scan.h"
#include "Nodes/Plans/WhereResolver.h"
#include "Sets/BitSet.h"
#include "Start/KernelStart.h"
#include "Streams/Streams.h"
#include "TableTestKit.h"

namespace brik::plantest {

using test::AddThroughBuffer;
using test::FieldEx;
using test::FieldImp;
using test::MakeMemoryTable;
using test::TableTestDatabase;

// The kernel runs for the whole program; PlanShapeTest.cpp registers it.
class KernelRunning : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};

// ---- constants and nodes

inline smart_ptr<I_ENode> Int(i64 v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
inline smart_ptr<I_ENode> Dbl(double v) { return smart_ptr<I_ENode>(new ENode_Double(v)); }
inline smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }
inline smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }

inline smart_ptr<I_ENode> Col(I_Field* field) {
    return smart_ptr<I_ENode>(CreateFieldNode(nullptr, field, kRef_Current).get());
}

inline smart_ptr<I_ENode> Cmp(smart_ptr<I_ENode> left, u32 op, smart_ptr<I_ENode> right) {
    return smart_ptr<I_ENode>(CreateComparisonPredicate(std::move(left), std::move(right), op, false).get());
}

inline smart_ptr<FuncArgs> List(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<FuncArgs> list(new FuncArgs(static_cast<u32>(nodes.size())));
    for (const smart_ptr<I_ENode>& node : nodes) list->AddItem(node.get());
    return list;
}

inline smart_ptr<I_ENode> And(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    return smart_ptr<I_ENode>(new ENode_Pred_And(List(nodes)));
}
inline smart_ptr<I_ENode> Or(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    return smart_ptr<I_ENode>(new ENode_Pred_Or(List(nodes)));
}
inline smart_ptr<I_ENode> Not(smart_ptr<I_ENode> node) { return smart_ptr<I_ENode>(new ENode_Pred_Not(std::move(node))); }
inline smart_ptr<I_ENode> In(smart_ptr<I_ENode> x, std::initializer_list<smart_ptr<I_ENode>> items, bool isNot = false) {
    return smart_ptr<I_ENode>(new ENode_Pred_In(std::move(x), List(items), isNot));
}
inline smart_ptr<I_ENode> Between(smart_ptr<I_ENode> x, smart_ptr<I_ENode> lo, smart_ptr<I_ENode> hi, bool isNot = false) {
    return smart_ptr<I_ENode>(new ENode_Pred_Between(std::move(x), std::move(lo), std::move(hi), isNot));
}
inline smart_ptr<I_ENode> IsNull(smart_ptr<I_ENode> x, bool isNot = false) {
    return smart_ptr<I_ENode>(new ENode_Pred_IsNull(std::move(x), isNot));
}
inline smart_ptr<I_ENode> Like(smart_ptr<I_ENode> x, smart_ptr<I_ENode> pattern, bool isNot = false,
                               smart_ptr<I_ENode> escape = nullptr) {
    return smart_ptr<I_ENode>(new ENode_Pred_Like(std::move(x), std::move(pattern), std::move(escape), isNot));
}
inline smart_ptr<I_ENode> ILike(smart_ptr<I_ENode> x, smart_ptr<I_ENode> pattern, bool isNot = false) {
    return smart_ptr<I_ENode>(new ENode_Pred_ILike(std::move(x), std::move(pattern), nullptr, isNot));
}
inline smart_ptr<I_ENode> RegEx(smart_ptr<I_ENode> x, smart_ptr<I_ENode> pattern, bool isNot = false) {
    return smart_ptr<I_ENode>(new ENode_Pred_RegEx(std::move(x), std::move(pattern), isNot));
}
inline smart_ptr<I_ENode> Func(const char* name, std::initializer_list<smart_ptr<I_ENode>> args) {
    return smart_ptr<I_ENode>(MakeFunction(name, List(args)).get());
}

// ---- sets and dumps

inline std::vector<REC_ID> Ids(const I_RowSet* rows) {
    std::vector<REC_ID> ids;
    if (!rows) return ids;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    if (!it) return ids;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline smart_ptr<I_RowSet> RowsOf(const std::vector<REC_ID>& ids, u32 maximum) {
    smart_ptr<BitSet> set(new BitSet(maximum));
    for (REC_ID r : ids) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

inline std::string Narrow(const String& text) {
    std::string out;
    for (i32 i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

inline std::string DumpOf(const I_Node& node) {
    String text;
    String_Stream stream(&text);
    node.Dump(stream);
    return Narrow(text);
}

// The records on which the condition is TRUE, by evaluation.
inline std::vector<REC_ID> Evaluated(I_ENode& condition, const std::vector<REC_ID>& records) {
    std::vector<REC_ID> ids;
    for (REC_ID r : records) {
        const i32 value = condition.get_Long(r);
        if (value != 0 && !condition.get_IsNull()) ids.push_back(r);
    }
    return ids;
}

// ---- the table

// Columns "<name>_x" (indexed) and "<name>_n" (not indexed) of each type, the same values in both.
class PairedTable {
  public:
    PairedTable(const char* name, u32 id) {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), name, id);
    }

    void AddPair(const std::string& name, u32 type) {
        for (const char* suffix : {"_x", "_n"}) {
            const std::string full = name + suffix;
            smart_ptr<I_Field> f = table->CreateField(String(full.c_str()), type, kFldNullable, nullptr);
            fields[full] = f.get();
            held.push_back(f);
        }
        pairs.push_back(name);
    }

    // Index the "_x" columns (after the records are written: the index is built from the values).
    void IndexPairs() {
        for (const std::string& name : pairs) FieldEx(held[Position(name + "_x")])->SetIndexedFlag(true);
    }

    I_Field* F(const std::string& name) const { return fields.at(name); }

    std::vector<REC_ID> LiveRecords() const {
        smart_ptr<I_Set> all = table->SelectAllRecords();
        return all ? Ids(MakeNewRowSet(all->Clone(true)).get()) : std::vector<REC_ID>();
    }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    std::map<std::string, I_Field*> fields;
    std::vector<smart_ptr<I_Field>> held;
    std::vector<std::string> pairs;

  private:
    size_t Position(const std::string& full) const {
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i].get() == fields.at(full)) return i;
        return 0;
    }
};

}  // namespace brik::plantest

namespace brik::plantest {

// Ten records: f = r, g = 10 - r, a = r % 3, b = r % 2, c = r % 5 (Long); s and t texts (String);
// f is NULL in record 10. f, a and b are indexed, g, c, s and t not.
class SmallTable : public ::testing::Test {
  public:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "T", 3);
        for (const char* name : {"f", "g", "a", "b", "c"}) Add(name, 8);
        Add("s", 19);
        Add("t", 19);
        const char* const texts[] = {"a", "ab", "b", "abc", "B", "ba", "x", "aa", "A", "bb"};
        for (i32 r = 1; r <= 10; ++r) {
            AddThroughBuffer(*table, [&] {
                if (r == 10) Imp("f")->put_IsNull(true, kForAdd);
                else Imp("f")->get_Value(kForAdd)->put_Long(r);
                Imp("g")->get_Value(kForAdd)->put_Long(10 - r);
                Imp("a")->get_Value(kForAdd)->put_Long(r % 3);
                Imp("b")->get_Value(kForAdd)->put_Long(r % 2);
                Imp("c")->get_Value(kForAdd)->put_Long(r % 5);
                Imp("s")->get_Value(kForAdd)->put_String(texts[r - 1]);
                Imp("t")->get_Value(kForAdd)->put_String(texts[10 - r]);
            });
        }
        for (const char* name : {"f", "a", "b"}) FieldEx(fields[name])->SetIndexedFlag(true);
    }

    void Add(const char* name, u32 type) {
        fields[name] = table->CreateField(String(name), type, kFldNullable, nullptr);
    }
    Field_Imp* Imp(const char* name) { return FieldImp(fields[name]); }
    I_Field* F(const char* name) { return fields[name].get(); }
    smart_ptr<I_ENode> C(const char* name) { return Col(F(name)); }

    // The plan as the builder makes it (before any run reorders it).
    smart_ptr<PNode> Build(smart_ptr<I_ENode> condition) {
        condition->FindSingleField();
        mPlan.mTable = table.get();
        PlanBuilder builder(table.get(), condition, &mPlan);
        return builder.BuildPlanNode(condition);
    }
    // The plan's root after one resolution.
    PNode* Plan(WhereResolver& resolver) {
        resolver.ResolveWhere(nullptr);
        return resolver.get_Plan() ? resolver.get_Plan()->mRoot.get() : nullptr;
    }
    std::unique_ptr<WhereResolver> Resolver(smart_ptr<I_ENode> condition) {
        return std::make_unique<WhereResolver>(smart_ptr<I_Table>(table.get()), std::move(condition));
    }
    std::vector<REC_ID> All() const {
        std::vector<REC_ID> ids;
        smart_ptr<I_Set> all = table->SelectAllRecords();
        return all ? Ids(MakeNewRowSet(all->Clone(true)).get()) : ids;
    }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    std::map<std::string, smart_ptr<I_Field>> fields;
    PlanContext mPlan;
};

// A dump with the expression under each scan replaced by one line "X".
inline std::string ShapeOf(const I_Node& node) {
    const std::string dump = DumpOf(node);
    std::string out;
    size_t scanDepth = std::string::npos;
    for (size_t at = 0; at < dump.size();) {
        const size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        const size_t depth = line.find_first_not_of('\t');
        if (scanDepth != std::string::npos && depth > scanDepth) continue;
        scanDepth = std::string::npos;
        out += line + "\n";
        if (line.compare(depth, std::string::npos, "PNode_Scan") == 0) {
            scanDepth = depth;
            out += std::string(depth + 1, '\t') + "X\n";
        }
    }
    return out;
}

// A plan node that answers a fixed set, counts its runs and keeps the selection it was given.
class FixedNode : public PNode {
  public:
    FixedNode(PlanContext* plan, std::vector<REC_ID> ids, bool indexed, u32 maximum = 64)
        : PNode(plan), mIds(std::move(ids)), mIndexed(indexed), mMaximum(maximum) {}
    void DumpPlan(I_OStream& out) const override { WriteLine(out, "FixedNode"); }
    smart_ptr<I_RowSet> Find(I_RowSet* selection, Node_Explain*) override {
        ++runs;
        seen = selection ? Ids(selection) : std::vector<REC_ID>{0};
        if (mIds.empty()) return nullptr;
        smart_ptr<I_RowSet> rows = RowsOf(mIds, mMaximum);
        if (selection) rows->IntersectionInPlace(smart_ptr<I_RowSet const>(selection));
        return rows;
    }
    bool get_IsIndexed() override { return mIndexed; }

    u32 runs = 0;
    // {0}: run without a selection.
    std::vector<REC_ID> seen;

  private:
    std::vector<REC_ID> mIds;
    bool mIndexed;
    u32 mMaximum;
};

}  // namespace brik::plantest
