// A link (interface id 1001) as the kernel's services see it: its name.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;
struct I_Table;

struct I_Link : public I_Unknown {
    virtual const String& get_LinkName() const { throw xFeatureError(0xA000, "I_Link::get_LinkName"); }
    // The rest the schema services read. A temporary link is never stored nor dumped.
    virtual bool get_IsTemporary() const { throw xFeatureError(0xA000, "I_Link::get_IsTemporary"); }
    virtual u32 get_BranchCount() const { throw xFeatureError(0xA000, "I_Link::get_BranchCount"); }
    // The table of branch index (1-based), with a new reference.
    virtual smart_ptr<I_Table> get_Table(u32 index) const {
        (void)index;
        throw xFeatureError(0xA000, "I_Link::get_Table");
    }
    // What keys and foreign keys ask of the link behind them (record 0: the table's current record).
    virtual bool IsUpdateAllowedFor(I_Table* table, REC_ID r) {
        (void)table;
        (void)r;
        throw xFeatureError(0xA000, "I_Link::IsUpdateAllowedFor");
    }
    virtual bool IsDeletionAllowedFor(I_Table* table, REC_ID r) {
        (void)table;
        (void)r;
        throw xFeatureError(0xA000, "I_Link::IsDeletionAllowedFor");
    }
    virtual void UpdateLinkedRecords(I_Table* table, REC_ID r) {
        (void)table;
        (void)r;
        throw xFeatureError(0xA000, "I_Link::UpdateLinkedRecords");
    }
    virtual void DeleteLinkedRecords(I_Table* table, REC_ID r) {
        (void)table;
        (void)r;
        throw xFeatureError(0xA000, "I_Link::DeleteLinkedRecords");
    }
};

}  // namespace brik
