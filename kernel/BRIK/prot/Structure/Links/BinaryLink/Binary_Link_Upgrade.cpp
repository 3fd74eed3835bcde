// Upgrading a binary link stored by an older file format, which kept every side as an index: a side
// that is a column now finds its pairs in an index file under the index side code of its side.
#include "Base/Invariant.h"
#include "IndexFactory/CreateIndex.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"

namespace brik {

bool Binary_Link_Imp::ConvertOldSide(Side side) {
    LogicalFile_Imp* column = mSides[side].column.get();
    if (!column) return false;
    smart_ptr<I_File> file = MakeFileOfCode(side == kLeft ? kLinkSideCode_LeftIndex : kLinkSideCode_RightIndex);
    if (!file || !file->get_Exists()) return false;
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    const u32 number = ex ? ex->GetNextFileID(mIsTemporary) : 0;
    String name(side == kLeft ? "binary_link_left_" : "binary_link_right_");
    name.addLLong(static_cast<i64>(number));
    const u16 otherType = side == kLeft ? mRightType : mLeftType;
    const u32 kind = (otherType != kLinkSide_One ? 1u : 0u) | 2u;
    smart_ptr<I_Value> prototype(new Value_ulong());
    smart_ptr<I_Index> index(CreateIndex(kind, nullptr, prototype, file, number, name, nullptr, nullptr));
    ZINVARIANT(index, "8: the index factory makes the unique and not-unique kinds");
    index->Open();
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
    for (REC_ID partner = it ? it->First() : 0; partner != 0; partner = it->Next(nullptr)) {
        it->GetValue(key.get());
        const REC_ID record = key->get_ULong();
        // A key of 0 names no record: nothing to carry over.
        if (record != 0) PutColumnEntry(side, record, partner);
    }
    it = nullptr;
    // The column is on disk before the index that could rebuild it goes.
    column->Flush();
    index->Close();
    index->ThrowOut();
    return true;
}

void Binary_Link_Imp::ConvertOldStorage() {
    GlobalEngineLocker lock;
    if (BothMany()) return;
    Open();
    if (SideIsColumn(kLeft) && SideIsColumn(kRight)) {
        if (ConvertOldSide(kLeft)) ConvertOldSide(kRight);
        return;
    }
    ConvertOldSide(SideIsColumn(kLeft) ? kLeft : kRight);
}

}  // namespace brik
