// A schema test database that also keeps tables and links the way the database does: tables by name
// and id, links by name, link ids drawn up from 1 (temporary ones down from 0xFFFFFFFF). Links are
// held uncounted, as the tables hold them.
#pragma once

#include <algorithm>
#include <vector>

#include "Interfaces/I_Link.h"
#include "Services/Seams/LinkTables.h"
#include "TableSchemaKit.h"

namespace brik::test {

class LinkTestDatabase : public SchemaTableDatabase {
  public:
    using SchemaTableDatabase::SchemaTableDatabase;
    // Over a database storage too (tables on disk).
    LinkTestDatabase(smart_ptr<I_Schema> schema, smart_ptr<I_DatabaseStorage> storage)
        : SchemaTableDatabase(std::move(schema)) {
        mStorage = std::move(storage);
    }

    // Tables stay held until Forget.
    void AddTable(smart_ptr<Table> table) { mTables.push_back(table); }
    void Forget() { mTables.clear(); }

    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (const smart_ptr<Table>& t : mTables)
            if (t->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(t.get());
        return nullptr;
    }
    smart_ptr<I_Table> GetTableByID(u32 id) const override {
        for (const smart_ptr<Table>& t : mTables)
            if (t->get_ID() == id) return smart_ptr<I_Table>(t.get());
        return nullptr;
    }
    I_Table* FindTable(const String& name) const override { return get_Table(name).get(); }
    smart_ptr<I_Link> get_Link(const String& name) const override {
        for (I_Link* link : mLinks)
            if (link->get_LinkName().caseCompare(name) == 0) return smart_ptr<I_Link>(link);
        return nullptr;
    }
    u32 get_LinkCount() const override { return static_cast<u32>(mLinks.size()); }

    void RegisterLink(I_Link* link) override {
        if (std::find(mLinks.begin(), mLinks.end(), link) == mLinks.end()) mLinks.push_back(link);
    }
    void UnregisterLink(I_Link* link) override { mLinks.erase(std::remove(mLinks.begin(), mLinks.end(), link), mLinks.end()); }
    void RenameLink(I_Link*, const String&, const String&) override {}
    // The link leaves its tables and the registry.
    void DropLink(I_Link* link) override {
        for (u32 branch : {1u, 2u})
            if (smart_ptr<I_Table> t = link->get_Table(branch)) RemoveLinkFromTable(t.get(), link);
        UnregisterLink(link);
    }
    u32 GetNextLinkID(bool temporary) override { return temporary ? mNextTemporaryLinkID-- : mNextLinkID++; }

    std::vector<smart_ptr<Table>> mTables;
    std::vector<I_Link*> mLinks;
    u32 mNextLinkID = 1;
    u32 mNextTemporaryLinkID = 0xFFFFFFFFu;
};

}  // namespace brik::test
