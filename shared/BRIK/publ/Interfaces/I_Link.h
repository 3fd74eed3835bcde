// A link (interface id 1001) as the kernel's services see it: its name.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Base/Types.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

class String;
struct I_Table;

struct I_Link : public I_Unknown {
    virtual const String& get_LinkName() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::get_LinkName"); }
    // The rest the schema services read. A temporary link is never stored nor dumped.
    virtual bool get_IsTemporary() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::get_IsTemporary"); }
    virtual u32 get_BranchCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::get_BranchCount"); }
    // The table of branch index (1-based), with a new reference.
    virtual smart_ptr<I_Table> get_Table(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::get_Table");
    }

    // What a table asks of the links in its link list before and while it changes records.
    virtual ELinkKind get_Kind() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::get_Kind"); }
    // Linked pairs.
    virtual u32 get_Count() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::get_Count"); }
    // Record 0: the table's record buffer (an insert).
    virtual bool IsUpdateAllowedFor(I_Table* table, REC_ID r, bool direction) {
        (void)table, (void)r, (void)direction;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::IsUpdateAllowedFor");
    }
    virtual bool IsDeletionAllowedFor(I_Table* table, REC_ID r, bool direction) {
        (void)table, (void)r, (void)direction;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::IsDeletionAllowedFor");
    }
    // The link's own rule (cascade, set null, restrict) for the records linked to r.
    virtual void DeleteLinkedRecords(REC_ID r, I_Table* table, bool direction) {
        (void)r, (void)table, (void)direction;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::DeleteLinkedRecords");
    }
    // Every record of the table goes at once.
    virtual void DeleteAllLinkedRecords(I_Table* table, bool direction) {
        (void)table, (void)direction;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::DeleteAllLinkedRecords");
    }
    // Record r changes while its old values are still stored.
    virtual void UpdateLinkedRecords(REC_ID r, I_Table* table, bool direction) {
        (void)r, (void)table, (void)direction;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Link::UpdateLinkedRecords");
    }
};

}  // namespace brik
