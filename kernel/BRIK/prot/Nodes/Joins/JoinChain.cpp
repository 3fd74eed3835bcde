// Joins of several pairs: the order in which each pair meets the tables joined before it, and the
// extension of the rows built so far by each further pair (nested loops only).
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Exceptions/Exceptions.h"
#include "Nodes/Joins/JoinPairExecutor.h"

namespace brik {

namespace {

[[noreturn]] void ThrowChainError() { throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "Join"); }

}  // namespace

void ApplyStartRule(JoinPairs& pairs) {
    std::unordered_set<const I_Table*> tables;
    for (const JoinPair& pair : pairs) {
        tables.insert(pair.mLeft.mTable.get());
        tables.insert(pair.mRight.mTable.get());
    }
    // A table joined twice or a pair closing a cycle: the given order stays.
    if (tables.size() != pairs.size() + 1) return;
    u32 smallest = 0xFFFFFFFFu;
    size_t start = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        for (const RowSetPtr* set : {&pairs[i].mLeft.mRowSet, &pairs[i].mRight.mRowSet}) {
            const u32 count = CountOf(*set);
            if (count < smallest) {
                smallest = count;
                start = i;
            }
        }
    }
    if (start != 0) std::rotate(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(start),
                                pairs.begin() + static_cast<std::ptrdiff_t>(start) + 1);
}

JoinPairs OrderPairs(JoinPairs& pairs) {
    JoinPairs ordered;
    if (pairs.empty()) return ordered;
    ordered.reserve(pairs.size());
    std::unordered_set<const TableOrAlias*> joined;
    JoinPair& first = pairs.front();
    ordered.emplace_back(first, true, EJoinType(first.mJoinType));
    first.mPlaced = true;
    joined.insert(first.mLeft.mAlias.get());
    joined.insert(first.mRight.mAlias.get());
    for (;;) {
        bool left = false;
        bool placed = false;
        for (size_t i = 1; i < pairs.size(); ++i) {
            JoinPair& pair = pairs[i];
            if (pair.mPlaced) continue;
            const bool leftJoined = joined.count(pair.mLeft.mAlias.get()) != 0;
            const bool rightJoined = joined.count(pair.mRight.mAlias.get()) != 0;
            if (leftJoined && rightJoined) {
                ordered.emplace_back(pair, true, kFilterJoin);
            } else if (!leftJoined && !rightJoined) {
                left = true;
                continue;
            } else {
                const EJoinType type = leftJoined ? EJoinType(pair.mJoinType) : FlipOuter(pair.mJoinType);
                ordered.emplace_back(pair, leftJoined, type);
                joined.insert(leftJoined ? pair.mRight.mAlias.get() : pair.mLeft.mAlias.get());
            }
            pair.mPlaced = true;
            placed = true;
        }
        if (!left) break;
        // Pairs that meet none of the joined aliases would never be placed.
        if (!placed) ThrowChainError();
    }
    return ordered;
}

