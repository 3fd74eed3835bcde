// A small table and field for the database tests, the maker that builds them, and the kernel
// started once for the program (own caches are sized as the process's).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arrays/Array.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/TableMaker.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Values/I_Value.h"

namespace brik::dbtest {

class KitField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KitField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit KitField(const char* name, I_Table* table = nullptr) : mName(name), mTable(table) {}
    I_Table* get_Table() const override { return mTable; }
    u32 get_Type() const override { return 0; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    const String& get_Name() const override { return mName; }
    I_IndexStyle* get_IndexStyle() const override { return mStyle; }
    void put_IndexStyle(I_IndexStyle* style) override { mStyle = style; }

    String mName;
    I_Table* mTable;
    I_IndexStyle* mStyle = nullptr;
};

// What the maker was asked, kept by the table it made.
class KitTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KitTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit KitTable(const TableMakeRequest& request) : mRequest(request), mName(request.name) {}
    ~KitTable() override;

    smart_ptr<I_Field> CreateField(const String& name, u32, u16, smart_ptr<I_PropertyContainer>) override {
        std::string text;
        for (const char16_t* p = name.c_str(); *p; ++p) text += static_cast<char>(*p);
        mFields.emplace_back(new KitField(text.c_str(), this));
        return mFields.back();
    }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        return index >= 1 && index <= mFields.size() ? mFields[index - 1] : nullptr;
    }
    u16 get_FieldCount() const override { return static_cast<u16>(mFields.size()); }
    const String& get_Name() const override { return mName; }
    u32 get_ID() const override { return mRequest.id; }
    bool get_IsTemporary() const override { return mRequest.kind != kTblPermanent; }
    u32 get_TableKind() const override { return mRequest.kind; }
    I_Database* get_Database() const override { return mRequest.database; }
    void CheckNamesForCaseChange(bool) const override {}
    void ApplyIdentsCaseSensitive(bool sensitive) override { mCaseRule = sensitive ? 1 : 0; }

    TableMakeRequest mRequest;
    String mName;
    std::vector<smart_ptr<I_Field>> mFields;
    int mCaseRule = -1;
};

// Set by a KitTable's destructor: whether the thread held the engine lock then.
inline int gLastTableDiedUnderLock = -1;
inline KitTable::~KitTable() { gLastTableDiedUnderLock = gIsGlobalLockTaken.get() ? 1 : 0; }

inline smart_ptr<I_Table> MakeKitTable(const TableMakeRequest& request) {
    return smart_ptr<I_Table>(new KitTable(request));
}

inline KitTable* AsKit(I_Table* table) { return dynamic_cast<KitTable*>(table); }

inline Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }

// Collects the kernel warnings logged while it lives, with warnings on for the thread.
class WarningsCapture {
  public:
    WarningsCapture() : mSaved(gWarningsMode.get()) {
        gWarnings = new ArrayOfClasses<String>();
        gWarningsMode.set(kLogToList);
    }
    ~WarningsCapture() {
        gWarningsMode.set(mSaved);
        gWarnings = nullptr;
    }
    std::vector<std::u16string> Entries() const {
        std::vector<std::u16string> out;
        for (u32 i = 0; i < gWarnings->get_Count(); ++i)
            out.emplace_back(gWarnings->get_ItemAt(i).c_str());
        return out;
    }

  private:
    unsigned short mSaved;
};

}  // namespace brik::dbtest
