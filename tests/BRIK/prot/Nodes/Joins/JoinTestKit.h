// Joins over test tables: a database that makes result tables, binary links and a link on values
// kept in the test (its key indexes as sorted lists, reached through the value-link seam), pairs
// and record sets made short, and the rows of a join storage as tuples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "../../Structure/Links/BinaryLinkKit.h"
#include "Nodes/Joins/Join.h"
#include "Nodes/Joins/JoinPairExecutor.h"
#include "Services/Seams/ValueLinkKeys.h"
#include "Structure/Tables/Table.h"
#include "TableTestKit.h"
#include "Values/Value_Numeric.h"

namespace brik::jointest {

using binlinktest::CodeOf;
using binlinktest::HooksInstalled;
using binlinktest::Kind;
using binlinktest::MakeLink;
using linktest::Ids;
using linktest::SetOf;
using Row = std::vector<REC_ID>;
using Rows = std::vector<Row>;

// The test database: result tables are tables of the join storage kind; names it holds are taken.
class JoinDatabase : public test::TableTestDatabase {
  public:
    u32 GetNextFileID(bool temporary) override { return temporary ? mNextTempFile-- : mNextFile++; }
    u32 PeekNextTableID(bool temporary) const override { return temporary ? mNextTempTable : mNextTable; }
    smart_ptr<I_Table> MakeNewTable(const String& name, u32 kind, u32 storage, u32 structure) override {
        mRequests.push_back({kind, storage, structure});
        return smart_ptr<I_Table>(
            new Table(this, name, mNextTempTable--, kind, kTableStorage_RAM, structure == 0 ? kStorageSeparate : structure));
    }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        return mTaken.count(test::Utf8(name)) ? smart_ptr<I_Table>(mTakenTable) : nullptr;
    }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }

    struct Request {
        u32 kind, storage, structure;
    };
    std::vector<Request> mRequests;
    std::set<std::string> mTaken;
    I_Table* mTakenTable = nullptr;
    u32 mNextFile = 1;
    u32 mNextTempFile = 0xFFFFFFFFu;
    u32 mNextTable = 50;
    u32 mNextTempTable = 0xFFFFFFFDu;
};

// A table in memory with n records and a Long field "n" holding the record's id times ten.
inline smart_ptr<Table> MakeTable(JoinDatabase* db, const char* name, u32 id, u32 records) {
    smart_ptr<Table> t = test::MakeMemoryTable(db, name, id);
    smart_ptr<I_Field> n = t->CreateField(String("n"), kTypeLong, 0, nullptr);
    for (u32 i = 1; i <= records; ++i) {
        const REC_ID r = test::AddThroughBuffer(*t, [&] {});
        n->get_Value()->put_Long(static_cast<i32>(r * 10));
        t->get_RecordPtr()->put_RecID(r);
        test::FieldEx(n)->StoreValue(r);
    }
    return t;
}

inline smart_ptr<TableOrAlias> AliasOf(I_Table* table, const char* name = "") {
    smart_ptr<TableOrAlias> alias(new TableOrAlias(smart_ptr<I_Table>(table)));
    alias->put_Alias(String(name));
    return alias;
}

