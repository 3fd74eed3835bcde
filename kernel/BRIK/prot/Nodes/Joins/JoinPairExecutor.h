// Joins the two operands of one pair into a two-column join storage, by nested loops or by a walk
// over the link's key indexes, and the extension of join rows by further pairs.
#pragma once

#include "Interfaces/I_IndexIterator.h"
#include "Nodes/Joins/Join.h"

namespace brik {

enum EJoinStrategy : u32 { kNestedLoops = 1, kSortMerge = 2 };

// Runs the executor on the pair and gives its storage to the context.
void ExecutePair(JoinContext& context, JoinPair& pair, Node_Explain* explainParent);

// Calls f with each record of the set in set order; nothing for a null set.
template <class F>
void ForEachRecord(const RowSetPtr& set, F&& f) {
    if (!set) return;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    if (!it) return;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) f(r);
}

inline u32 CountOf(const RowSetPtr& set) { return set ? set->get_Count() : 0; }

// The join type seen from the other side: left and right outer swap, the others stay.
inline EJoinType FlipOuter(u32 type) {
    if (type == kLeftOuterJoin) return kRightOuterJoin;
    if (type == kRightOuterJoin) return kLeftOuterJoin;
    return EJoinType(type);
}

class JoinPairExecutor {
  public:
    explicit JoinPairExecutor(JoinPair& pair);

    void PrepareStorage();
    void Execute(Node_Explain* explainParent);
    u32 ChooseStrategy();

    smart_ptr<TableStorage_Join_Array> mStorage;
    u32 mWorkType;
    bool mSwapped = false;

  private:
    // Adds (l, r) in the orientation the pair was given in.
    void Add(REC_ID l, REC_ID r) {
        if (mSwapped)
            mStorage->AppendPair(r, l);
        else
            mStorage->AppendPair(l, r);
    }
    Link2Ex_Imp* LinkImp() const;
    RowSetPtr Partners(REC_ID l) const;
    RowSetPtr Left() const { return mPair.mLeft.mRowSet; }
    RowSetPtr Right() const { return mPair.mRight.mRowSet; }

    void InnerNestedLoops(Node_Explain* explainParent);
    void AddLinkedPartners(REC_ID l, const RowSetPtr& partners);
    void LeftNestedLoops(Node_Explain* explainParent);
    void RightNestedLoops(Node_Explain* explainParent);
    void FullNestedLoops(Node_Explain* explainParent);
    void CrossJoin(Node_Explain* explainParent);
    void AddLeftWithNullRight(const RowSetPtr& set);
    void AddRightWithNullLeft(const RowSetPtr& set);
    void AddLeftExcludedByOwnCondition();
    void AddRightExcludedByOwnCondition();

    // The walks over the link's key indexes.
    void InnerSortMerge(Node_Explain* explainParent);
    void LeftSortMerge(Node_Explain* explainParent);
    void RightSortMerge(Node_Explain* explainParent);
    void MergeByIndex(bool leftDrives);
    void MergeWithRewind();
    void MergeByLeftRecords();
    void WalkBinaryLinkIndex();
    void WalkLeftIndexOfBinaryLink();
    void LeftMergeWithRewind();
    void AddUnvisitedLeftWithNull();
    void LeftMergeByLeftRecords();
    void RightMergeByLeftRecords();
    // The probe for seeking the sought index with the key of the other one.
    void MakeProbe(I_IndexIterator* from, I_IndexIterator* sought);
    // The record of the sought index whose key equals the probe, moving forward; 0 when none, with
    // end set when the index is exhausted.
    REC_ID SeekKey(I_IndexIterator* sought, bool* end);
    // The key read from the iterator into the key object and converted into the probe; false for a
    // NULL key.
    bool ReadKeyIntoProbe(I_IndexIterator* from);
    void KeyIntoProbe();
    // The right index sought with a left record id as key (a link whose left key is the record id).
    REC_ID SeekRecordKey(REC_ID record, bool* end);

    void EndStep(const smart_ptr<Node_Explain>& step, const char* suffix);

    JoinPair& mPair;
    smart_ptr<I_Link> mLink;
    smart_ptr<I_IndexIterator> mLeftIterator;
    smart_ptr<I_IndexIterator> mRightIterator;
    bool mLeftByRecID = false;
    REC_ID mLeftRec = 0;
    REC_ID mRightRec = 0;
    u32 mLeftCount = 0;
    smart_ptr<I_Value> mKey;
    smart_ptr<I_Value> mProbe;
};

// The pair ordering of a join of several pairs: the start rule (inner joins only), then every pair
// after the first oriented so that its left alias is joined already; a pair with both aliases
// joined becomes a filter. A pass that places no pair raises 0x99513 "Join".
void ApplyStartRule(JoinPairs& pairs);
JoinPairs OrderPairs(JoinPairs& pairs);
// Turns the context's storage of P columns into one of P + 1 (a filter: P) by the pair.
void ExtendByPair(JoinContext& context, JoinPair& pair);

// Every record of the table, in record order; null without a storage.
RowSetPtr EveryRecordOf(I_Table* table);

// Whether a key of type from, converted into type to, keeps its order among the other keys and
// its equalities: only then can one index be sought with the other's keys.
bool KeyConversionKeepsOrder(u32 from, u32 to);

}  // namespace brik
