// The sort-merge walks of a pair: the link's key indexes on both tables walked in key order, equal
// keys matched. Rows go through the executor's orientation rule.
#include "Exceptions/Exceptions.h"
#include "Nodes/Joins/JoinPairExecutor.h"

namespace brik {

namespace {

// The next record in key order; newKey is set when the key changed or the index ended.
REC_ID NextRecID(I_IndexIterator* it, bool& newKey) {
    bool starts = false;
    const REC_ID r = it->Next(&starts);
    newKey = starts || r == 0;
    return r;
}

}  // namespace

void JoinPairExecutor::MakeProbe(I_IndexIterator* from, I_IndexIterator* sought) {
    smart_ptr<I_Value> fromKey = from->get_ValueTemplate();
    smart_ptr<I_Value> soughtKey = sought->get_ValueTemplate();
    if (!fromKey || !soughtKey) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index key of a join");
    mKey = fromKey->Clone(false);
    mProbe = fromKey->get_Type() == soughtKey->get_Type() ? mKey : soughtKey->Clone(false);
}

bool JoinPairExecutor::ReadKeyIntoProbe(I_IndexIterator* from) {
    from->GetValue(mKey.get());
    // A NULL key links to nothing, not to the other side's NULL keys.
    if (mKey->get_IsNull()) return false;
    KeyIntoProbe();
    return true;
}

void JoinPairExecutor::KeyIntoProbe() {
    if (mProbe.get() != mKey.get()) mProbe->Assign(*mKey);
}

REC_ID JoinPairExecutor::SeekKey(I_IndexIterator* sought, bool* end) {
    bool pastEnd = false;
    const REC_ID r = sought->Seek(mProbe.get(), &pastEnd);
    *end = r == 0 && pastEnd;
    return r;
}

REC_ID JoinPairExecutor::SeekRecordKey(REC_ID record, bool* end) {
    mKey->put_ULong(record);
    KeyIntoProbe();
    return SeekKey(mRightIterator.get(), end);
}

void JoinPairExecutor::InnerSortMerge(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    mLeftRec = mLeftIterator->First();
    mRightRec = mLeftRec ? mRightIterator->First() : 0;
    if (mLeftRec != 0 && mRightRec != 0) {
        const bool lu = mLeftIterator->get_IsUnique();
        const bool ru = mRightIterator->get_IsUnique();
        const bool binary = mLink->get_Kind() == kBinaryLink;
        if (lu && ru) {
            if (binary)
                WalkBinaryLinkIndex();
            else
                MergeByIndex(true);
        } else if (lu) {
            if (mLeftByRecID)
                MergeByLeftRecords();
            else
                MergeByIndex(true);
        } else if (ru) {
            MergeByIndex(false);
        } else if (binary) {
            WalkLeftIndexOfBinaryLink();
        } else {
            MergeWithRewind();
        }
    }
    EndStep(step, "(Sort Merge)");
}

// One side's index drives, the other's is sought for each of its keys (the same walk from either
// side; pairs are always added as (left, right)).
void JoinPairExecutor::MergeByIndex(bool leftDrives) {
    const RowSetPtr driverSet = leftDrives ? Left() : Right();
    const RowSetPtr soughtSet = leftDrives ? Right() : Left();
    I_IndexIterator* driver = leftDrives ? mLeftIterator.get() : mRightIterator.get();
    I_IndexIterator* sought = leftDrives ? mRightIterator.get() : mLeftIterator.get();
    REC_ID& current = leftDrives ? mLeftRec : mRightRec;
    MakeProbe(driver, sought);
    mLeftCount = driverSet->get_Count();
    while (true) {
        if (driverSet->Include(current)) {
            --mLeftCount;
            bool end = false;
            REC_ID r = ReadKeyIntoProbe(driver) ? SeekKey(sought, &end) : 0;
            if (r != 0) {
                bool newKey = false;
                do {
                    if (soughtSet->Include(r)) {
                        if (leftDrives) Add(current, r);
                        else Add(r, current);
                    }
                    r = NextRecID(sought, newKey);
                    if (r == 0) return;
                } while (!newKey);
            } else if (end) {
                return;
            }
        }
        current = driver->NextValue();
        if (current == 0 || mLeftCount == 0) return;
    }
}

void JoinPairExecutor::MergeWithRewind() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    MakeProbe(mLeftIterator.get(), mRightIterator.get());
    mLeftCount = left->get_Count();
    smart_ptr<I_IndexIterator> saved = mRightIterator->Clone();
    while (true) {
        if (left->Include(mLeftRec) && ReadKeyIntoProbe(mLeftIterator.get())) {
            --mLeftCount;
            bool end = false;
            mRightRec = SeekKey(mRightIterator.get(), &end);
            if (end) return;
            saved->Assign(mRightIterator.get());
            if (mRightRec != 0) {
                bool newKey = false;
                do {
                    if (right->Include(mRightRec)) Add(mLeftRec, mRightRec);
                    mRightRec = NextRecID(mRightIterator.get(), newKey);
                } while (!newKey);
            }
        }
        bool newLeftKey = false;
        mLeftRec = NextRecID(mLeftIterator.get(), newLeftKey);
        if (!newLeftKey) mRightIterator->Assign(saved.get());
        if (mLeftRec == 0 || mLeftCount == 0) return;
    }
}

