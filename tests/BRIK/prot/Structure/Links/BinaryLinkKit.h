// Binary links over test tables: a disk database stand-in over a database storage, tables that
// keep their link lists and delete records with the table's delete sequence (links asked, then
// acting, then the record removed), and helpers to read what a link stores.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "LinkTestKit.h"
#include "Services/Seams/LinkTables.h"
#include "StoredTableKit.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"

namespace brik::binlinktest {

using linktest::Ids;
using linktest::SetOf;
using linktest::Sorted;
using linktest::TestTable;

inline u32 CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

inline std::u16string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorString().c_str();
    }
    return u"";
}

// A database over a database storage (or none), numbering the links' indexes.
class DiskDatabase : public test::FakeDatabase {
  public:
    explicit DiskDatabase(smart_ptr<I_DatabaseStorage> storage = nullptr) : FakeDatabase(std::move(storage)) {}
    u32 GetNextFileID(bool temporary) override { return temporary ? mNextTemporary-- : mNext++; }
    smart_ptr<I_Table> GetTableByID(u32 id) const override {
        auto it = mTables.find(id);
        return smart_ptr<I_Table>(it == mTables.end() ? nullptr : it->second);
    }
    std::map<u32, I_Table*> mTables;
    u32 mNext = 1;
    u32 mNextTemporary = 0xFFFFFFFFu;
};

// The tables' side of the links: link lists and the delete sequence of one record.
struct TableLinks {
    static std::map<I_Table*, std::vector<Binary_Link_Imp*>>& Lists() {
        static std::map<I_Table*, std::vector<Binary_Link_Imp*>> lists;
        return lists;
    }
    static void Add(I_Table* t, I_Link* l) {
        auto* link = dynamic_cast<Binary_Link_Imp*>(l);
        auto& list = Lists()[t];
        if (link && std::find(list.begin(), list.end(), link) == list.end()) list.push_back(link);
    }
    static void Remove(I_Table* t, I_Link* l) {
        auto& list = Lists()[t];
        list.erase(std::remove(list.begin(), list.end(), dynamic_cast<Binary_Link_Imp*>(l)), list.end());
    }
    static void Delete(I_Table* t, REC_ID r) {
        I_TableStorage* storage = t->get_TableStorage();
        if (!storage->get_RecordExists(r)) return;
        const std::vector<Binary_Link_Imp*> links = Lists()[t];
        for (Binary_Link_Imp* link : links)
            if (!link->IsDeletionAllowedFor(t, r, kFromParentToChild))
                throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_LinkName().c_str());
        for (Binary_Link_Imp* link : links) link->DeleteLinkedRecords(r, t);
        storage->RemoveRecord(r);
    }
    // The table's delete-all: every record checked, then the links act, then the records go.
    static void DeleteAll(I_Table* t) {
        I_TableStorage* storage = t->get_TableStorage();
        const std::vector<Binary_Link_Imp*> links = Lists()[t];
        std::vector<REC_ID> records;
        for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) records.push_back(r);
        for (Binary_Link_Imp* link : links)
            for (REC_ID r : records)
                if (!link->IsDeletionAllowedFor(t, r, kFromParentToChild))
                    throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_LinkName().c_str());
        for (Binary_Link_Imp* link : links) link->DeleteAllLinkedRecords(t);
        for (REC_ID r : records) storage->RemoveRecord(r);
    }
};

// Installs the tables' hooks for one test and takes them back after it.
struct HooksInstalled {
    HooksInstalled() {
        LinkTableHooks hooks;
        hooks.addLink = &TableLinks::Add;
        hooks.removeLink = &TableLinks::Remove;
        hooks.deleteRecord = &TableLinks::Delete;
        mFormer = SetLinkTableHooks(hooks);
        TableLinks::Lists().clear();
    }
    ~HooksInstalled() {
        SetLinkTableHooks(mFormer);
        TableLinks::Lists().clear();
    }
    LinkTableHooks mFormer;
};

enum class Kind { k11, k1M, kM1, kMM, k1M_Ordered, kM1_Ordered, kMM_Ordered };

inline const char* KindName(Kind k) {
    switch (k) {
        case Kind::k11: return "11";
        case Kind::k1M: return "1M";
        case Kind::kM1: return "M1";
        case Kind::kMM: return "MM";
        case Kind::k1M_Ordered: return "1M_WithOrder";
        case Kind::kM1_Ordered: return "M1_WithOrder";
        case Kind::kMM_Ordered: return "MM_WithOrder";
    }
    return "";
}

// A new link of the kind, not created.
inline smart_ptr<Binary_Link_Imp> MakeLink(Kind kind, I_Database* db, u32 id, I_Table* left, I_Table* right,
                                           EOnDeletion onDelete = kOnDelete_SetNull, u32 storage = kStorage_Default,
                                           bool temporary = false, u32 storageKind = kLinkStorage_Ordinary) {
    smart_ptr<I_Database> d(db);
    const String name(("L" + std::to_string(id)).c_str());
    Binary_Link_Imp* link = nullptr;
    switch (kind) {
        case Kind::k11: link = new Binary_Link_11(d, id, name, left, right, onDelete, storage, temporary, storageKind); break;
        case Kind::k1M: link = new Binary_Link_1M(d, id, name, left, right, onDelete, storage, temporary, storageKind); break;
        case Kind::kM1: link = new Binary_Link_M1(d, id, name, left, right, onDelete, storage, temporary, storageKind); break;
        case Kind::kMM: link = new Binary_Link_MM(d, id, name, left, right, onDelete, storage, temporary, storageKind); break;
        case Kind::k1M_Ordered:
            link = new Binary_Link_1M_WithOrder(d, id, name, left, right, onDelete, storage, temporary, storageKind);
            break;
        case Kind::kM1_Ordered:
            link = new Binary_Link_M1_WithOrder(d, id, name, left, right, onDelete, storage, temporary, storageKind);
            break;
        case Kind::kMM_Ordered:
            link = new Binary_Link_MM_WithOrder(d, id, name, left, right, onDelete, storage, temporary, storageKind);
            break;
    }
    return smart_ptr<Binary_Link_Imp>(link);
}

inline I_Link2_WithOrder* Ordered(Binary_Link_Imp* link) {
    return QueryInterfaceAs<I_Link2_WithOrder>(static_cast<I_Link*>(link), iid::I_Link2_WithOrder);
}

inline smart_ptr<ArraySet> ArrayOf(std::initializer_list<REC_ID> ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size()) + 1));
    for (REC_ID r : ids) set->Append(r);
    return set;
}

// Every pair the link reports, found from the left side over the left table's records.
inline std::set<std::pair<REC_ID, REC_ID>> PairsOf(Binary_Link_Imp& link, u32 leftRecords) {
    std::set<std::pair<REC_ID, REC_ID>> pairs;
    for (REC_ID l = 1; l <= leftRecords; ++l)
        for (REC_ID r : Ids(link.FindLinkedFrom1ToMany(l))) pairs.emplace(l, r);
    return pairs;
}

}  // namespace brik::binlinktest
