// A database object on disk driven by a seeded workload with a model of its schema, records and
// links, for the power-cut and I/O-error tests at database level: tables "parent" and "child"
// (an object pointer into "parent", and a stored binary link "owns", parent One to child Many)
// made at the start, tables "d<n>" made and dropped on the way; records added, changed and deleted
// with indexed, long and pointer values; pairs linked and unlinked; flushes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "../LogicalFile/CrashDatabase.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Files/Location.h"
#include "Services/Logs/KernelLogs.h"
#include "Interfaces/I_TableStorage.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Properties/Properties.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Values/Value_Numeric.h"

namespace brik::test {

struct DbRow {
    i32 k = 0;
    std::string t;  // "" and tNull for NULL
    bool tNull = true;
    u32 p = 0;  // child only: 0 for NULL
    bool operator==(const DbRow& o) const { return k == o.k && tNull == o.tNull && t == o.t && p == o.p; }
};
using DbTableModel = std::map<REC_ID, DbRow>;
// Table name to records; the pairs of the binary link stand under kPairsEntry, one row per pair
// keyed PairKey(parent, child), with k the parent and p the child.
using DbModel = std::map<std::string, DbTableModel>;
inline const std::string kPairsEntry = "~owns";
inline REC_ID PairKey(REC_ID parent, REC_ID child) { return parent * 65536u + child; }

// The mode and byte order of the databases the next drivers create.
inline u16 gDriverMode = 4;

class DatabaseDriver {
  public:
    explicit DatabaseDriver(std::string path) : mPath(std::move(path)) {}
    ~DatabaseDriver() { Abandon(); }
    DatabaseDriver(const DatabaseDriver&) = delete;
    DatabaseDriver& operator=(const DatabaseDriver&) = delete;

    void Create(bool foreign) {
        mDb = NewObject();
        mDb->put_Mode(gDriverMode);
        mDb->put_SegmentSize(4096u << (gDriverMode % 3));
        mDb->put_BigEndian(foreign);
        mDb->Create();
    }
    void Open() {
        mDb = NewObject();
        mDb->Open();
    }
    void Flush() { mDb->Flush(); }
    void Close() {
        mDb->Close();
        mDb = nullptr;
    }
    // What a crashed run leaves, dropped with every failure swallowed.
    void Abandon() {
        if (!mDb) return;
        try {
            mDb->Close();
        } catch (...) {
        }
        mDb = nullptr;
    }
    I_Database* File() const { return mDb && mDb->get_IsOpen() ? mDb.get() : nullptr; }
    I_Database& Db() const { return *mDb; }
    Table* T(const std::string& name) const { return dynamic_cast<Table*>(mDb->get_Table(String(name.c_str())).get()); }

