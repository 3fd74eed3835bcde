// Deleting and updating through binary links: the on-delete action and the owner decide whether a
// record may go and what becomes of its partners.
#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/LinkTables.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"

namespace brik {

namespace {

[[noreturn]] void MissingTable(const char* file, u32 line, const char* text) {
    ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, file, text, line, text);
}

}  // namespace

std::vector<Binary_Link_Imp::Side> Binary_Link_Imp::DeletionSides(I_Table* table, const char*, bool raises) const {
    if (mLeft != mRight) {
        if (table == mLeft) return {kLeft};
        if (table == mRight) return {kRight};
        if (raises) throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), mName.c_str());
        return {};
    }
    if (table != mLeft) {
        if (raises) throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), mName.c_str());
        return {};
    }
    if (mLeftType == kLinkSide_One) return {kLeft};
    if (mRightType == kLinkSide_One) return {kRight};
    return {kRight, kLeft};
}

bool Binary_Link_Imp::IsDeletionAllowedOfSide(Side side, REC_ID record) const {
    // False exactly where the deletion of the side would refuse with 0x81521.
    if (mOnDelete == kOnDelete_Cascade && BothMany()) return false;
    if (mOnDelete != kOnDelete_Restrict) return true;
    if (!mOwner) return false;
    return mOwner != TableOf(side) || PartnerCount(side, record) == 0;
}

bool Binary_Link_Imp::IsDeletionAllowedFor(I_Table* table, REC_ID record, ERecursionDirection) {
    GlobalEngineLocker lock;
    if (!table) MissingTable(__FILE__, __LINE__, "Binary_Link::IsDeletionAllowedFor");
    // A recursive link answers for the very sides its deletion acts on, whatever the direction.
    for (Side side : DeletionSides(table, "", false)) {
        const bool allowed = side == kLeft ? IsDeletionAllowedFor_Left(record) : IsDeletionAllowedFor_Right(record);
        if (!allowed) return false;
    }
    return true;
}

void Binary_Link_Imp::DeleteLinkedRecords(REC_ID record, I_Table* table) {
    GlobalEngineLocker lock;
    if (!table) MissingTable(__FILE__, __LINE__, "inTable == nullptr");
    for (Side side : DeletionSides(table, "", true)) {
        if (side == kLeft)
            DeleteLinkedRecords_Left(record);
        else
            DeleteLinkedRecords_Right(record);
    }
}

void Binary_Link_Imp::DeleteLinkedOfSide(Side side, REC_ID record) {
    const std::vector<REC_ID> partners = PartnerList(side, record);
    auto unlinkAll = [&] {
        for (REC_ID partner : partners)
            UnlinkRecords(side == kLeft ? LinkedPair{record, partner} : LinkedPair{partner, record});
    };
    switch (mOnDelete) {
        case kOnDelete_SetNull:
        case kOnDelete_Default:
            unlinkAll();
            return;
        case kOnDelete_Cascade: {
            if (BothMany()) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
            if (!mOwner) throw xLinkError(ERR_LINK_WRONG_OWNER);
            unlinkAll();
            if (mOwner != TableOf(side)) return;
            I_Table* other = TableOf(side == kLeft ? kRight : kLeft);
            for (REC_ID partner : partners) DeleteTableRecord(other, partner);
            return;
        }
        case kOnDelete_Restrict:
            if (!mOwner) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
            if (mOwner == TableOf(side) && !partners.empty())
                throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
            unlinkAll();
            return;
        default:
            return;
    }
}

void Binary_Link_Imp::DeleteAllLinkedRecords(I_Table* table) {
    GlobalEngineLocker lock;
    if (!table) MissingTable(__FILE__, __LINE__, "inTableA != nullptr");
    switch (mOnDelete) {
        case kOnDelete_Cascade: {
            if (table != mLeft && table != mRight)
                throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), mName.c_str());
            // Partners go only when the emptied table owns them, as for one record; a link of a
            // table with itself loses every record with the table anyway.
            if (mOwner != table || mLeft == mRight) break;
            const Side side = table == mLeft ? kLeft : kRight;
            I_Table* other = TableOf(side == kLeft ? kRight : kLeft);
            smart_ptr<I_RowSet> partners = ScanSide(side);
            if (!partners) break;
            smart_ptr<I_SetIterator> it = partners->MakeNewIterator();
            std::vector<REC_ID> ids;
            for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) ids.push_back(r);
            for (REC_ID r : ids) DeleteTableRecord(other, r);
            break;
        }
        case kOnDelete_Restrict:
            if (!mOwner) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
            if (mOwner == table && ScanSide(table == mLeft ? kLeft : kRight))
                throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mName.c_str());
            break;
        default:
            break;
    }
    ClearKeyValues();
    ThrowOut();
    Create();
}

void Binary_Link_Imp::UpdateLinkedRecords(I_Table* table) {
    GlobalEngineLocker lock;
    if (!table) MissingTable(__FILE__, __LINE__, "Binary_Link::UpdateLinkedRecords");
}

bool Binary_Link_Imp::IsUpdateAllowedFor(I_Table* table) {
    GlobalEngineLocker lock;
    if (!table) MissingTable(__FILE__, __LINE__, "Binary_Link::IsUpdateAllowedFor");
    return true;
}

}  // namespace brik
