// UNION, EXCEPT and INTERSECT built on the column and row routines, walked as the statements walk
// sorted inputs, against a std::multiset model of SQL's rules; the common column types, the row
// comparisons with their NULL rule and the refusal of incompatible columns.
#include "JoinTestKit.h"

#include <random>
#include <string>

#include "Nodes/Joins/SetOperationRows.h"
#include "Properties/Properties.h"
#include "Values/Value_Convert.h"

namespace brik::jointest {
namespace {

using SqlRow = std::pair<std::optional<i32>, std::optional<std::string>>;

smart_ptr<I_PropertyContainer> MaxLen(u32 n) {
    smart_ptr<I_PropertyContainer> p(new PropertyContainer());
    p->Add(smart_ptr<I_Property>(new Prop_MaxLen(n)));
    return p;
}

// NULL first, as the walks' comparison orders them.
bool Less(const SqlRow& a, const SqlRow& b) { return a < b; }

struct SetOperations : ::testing::Test {
    smart_ptr<Table> Input(const char* name, u32 id, std::vector<SqlRow> rows, u32 maxLen) {
        std::sort(rows.begin(), rows.end(), Less);
        smart_ptr<Table> t = test::MakeMemoryTable(db.get(), name, id);
        smart_ptr<I_Field> n = t->CreateField(String("n"), kTypeLong, 1, nullptr);
        smart_ptr<I_Field> s = t->CreateField(String("s"), kTypeVarChar, 1, MaxLen(maxLen));
        for (const SqlRow& row : rows)
            test::AddThroughBuffer(*t, [&] {
                if (row.first)
                    n->get_Value()->put_Long(*row.first);
                else
                    test::FieldEx(n)->put_IsNull(true, kForAdd);
                if (row.second)
                    s->get_Value()->put_String(String(row.second->c_str()));
                else
                    test::FieldEx(s)->put_IsNull(true, kForAdd);
            });
        tables.push_back(t);
        return t;
    }
    static std::vector<SqlRow> Read(Table& t) {
        std::vector<SqlRow> rows;
        for (bool more = t.FirstRecord(); more; more = t.NextRecord()) {
            smart_ptr<I_Value> n = t.get_Field(1)->get_Value(), s = t.get_Field(2)->get_Value();
            rows.emplace_back(n->get_IsNull() ? std::nullopt : std::optional<i32>(n->get_Long()),
                              s->get_IsNull() ? std::nullopt : std::optional<std::string>(test::Utf8(s->get_String())));
        }
        std::sort(rows.begin(), rows.end(), Less);
        return rows;
    }