void JoinPairExecutor::MergeByLeftRecords() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    MakeProbe(mLeftIterator.get(), mRightIterator.get());
    smart_ptr<I_SetIterator> it = left->MakeNewIterator();
    if (!it) return;
    for (REC_ID l = it->FirstItem(); l != 0; l = it->NextItem()) {
        mLeftRec = l;
        bool end = false;
        REC_ID r = SeekRecordKey(l, &end);
        if (r != 0) {
            bool newKey = false;
            do {
                if (right->Include(r)) Add(l, r);
                r = NextRecID(mRightIterator.get(), newKey);
                if (r == 0) return;
            } while (!newKey);
        } else if (end) {
            return;
        }
    }
}

void JoinPairExecutor::WalkBinaryLinkIndex() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    const bool walksRight = mLink->get_Table(1).get() == mPair.mLeft.mTable.get();
    I_IndexIterator* it = walksRight ? mRightIterator.get() : mLeftIterator.get();
    smart_ptr<I_Value> value = it->get_ValueTemplate()->Clone(false);
    mLeftCount = left->get_Count();
    // Each entry is a record of the walked table with its partner as value.
    for (REC_ID record = it->First(); record != 0; record = it->Next(nullptr)) {
        it->GetValue(value.get());
        const REC_ID partner = value->get_ULong();
        const REC_ID l = walksRight ? partner : record;
        const REC_ID r = walksRight ? record : partner;
        if (left->Include(l)) {
            --mLeftCount;
            if (right->Include(r)) Add(l, r);
            if (mLeftCount == 0) return;
        }
    }
}

void JoinPairExecutor::WalkLeftIndexOfBinaryLink() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    smart_ptr<I_Value> value = mLeftIterator->get_ValueTemplate()->Clone(false);
    for (REC_ID l = mLeftRec; l != 0; l = mLeftIterator->Next(nullptr)) {
        if (!left->Include(l)) continue;
        mLeftIterator->GetValue(value.get());
        const REC_ID r = value->get_ULong();
        if (right->Include(r)) Add(l, r);
    }
}

void JoinPairExecutor::LeftSortMerge(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    mLeftRec = mLeftIterator->First();
    if (mLeftRec != 0) {
        mRightRec = mRightIterator->First();
        if (mRightRec == 0) {
            AddLeftWithNullRight(Left());
        } else if (mLeftIterator->get_IsUnique() && !mRightIterator->get_IsUnique() && mLeftByRecID) {
            LeftMergeByLeftRecords();
        } else {
            LeftMergeWithRewind();
        }
    }
    AddUnvisitedLeftWithNull();
    EndStep(step, "(Sort Merge)");
}

void JoinPairExecutor::AddUnvisitedLeftWithNull() {
    // An index need not list the records whose key is NULL: a left record the walk never met is
    // still kept, with a null partner.
    const RowSetPtr left = Left();
    if (!left) return;
    const u32 column = mSwapped ? 1 : 0;
    RowSetPtr met = left->Clone(false);
    for (u32 row = 0; row < mStorage->get_RecordCount(); ++row) {
        const REC_ID l = mStorage->get_RecID(row, column);
        if (l != 0) met->Append(l);
    }
    ForEachRecord(left->Difference(met), [&](REC_ID l) { Add(l, 0); });
}