void ExtendByPair(JoinContext& context, JoinPair& pair) {
    smart_ptr<TableStorage_Join_Array> in = context.mStorage;
    const u32 p = in->get_TableCount();
    smart_ptr<Node_Explain> step = StartStep(context.mExplain);
    const bool filter = pair.mJoinType == kFilterJoin;
    const u32 n = filter ? p : p + 1;
    smart_ptr<TableStorage_Join_Array> out(new TableStorage_Join_Array(nullptr, n));
    for (u32 c = 1; c <= p; ++c) out->AddTable(smart_ptr<TableOrAlias>(in->get_JoinedTable(c)));
    std::vector<u32> buffer(n, 0);
    const u32 leftCol = ColumnOf(*in, pair.mLeft.mAlias.get());
    if (leftCol == 0) ThrowChainError();
    const u32 rows = in->get_RecordCount();
    auto* link = dynamic_cast<Link2Ex_Imp*>(pair.mLink.get());
    const RowSetPtr right = pair.mRight.mRowSet;
    const TableOrAlias* rightAlias = pair.mRight.mAlias.get();
    const bool nullForOutside = rightAlias && rightAlias->get_OwnCondition() && !rightAlias->get_OuterRowsAdded();

    auto partnersOf = [&](REC_ID l) -> RowSetPtr {
        if (l == 0) return nullptr;
        if (!link) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join over a link of this kind");
        return link->FindLinked(l, smart_ptr<const I_Table>(pair.mLeft.mTable.get()),
                                smart_ptr<const I_Table>(pair.mRight.mTable.get()),
                                ERecursionDirection(pair.mRecursionDirection));
    };
    auto forEachRow = [&](auto&& handle) {
        for (u32 k = 1; k <= rows; ++k) {
            in->GoToRecID(k);
            in->ReadRow(buffer.data());
            handle(buffer[leftCol - 1]);
        }
    };
    auto add = [&](REC_ID entry) {
        buffer[n - 1] = entry;
        out->AppendRow(buffer.data());
    };
    auto nullExtendAll = [&]() { forEachRow([&](REC_ID) { add(0); }); };
    auto appendRightExcludedByOwnCondition = [&]() {
        if (!rightAlias || !rightAlias->get_OwnCondition() || rightAlias->get_OuterRowsAdded() || !right) return;
        RowSetPtr all = EveryRecordOf(pair.mRight.mTable.get());
        if (!all) return;
        std::fill(buffer.begin(), buffer.end(), 0u);
        ForEachRecord(all->Difference(right), [&](REC_ID r) { add(r); });
    };

    const char* suffix = "";
    switch (pair.mJoinType) {
        case kInnerJoin:
            suffix = "(Nested Loops)";
            if (right)
                forEachRow([&](REC_ID l) {
                    ForEachRecord(partnersOf(l), [&](REC_ID x) {
                        if (right->Include(x)) add(x);
                    });
                });
            break;
        case kLeftOuterJoin:
            if (!right) {
                nullExtendAll();
                break;
            }
            forEachRow([&](REC_ID l) {
                RowSetPtr partners = partnersOf(l);
                if (!partners || partners->get_IsEmpty()) {
                    add(0);
                    return;
                }
                bool added = false;
                ForEachRecord(partners, [&](REC_ID x) {
                    if (right->Include(x)) {
                        add(x);
                        added = true;
                    }
                });
                if (!added && nullForOutside) add(0);
            });
            break;
        case kRightOuterJoin:
        case kFullOuterJoin: {
            const bool full = pair.mJoinType == kFullOuterJoin;
            if (!right) {
                if (full) nullExtendAll();
                break;
            }
            RowSetPtr matched = right->Clone(false);
            forEachRow([&](REC_ID l) {
                RowSetPtr partners = partnersOf(l);
                if (!partners || partners->get_IsEmpty()) {
                    if (full) add(0);
                    return;
                }
                bool added = false;
                ForEachRecord(partners, [&](REC_ID x) {
                    if (right->Include(x)) {
                        add(x);
                        matched->Append(x);
                        added = true;
                    }
                });
                if (full && !added && nullForOutside) add(0);
            });
            std::fill(buffer.begin(), buffer.end(), 0u);
            ForEachRecord(right->Difference(matched), [&](REC_ID r) { add(r); });
            appendRightExcludedByOwnCondition();
            break;
        }
        case kCrossJoin:
            if (right) forEachRow([&](REC_ID) { ForEachRecord(right, [&](REC_ID r) { add(r); }); });
            break;
        case kFilterJoin: {
            const u32 rightCol = ColumnOf(*in, pair.mRight.mAlias.get());
            if (rightCol == 0) ThrowChainError();
            // Each row's right record is tested against its left record's partners, in input order; a
            // run of rows of one left record asks the link once.
            REC_ID runLeft = 0;
            bool asked = false;
            RowSetPtr partners;
            forEachRow([&](REC_ID l) {
                if (!asked || l != runLeft) {
                    asked = true;
                    runLeft = l;
                    partners = partnersOf(l);
                }
                const REC_ID r = buffer[rightCol - 1];
                if (partners && r != 0 && partners->Include(r)) out->AppendRow(buffer.data());
            });
            break;
        }
        default: break;
    }
    if (!filter) out->AddTable(pair.mRight.mAlias);
    if (step) {
        step->mEndTime = ExplainNow();
        String text = pair.BuildExplainString();
        text += suffix;
        step->mAction = text;
        step->mRows = rows;
        step->mShowRows = true;
    }
    context.mStorage = out;
}

}  // namespace brik