    smart_ptr<JoinDatabase> db{new JoinDatabase()};
    std::vector<smart_ptr<Table>> tables;
};

enum class Op { kUnion, kUnionAll, kExcept, kIntersect };

// The statements' walk over two sorted inputs.
std::vector<SqlRow> RunSetOperation(SetOperations& f, Table& a, Table& b, Op op) {
    smart_ptr<Table> result = test::MakeMemoryTable(f.db.get(), "result", 90);
    f.tables.push_back(result);
    SetOpFields resultFields, fa, fb;
    const u16 count = BuildSetOperationColumns(&a, &b, result.get(), resultFields, fa, fb);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(result->get_Field(2)->get_MaxLength(), 40u);
    if (op == Op::kUnionAll) {
        AppendAllRows(&a, result.get(), fa, resultFields, count);
        AppendAllRows(&b, result.get(), fb, resultFields, count);
        return SetOperations::Read(*result);
    }
    SetOpValues last;
    auto copyNew = [&](const SetOpFields& from) {
        if (CompareFieldsWithValues(from, last, false) != 0) AppendRowRememberingValues(result.get(), from, resultFields, last);
    };
    bool moreA = a.FirstRecord(), moreB = b.FirstRecord();
    while (moreA) {
        const int c = moreB ? CompareFieldRows(fa, fb) : -1;
        if (c > 0) {
            if (op == Op::kUnion) copyNew(fb);
            moreB = b.NextRecord();
            continue;
        }
        if (op == Op::kUnion || (op == Op::kExcept && c < 0) || (op == Op::kIntersect && c == 0)) copyNew(fa);
        moreA = a.NextRecord();
    }
    while (op == Op::kUnion && moreB) {
        copyNew(fb);
        moreB = b.NextRecord();
    }
    return SetOperations::Read(*result);
}

std::vector<SqlRow> Model(const std::vector<SqlRow>& a, const std::vector<SqlRow>& b, Op op) {
    std::multiset<SqlRow> out;
    const std::multiset<SqlRow> ma(a.begin(), a.end()), mb(b.begin(), b.end());
    switch (op) {
        case Op::kUnionAll:
            out.insert(a.begin(), a.end());
            out.insert(b.begin(), b.end());
            break;
        case Op::kUnion:
            for (const SqlRow& r : ma) out.insert(r);
            for (const SqlRow& r : mb) out.insert(r);
            break;
        case Op::kExcept:
            for (const SqlRow& r : ma)
                if (!mb.count(r)) out.insert(r);
            break;
        case Op::kIntersect:
            for (const SqlRow& r : ma)
                if (mb.count(r)) out.insert(r);
            break;
    }
    if (op != Op::kUnionAll) {
        std::set<SqlRow> distinct(out.begin(), out.end());
        return {distinct.begin(), distinct.end()};
    }
    return {out.begin(), out.end()};
}

TEST_F(SetOperations, EveryOperationEqualsTheModel) {
    std::mt19937 rng(124);
    auto random = [&](u32 n) {
        std::vector<SqlRow> rows;
        for (u32 i = 0; i < n; ++i) {
            const u32 x = static_cast<u32>(rng() % 5), y = static_cast<u32>(rng() % 4);
            rows.emplace_back(x == 0 ? std::nullopt : std::optional<i32>(i32(x)),
                              y == 0 ? std::nullopt : std::optional<std::string>(std::string(y, 'a')));
        }
        return rows;
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::vector<SqlRow> ra = random(30), rb = random(25);
        smart_ptr<Table> a = Input("a", u32(10 + 2 * round), ra, 20);
        smart_ptr<Table> b = Input("b", u32(11 + 2 * round), rb, 40);
        for (Op op : {Op::kUnion, Op::kUnionAll, Op::kExcept, Op::kIntersect}) {
            SCOPED_TRACE(int(op));
            EXPECT_EQ(RunSetOperation(*this, *a, *b, op), Model(ra, rb, op));
        }
    }
}

TEST_F(SetOperations, RowComparisonsAndTheirNullRule) {
    auto value = [](std::optional<i32> v) {
        smart_ptr<I_Value> x(new Value_long_null());
        if (v)
            x->put_Long(*v);
        else
            x->put_IsNull(true);
        return x;
    };
    auto row = [&](std::initializer_list<std::optional<i32>> vs) {
        smart_ptr<SetOpValues> list(new SetOpValues());
        for (auto v : vs) list->AddItem(value(v).get());
        return list;
    };
    struct Case {
        smart_ptr<SetOpValues> a, b;
        bool nullIsUnknown;
        int sign;
    } cases[] = {
        {row({1}), row({}), false, 1},
        {row({std::nullopt, 1}), row({1, 1}), true, kCompareUnknown},
        {row({1, 2}), row({2, std::nullopt}), true, -1},  // the first column differs before the NULL is seen
        {row({1, std::nullopt}), row({1, std::nullopt}), false, 0},
        {row({3, 1}), row({2, 9}), false, 1},
    };
    for (const Case& c : cases) {
        const int got = CompareValueRows(*c.a, *c.b, c.nullIsUnknown);
        EXPECT_EQ(got == kCompareUnknown ? kCompareUnknown : (got > 0) - (got < 0), c.sign);
    }
}

TEST_F(SetOperations, CommonTypesAndIncompatibleColumns) {
    smart_ptr<Table> a = test::MakeMemoryTable(db.get(), "a", 30);
    smart_ptr<Table> b = test::MakeMemoryTable(db.get(), "b", 31);
    tables.push_back(a);
    tables.push_back(b);
    struct Col {
        u32 left, right, expected;
    } cols[] = {{kTypeDate, kTypeTime, kTypeDateTime}, {kTypeLong, kTypeText, kTypeText},
                {kTypeLong, kTypeDouble, kTypeDouble}, {kTypeShort, kTypeLLong, kTypeLLong}};
    for (u32 i = 0; i < 4; ++i) {
        const String name(("c" + std::to_string(i)).c_str());
        a->CreateField(name, cols[i].left, 1, cols[i].left == kTypeVarChar ? MaxLen(10) : nullptr);
        b->CreateField(name, cols[i].right, 1, cols[i].right == kTypeVarChar ? MaxLen(10) : nullptr);
    }
    smart_ptr<Table> result = test::MakeMemoryTable(db.get(), "r", 32);
    tables.push_back(result);
    SetOpFields rf, lf, bf;
    ASSERT_EQ(BuildSetOperationColumns(a.get(), b.get(), result.get(), rf, lf, bf), 4u);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(rf[i]->get_Type(), cols[i].expected) << i;

    smart_ptr<Table> blob = test::MakeMemoryTable(db.get(), "x", 33);
    smart_ptr<Table> text = test::MakeMemoryTable(db.get(), "y", 34);
    tables.push_back(blob);
    tables.push_back(text);
    blob->CreateField(String("v"), kTypeBLOB, 1, nullptr);
    text->CreateField(String("v"), kTypeVarChar, 1, MaxLen(10));
    smart_ptr<Table> none = test::MakeMemoryTable(db.get(), "z", 35);
    tables.push_back(none);
    SetOpFields r2, l2, b2;
    EXPECT_EQ(CodeOf([&] { BuildSetOperationColumns(blob.get(), text.get(), none.get(), r2, l2, b2); }), 0x80508u);
    EXPECT_EQ(none->get_FieldCount(), 0u);
}

}  // namespace
}  // namespace brik::jointest