    // ---- schema
    void MakeStartTables() {
        smart_ptr<I_Table> parent = mDb->CreateTable(String("parent"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(parent, String("k"), 8, kFldIndexed | kFldUnique, String());
        CreateTextField(parent, String("t"), 64, kFldNullable, String());
        smart_ptr<I_Table> child = mDb->CreateTable(String("child"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(child, String("k"), 8, kFldIndexed | kFldUnique, String());
        CreateTextField(child, String("t"), 64, kFldNullable, String());
        CreateObjectPtr(child, String("p"), parent, kOnDelete_SetNull, kFldNullable, String("child_parent"));
        smart_ptr<I_PropertyContainer> owns = Create_Binary_Link_Properties(
            parent, child, kLinkSide_One, kLinkSide_Many, kOnDelete_SetNull, kStorage_Default, kLinkStorage_Ordinary);
        dynamic_cast<Database_imp*>(mDb.get())->CreateLink(String("owns"), kBinaryLink, owns.get(), false, 1);
    }
    Link2Ex_Imp* Owns() const { return dynamic_cast<Link2Ex_Imp*>(mDb->get_Link(String("owns")).get()); }
    void Link(REC_ID parent, REC_ID child) { Owns()->LinkRecords({parent, child}); }
    void Unlink(REC_ID parent, REC_ID child) { Owns()->UnlinkRecords({parent, child}); }
    void MakeTable(const std::string& name) {
        smart_ptr<I_Table> t = mDb->CreateTable(String(name.c_str()), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("k"), 8, kFldIndexed | kFldUnique, String());
        CreateTextField(t, String("t"), 64, kFldNullable, String());
    }
    void DropTable(const std::string& name) { mDb->DropTable(mDb->get_Table(String(name.c_str()))); }

    // ---- records
    REC_ID Add(const std::string& table, const DbRow& row) {
        Table* t = T(table);
        t->SetBlank(kForAdd);
        Put(t, row, kForAdd);
        return t->AddRecord();
    }
    void Change(const std::string& table, REC_ID r, const DbRow& row) {
        Table* t = T(table);
        EXPECT_TRUE(t->put_RecID(r));
        Put(t, row, kForUpdate);
        t->UpdateRecord(r);
    }
    void Delete(const std::string& table, REC_ID r) { T(table)->DeleteRecord(r); }

    // Every user table with its records, read through the fields.
    DbModel ReadAll() const {
        DbModel model;
        for (u32 i = 1; i <= mDb->get_TableCount(); ++i) {
            auto* t = dynamic_cast<Table*>(mDb->get_Table(i).get());
            if (!t) continue;
            DbTableModel& rows = model[std::string(t->get_Name().getBufferUtf8())];
            const u32 physical = t->get_TableStorage()->get_PhysicalRecordCount();
            for (REC_ID r = 1; r <= physical; ++r) {
                if (!t->get_TableStorage()->get_RecordExists(r)) continue;
                t->put_RecID(r);
                DbRow row;
                row.k = F(t, "k")->get_Value()->get_Long();
                row.tNull = F(t, "t")->get_IsNull();
                if (!row.tNull) row.t = F(t, "t")->get_Value()->get_String().getBufferUtf8();
                if (Field_Imp* p = F(t, "p")) row.p = p->get_IsNull() ? 0 : p->get_Value()->get_ULong();
                rows[r] = row;
            }
        }
        if (Link2Ex_Imp* owns = Owns()) {
            DbTableModel& pairs = model[kPairsEntry];
            for (const auto& [parent, row] : model["parent"]) {
                smart_ptr<I_RowSet> children = owns->FindLinkedFrom1ToMany(parent);
                smart_ptr<I_SetIterator> it = children ? children->MakeNewIterator() : nullptr;
                for (REC_ID c = it ? it->FirstItem() : 0; c != 0; c = it->NextItem())
                    pairs[PairKey(parent, c)] = DbRow{static_cast<i32>(parent), std::string(), true, c};
            }
        }
        return model;
    }
    // Each table's storage and the volumes check themselves.
    bool Diagnose() const {
        bool sound = true;
        for (u32 i = 1; i <= mDb->get_TableCount(); ++i)
            if (smart_ptr<I_Table> t = mDb->get_Table(i)) sound = t->get_TableStorage()->Diagnose(nullptr) && sound;
        if (Link2Ex_Imp* owns = Owns()) sound = owns->Diagnose(nullptr, kVerbose_None) && sound;
        auto* imp = dynamic_cast<Database_imp*>(mDb.get());
        return imp->get_Storage()->Diagnose(nullptr, 4) && sound;
    }

  private:
    smart_ptr<I_Database> NewObject() const {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
        db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str())));
        return db;
    }
    static Field_Imp* F(Table* t, const char* name) {
        WarningsModeSaver quiet(0);
        return dynamic_cast<Field_Imp*>(t->get_Field(String(name)).get());
    }
    static void Put(Table* t, const DbRow& row, EValueAccess access) {
        F(t, "k")->get_Value(access)->put_Long(row.k);
        if (row.tNull) F(t, "t")->put_IsNull(true, access);
        else F(t, "t")->get_Value(access)->put_String(String(row.t.c_str()));
        if (Field_Imp* p = F(t, "p")) {
            if (row.p == 0) p->put_IsNull(true, access);
            else p->put_Value(smart_ptr<I_Value>(new Value_objectptr(row.p)));
        }
    }

    std::string mPath;
    smart_ptr<I_Database> mDb;
};

// The seeded workload over a driver; the model follows every change, and each flush records it.
class DatabaseWorkload : public FlushedStates<DbModel> {
  public:
    DatabaseWorkload(u64 seed, DatabaseDriver& db) : mRng(seed), mDb(db) {}

    void Populate() {
        mDb.MakeStartTables();
        mModel["parent"];
        mModel["child"];
        mModel[kPairsEntry];
        for (int i = 0; i < 30; ++i) Insert("parent");
        for (int i = 0; i < 30; ++i) Insert("child");
        Flush();
    }