void JoinPairExecutor::LeftMergeWithRewind() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    MakeProbe(mLeftIterator.get(), mRightIterator.get());
    mLeftCount = left->get_Count();
    smart_ptr<I_IndexIterator> saved = mRightIterator->Clone();
    while (true) {
        if (left->Include(mLeftRec) && !ReadKeyIntoProbe(mLeftIterator.get())) {
            --mLeftCount;
            Add(mLeftRec, 0);
        } else if (left->Include(mLeftRec)) {
            --mLeftCount;
            bool end = false;
            mRightRec = SeekKey(mRightIterator.get(), &end);
            if (end) {
                // No right key remains: the rest of the left records have no partner.
                for (REC_ID l = mLeftRec; l != 0; l = mLeftIterator->Next(nullptr))
                    if (left->Include(l)) Add(l, 0);
                return;
            }
            saved->Assign(mRightIterator.get());
            if (mRightRec != 0) {
                bool newKey = false;
                bool added = false;
                do {
                    if (right->Include(mRightRec)) {
                        Add(mLeftRec, mRightRec);
                        added = true;
                    }
                    mRightRec = NextRecID(mRightIterator.get(), newKey);
                } while (!newKey);
                if (!added) Add(mLeftRec, 0);
            } else {
                Add(mLeftRec, 0);
            }
        }
        bool newLeftKey = false;
        mLeftRec = NextRecID(mLeftIterator.get(), newLeftKey);
        if (!newLeftKey) mRightIterator->Assign(saved.get());
        if (mLeftRec == 0 || mLeftCount == 0) return;
    }
}

void JoinPairExecutor::LeftMergeByLeftRecords() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    MakeProbe(mLeftIterator.get(), mRightIterator.get());
    smart_ptr<I_SetIterator> it = left->MakeNewIterator();
    if (!it) return;
    for (REC_ID l = it->FirstItem(); l != 0; l = it->NextItem()) {
        mLeftRec = l;
        bool end = false;
        REC_ID r = SeekRecordKey(l, &end);
        if (end) {
            for (; l != 0; l = it->NextItem()) Add(l, 0);
            return;
        }
        if (r != 0) {
            bool newKey = false;
            bool added = false;
            do {
                if (right->Include(r)) {
                    Add(l, r);
                    added = true;
                }
                r = NextRecID(mRightIterator.get(), newKey);
            } while (r != 0 && !newKey);
            if (!added) Add(l, 0);
        } else {
            Add(l, 0);
        }
    }
}

void JoinPairExecutor::RightSortMerge(Node_Explain* explainParent) {
    smart_ptr<Node_Explain> step = StartStep(explainParent);
    mLeftRec = mLeftIterator->First();
    if (mLeftRec == 0) {
        AddRightWithNullLeft(Right());
    } else {
        mRightRec = mRightIterator->First();
        if (mRightRec != 0) {
            if (mLeftIterator->get_IsUnique() && !mRightIterator->get_IsUnique() && mLeftByRecID)
                RightMergeByLeftRecords();
            else
                RightNestedLoops(nullptr);
        }
    }
    EndStep(step, "(Sort Merge)");
}

void JoinPairExecutor::RightMergeByLeftRecords() {
    const RowSetPtr left = Left();
    const RowSetPtr right = Right();
    MakeProbe(mLeftIterator.get(), mRightIterator.get());
    RowSetPtr matched = right->Clone(false);
    smart_ptr<I_SetIterator> it = left->MakeNewIterator();
    if (it) {
        for (REC_ID l = it->FirstItem(); l != 0; l = it->NextItem()) {
            bool end = false;
            REC_ID r = SeekRecordKey(l, &end);
            if (r != 0) {
                bool newKey = false;
                do {
                    if (right->Include(r)) {
                        Add(l, r);
                        matched->Append(r);
                    }
                    r = NextRecID(mRightIterator.get(), newKey);
                } while (r != 0 && !newKey);
            } else if (end) {
                break;
            }
        }
    }
    RowSetPtr rest = right->Difference(matched);
    if (rest) AddRightWithNullLeft(rest);
}

}  // namespace brik