inline RowSetPtr Records(u32 from, u32 to) {
    smart_ptr<BitSet> set(new BitSet(to + 1));
    for (REC_ID r = from; r <= to; ++r) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

inline JoinPair PairOf(const smart_ptr<TableOrAlias>& left, RowSetPtr leftRows, const smart_ptr<TableOrAlias>& right,
                       RowSetPtr rightRows, I_Link* link, EJoinType type,
                       ERecursionDirection direction = kFromParentToChild) {
    return JoinPair(JoinOperand(left, std::move(leftRows)), JoinOperand(right, std::move(rightRows)),
                    smart_ptr<I_Link>(link), type, direction);
}

inline Rows RowsOf(const TableStorage_Join_Array* storage) {
    Rows rows;
    if (!storage) return rows;
    const u32 n = storage->get_TableCount();
    for (u32 r = 0; r < storage->get_RecordCount(); ++r) {
        Row row;
        for (u32 c = 0; c < n; ++c) row.push_back(storage->get_RecID(r, c));
        rows.push_back(row);
    }
    return rows;
}

inline Rows SortedRows(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows of the pairs joined without a result table.
inline Rows JoinedRows(JoinPairs pairs, Node_Explain* explain = nullptr, smart_ptr<ArrayOfTableOrAlias> tables = nullptr) {
    JoinContext context(std::move(pairs), std::move(tables), explain);
    context.JoinRows();
    return RowsOf(context.mStorage.get());
}

inline Rows JoinedRows(JoinPair pair, Node_Explain* explain = nullptr) {
    JoinPairs pairs;
    pairs.push_back(std::move(pair));
    return JoinedRows(std::move(pairs), explain);
}

// ---- a link on values kept by the test: left and right records with equal keys are linked, NULL
// keys link to nothing. Its key indexes are the key fields' indexes, handed out through the value-link seam.

class KeyLink : public linktest::TestLink {
  public:
    KeyLink(I_Database* db, I_Table* left, I_Table* right) : TestLink(db, "keys", left, right) {}
    ELinkKind get_Kind() const override { return kRdbLink; }

    // A key per record; nullopt is NULL. Values are put through the side's key type.
    void SetKeys(std::vector<std::optional<i64>> left, std::vector<std::optional<i64>> right) {
        mLeftKeys = std::move(left);
        mRightKeys = std::move(right);
        mPairs.clear();
        for (size_t l = 0; l < mLeftKeys.size(); ++l)
            for (size_t r = 0; r < mRightKeys.size(); ++r)
                if (mLeftKeys[l] && mRightKeys[r] && *mLeftKeys[l] == *mRightKeys[r])
                    Add(REC_ID(l + 1), REC_ID(r + 1));
    }

    std::vector<std::optional<i64>> mLeftKeys, mRightKeys;
    bool mOffersIndexes = true;
};

// A table in memory whose records hold the keys in a nullable field "k" of the type (nullopt: NULL).
inline smart_ptr<Table> MakeKeyTable(JoinDatabase* db, const char* name, u32 id, u32 type,
                                     const std::vector<std::optional<i64>>& keys) {
    smart_ptr<Table> t = test::MakeMemoryTable(db, name, id);
    smart_ptr<I_Field> k = t->CreateField(String("k"), type, 1, nullptr);
    for (const std::optional<i64>& key : keys)
        test::AddThroughBuffer(*t, [&] {
            if (key)
                k->get_Value()->put_LLong(*key);
            else
                test::FieldEx(k)->put_IsNull(true, kForAdd);
        });
    test::FieldEx(k)->SetIndexedFlag(true);
    return t;
}

// The key index of a side: the index of its table's field "k".
inline smart_ptr<I_IndexIterator> KeyIndexOf(I_Table* table) {
    auto* t = dynamic_cast<Table*>(table);
    smart_ptr<I_Field> k = t ? t->get_Field(String("k")) : nullptr;
    if (!k) return nullptr;
    I_Index* index = k->get_FldStorage()->EnsureIndex(true);
    return index ? index->CreateIterator() : nullptr;
}

// Installs the test's key indexes for one test: those of the KeyLink's tables, when it offers them.
struct KeyIndexesInstalled {
    KeyIndexesInstalled() { SetValueLinkKeyIndexMaker(&Make); }
    ~KeyIndexesInstalled() { SetValueLinkKeyIndexMaker(nullptr); }
    static smart_ptr<I_IndexIterator> Make(I_Link* link, I_Table* table, bool) {
        auto* keys = dynamic_cast<KeyLink*>(link);
        if (!keys || !keys->mOffersIndexes) return nullptr;
        return KeyIndexOf(table);
    }
};

// The rows SQL gives for a pair: from the link's partners of each left record.
inline Rows ReferenceRows(Link2Ex_Imp& link, I_Table* leftTable, I_Table* rightTable, const RowSetPtr& left,
                          const RowSetPtr& right, u32 type) {
    Rows rows;
    std::set<REC_ID> matched;
    const std::vector<REC_ID> lefts = Ids(left), rights = Ids(right);
    const std::set<REC_ID> rightSet(rights.begin(), rights.end());
    if (type == kCrossJoin) {
        for (REC_ID l : lefts)
            for (REC_ID r : rights) rows.push_back({l, r});
        return SortedRows(rows);
    }
    for (REC_ID l : lefts) {
        bool any = false;
        const std::vector<REC_ID> partners = Ids(link.FindLinked(l, smart_ptr<const I_Table>(leftTable),
                                                                 smart_ptr<const I_Table>(rightTable), kFromParentToChild));
        for (REC_ID x : partners)
            if (rightSet.count(x)) {
                rows.push_back({l, x});
                matched.insert(x);
                any = true;
            }
        // A full join keeps a left record whose partners all lie outside the right set only under an
        // own condition of the right alias (the right set's other restrictions come from WHERE).
        if (!any && (type == kLeftOuterJoin || (type == kFullOuterJoin && partners.empty()))) rows.push_back({l, 0});
    }
    if (type == kRightOuterJoin || type == kFullOuterJoin)
        for (REC_ID r : rights)
            if (!matched.count(r)) rows.push_back({0, r});
    return SortedRows(rows);
}

// Person (4 rows) and Phone (5 rows) over one-to-many link 7: 1-1, 1-2, 2-3, 4-4.
struct PersonPhoneLinked : ::testing::Test {
    void SetUp() override {
        db = smart_ptr<JoinDatabase>(new JoinDatabase());
        person = MakeTable(db.get(), "Person", 1, 4);
        phone = MakeTable(db.get(), "Phone", 2, 5);
        link = MakeLink(Kind::k1M, db.get(), 7, person.get(), phone.get());
        link->Create();
        for (auto [l, r] : {std::pair<REC_ID, REC_ID>{1, 1}, {1, 2}, {2, 3}, {4, 4}}) link->LinkRecords({l, r});
    }
    HooksInstalled hooks;
    smart_ptr<JoinDatabase> db;
    smart_ptr<Table> person, phone;
    smart_ptr<Binary_Link_Imp> link;
};

}  // namespace brik::jointest