    // Without flushes the step never flushes on its own (the caller flushes).
    void Step(bool flushes = true) {
        u32 op = Below(13);
        if (!flushes && op == 0) op = 3;
        if (op == 0) {
            Flush();
        } else if (op == 12) {
            LinkOrUnlink();
        } else if (op == 1) {
            if (Dynamic().size() < 3) {
                const std::string name = "d" + std::to_string(mNextTable++);
                mDb.MakeTable(name);
                mModel[name];
                for (int i = 0; i < 5; ++i) Insert(name);
            } else {
                Insert(AnyTable());
            }
        } else if (op == 2) {
            const std::vector<std::string> dynamic = Dynamic();
            if (dynamic.empty()) return;
            const std::string name = dynamic[Below(static_cast<u32>(dynamic.size()))];
            mDb.DropTable(name);
            mModel.erase(name);
        } else {
            const std::string table = AnyTable();
            const u32 batch = 1 + Below(15);
            for (u32 i = 0; i < batch; ++i) {
                if (op < 6 || mModel[table].empty()) Insert(table);
                else if (op < 8 && table != "parent") Delete(table);
                else Change(table);
            }
        }
    }

    void Flush() {
        mAttempted = mModel;
        Flushed([this] { mDb.Flush(); }, mModel);
    }
    // The state the last flush wrote, whether it succeeded or not: a flush that fails after its
    // pages are durable (while the journal is emptied) leaves that state.
    const DbModel& LastAttempt() const { return mAttempted; }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }

    std::vector<std::string> Dynamic() const {
        std::vector<std::string> names;
        for (const auto& [name, rows] : mModel)
            if (name[0] == 'd') names.push_back(name);
        return names;
    }
    std::string AnyTable() {
        std::vector<std::string> names;
        for (const auto& [name, rows] : mModel)
            if (name != kPairsEntry) names.push_back(name);
        return names[Below(static_cast<u32>(names.size()))];
    }

    // A few pairs linked (children without a parent in the link) or unlinked.
    void LinkOrUnlink() {
        DbTableModel& pairs = mModel[kPairsEntry];
        const DbTableModel& parents = mModel["parent"];
        const DbTableModel& children = mModel["child"];
        const u32 batch = 1 + Below(6);
        for (u32 i = 0; i < batch; ++i) {
            if (!pairs.empty() && Below(3) == 0) {
                auto it = pairs.lower_bound(Below(static_cast<u32>(pairs.rbegin()->first)) + 1);
                if (it == pairs.end()) it = pairs.begin();
                mDb.Unlink(static_cast<REC_ID>(it->second.k), it->second.p);
                pairs.erase(it);
                continue;
            }
            if (parents.empty() || children.empty()) return;
            const REC_ID parent = Pick(parents);
            const REC_ID child = Pick(children);
            if (ParentOf(child) != 0) continue;
            mDb.Link(parent, child);
            pairs[PairKey(parent, child)] = DbRow{static_cast<i32>(parent), std::string(), true, child};
        }
    }
    REC_ID ParentOf(REC_ID child) const {
        for (const auto& [key, row] : mModel.at(kPairsEntry))
            if (row.p == child) return static_cast<REC_ID>(row.k);
        return 0;
    }

    DbRow NewRow(const std::string& table) {
        DbRow row;
        row.k = mNextKey++;
        const u32 length = Below(4) == 0 ? 0 : 1 + Below(Below(6) == 0 ? 3000 : 60);
        row.tNull = length == 0;
        row.t = row.tNull ? std::string() : std::string(length, static_cast<char>('a' + Below(26)));
        if (table == "child") {
            const DbTableModel& parents = mModel["parent"];
            if (!parents.empty() && Below(5) != 0) {
                auto it = parents.lower_bound(1 + Below(parents.rbegin()->first));
                row.p = (it == parents.end() ? parents.begin() : it)->first;
            }
        }
        return row;
    }

    REC_ID Pick(const DbTableModel& rows) {
        auto it = rows.lower_bound(1 + Below(rows.rbegin()->first));
        return it == rows.end() ? rows.begin()->first : it->first;
    }

    void Insert(const std::string& table) {
        const DbRow row = NewRow(table);
        mModel[table][mDb.Add(table, row)] = row;
    }
    void Delete(const std::string& table) {
        const REC_ID r = Pick(mModel[table]);
        mDb.Delete(table, r);
        mModel[table].erase(r);
        // The link lets go of a deleted child.
        if (table == "child")
            if (const REC_ID parent = ParentOf(r)) mModel[kPairsEntry].erase(PairKey(parent, r));
    }
    void Change(const std::string& table) {
        DbTableModel& rows = mModel[table];
        const REC_ID r = Pick(rows);
        DbRow row = NewRow(table);
        mDb.Change(table, r, row);
        rows[r] = row;
    }

    std::mt19937_64 mRng;
    DatabaseDriver& mDb;
    DbModel mModel;
    DbModel mAttempted;
    i32 mNextKey = 1;
    u32 mNextTable = 1;
};

}  // namespace brik::test
