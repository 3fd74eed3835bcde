// Walks over a link that joins a table with itself. A hierarchy may hold a cycle (a record among
// its own ancestors); an unbounded walk (level -1) then finds a non-empty generation at every step.
// In a hierarchy without cycles the number of generations never exceeds the number of distinct
// records reached (the records on one path are distinct), so more generations than reached
// records proves a cycle: by then every reachable record has been reached, and the walk stops
// as if the next generation were empty. Walks over hierarchies without cycles never see it.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

namespace brik {

namespace {

constexpr u32 kAllLevels = 0xFFFFFFFFu;

bool IsEmpty(const RowSetPtr& set) { return !set || set->get_IsEmpty(); }

RowSetPtr NewArrayRowSet(u32 room) { return MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(room))); }

// Record ids already met: a bit per id while ids stay below kDenseLimit, a hash set beyond.
class IdSet {
  public:
    // True when the id was not in the set.
    bool Insert(REC_ID id) {
        if (id < kDenseLimit) {
            const size_t word = id >> 6;
            if (word >= mBits.size()) mBits.resize(std::max(word + 1, mBits.size() * 2), 0);
            const u64 bit = u64{1} << (id & 63);
            if (mBits[word] & bit) return false;
            mBits[word] |= bit;
            ++mCount;
            return true;
        }
        if (!mSparse.insert(id).second) return false;
        ++mCount;
        return true;
    }
    u64 get_Count() const { return mCount; }

  private:
    static constexpr REC_ID kDenseLimit = REC_ID{1} << 26;  // 8 MB of bits at most
    std::vector<u64> mBits;
    std::unordered_set<REC_ID> mSparse;
    u64 mCount = 0;
};

template <class F>
void ForEachRecord(const RowSetPtr& set, F&& f) {
    if (!set) return;
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it ? it->FirstItem() : 0; r != 0; r = it->NextItem()) f(r);
}

// Items of a then the items of b that a lacks; null when both are empty.
RowSetPtr UnionOf(const RowSetPtr& a, const RowSetPtr& b) {
    if (IsEmpty(a) && IsEmpty(b)) return nullptr;
    RowSetPtr result = NewArrayRowSet((a ? a->get_Count() : 0) + (b ? b->get_Count() : 0));
    IdSet seen;
    auto add = [&](REC_ID r) {
        if (seen.Insert(r)) result->Append(r);
    };
    ForEachRecord(a, add);
    ForEachRecord(b, add);
    return result;
}

// Items of a then all items of b, duplicates kept.
RowSetPtr ConcatOf(const RowSetPtr& a, const RowSetPtr& b) {
    if (IsEmpty(a) && IsEmpty(b)) return nullptr;
    RowSetPtr result = NewArrayRowSet((a ? a->get_Count() : 0) + (b ? b->get_Count() : 0));
    ForEachRecord(a, [&](REC_ID r) { result->Append(r); });
    ForEachRecord(b, [&](REC_ID r) { result->Append(r); });
    return result;
}

// Items of a that b lacks; null when none remain.
RowSetPtr DifferenceOf(const RowSetPtr& a, const RowSetPtr& b) {
    if (IsEmpty(a)) return nullptr;
    RowSetPtr result = NewArrayRowSet(a->get_Count());
    ForEachRecord(a, [&](REC_ID r) {
        if (!b || !b->Include(r)) result->Append(r);
    });
    return result->get_IsEmpty() ? nullptr : result;
}

// Counts generations against the distinct records they brought (see the file's note).
class CycleWatch {
  public:
    // Answers true when the generation proves a cycle; it is then not taken.
    bool Proves(const RowSetPtr& generation) {
        ++mGenerations;
        bool added = false;
        ForEachRecord(generation, [&](REC_ID r) { added |= mReached.Insert(r); });
        if (mGenerations > mReached.get_Count()) return true;
        if (added) mLastNew = generation;
        return false;
    }
    // The last generation that brought a record not reached before.
    const RowSetPtr& get_LastNew() const { return mLastNew; }

  private:
    u64 mGenerations = 0;
    IdSet mReached;
    RowSetPtr mLastNew;
};

RowSetPtr WithRoot(RowSetPtr result, REC_ID root) {
    if (!result) {
        result = NewArrayRowSet(1);
        result->Append(root);
    } else if (!result->Include(root)) {
        result = ConcatOf(result, nullptr);
        result->Append(root);
    }
    return result;
}

void AddPairs(RowSetPtr& pairs, const smart_ptr<ArraySet>& levels, REC_ID root, const RowSetPtr& generation,
              u32 number) {
    if (!generation) return;
    if (!pairs) pairs = NewArrayRowSet(2 * generation->get_Count());
    ForEachRecord(generation, [&](REC_ID r) {
        pairs->Append(root);
        pairs->Append(r);
        if (levels) levels->Append(number);
    });
}

void AddRootPair(RowSetPtr& pairs, const smart_ptr<ArraySet>& levels, REC_ID root) {
    if (!pairs) pairs = NewArrayRowSet(2);
    pairs->Append(root);
    pairs->Append(root);
    if (levels) levels->Append(0);
}

}  // namespace

void Link2Ex_Imp::CheckRecursive(const I_Table* table) const {
    smart_ptr<I_Table> t1 = get_Table(1);
    if (!table || table != t1.get()) throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, mName.c_str());
}

void Link2Ex_Imp::CheckRecursive() const {
    if (!get_IsRecursive()) throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, mName.c_str());
}

RowSetPtr Link2Ex_Imp::StepOfSet(const RowSetPtr& set, bool up, bool concatenate) const {
    // Built in place: a generation may hold many records, each adding its own answer.
    RowSetPtr result;
    if (set && set->get_Count() == 1) {
        // One record: the kind's own answer is the step (a set holds each record once).
        ForEachRecord(set, [&](REC_ID r) { result = up ? FindLinkedFromManyTo1(r) : FindLinkedFrom1ToMany(r); });
        return result;
    }
    IdSet seen;
    ForEachRecord(set, [&](REC_ID r) {
        RowSetPtr next = up ? FindLinkedFromManyTo1(r) : FindLinkedFrom1ToMany(r);
        if (!next) return;
        if (!result) result = NewArrayRowSet(next->get_Count());
        ForEachRecord(next, [&](REC_ID x) {
            if (concatenate || seen.Insert(x)) result->Append(x);
        });
    });
    return result;
}

RowSetPtr Link2Ex_Imp::WalkLine(REC_ID record, bool up, u32 level, bool exactLevel, bool withRoot) const {
    RowSetPtr result;
    if (level != 0) {
        result = up ? FindLinkedFromManyTo1(record) : FindLinkedFrom1ToMany(record);
        if (IsEmpty(result)) result = nullptr;
        CycleWatch watch;
        if (result && level == kAllLevels) watch.Proves(result);
        // Generations are added to a set of our own: ancestors by concatenation, descendants by union.
        IdSet seen;
        if (result && !exactLevel) {
            result = ConcatOf(result, nullptr);
            if (!up) ForEachRecord(result, [&](REC_ID r) { seen.Insert(r); });
        }
        RowSetPtr current = result;
        for (u32 step = 1; result && step < level; ++step) {
            RowSetPtr next = StepOfSet(current, up, false);
            if (IsEmpty(next)) {
                if (exactLevel && level != kAllLevels) result = nullptr;
                break;
            }
            if (level == kAllLevels && watch.Proves(next)) {
                if (exactLevel) result = watch.get_LastNew();
                break;
            }
            if (exactLevel) {
                result = next;
            } else {
                ForEachRecord(next, [&](REC_ID r) {
                    if (up || seen.Insert(r)) result->Append(r);
                });
            }
            current = next;
        }
    }
    return withRoot ? WithRoot(result, record) : result;
}

RowSetPtr Link2Ex_Imp::AncestorsOf(REC_ID r, u32 level, bool exactLevel, bool withRoot) const {
    return WalkLine(r, true, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::DescendantsOf(REC_ID r, u32 level, bool exactLevel, bool withRoot) const {
    return WalkLine(r, false, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::CousinStep(const RowSetPtr& parents, u32 level, bool exactLevel) const {
    // Climb: generations[0] is P, generations[k] k steps above it.
    std::vector<RowSetPtr> generations{parents};
    CycleWatch watch;
    watch.Proves(parents);
    while (level == kAllLevels || generations.size() <= level) {
        RowSetPtr up = StepOfSet(generations.back(), true, false);
        if (IsEmpty(up)) {
            if (exactLevel && level != kAllLevels) return nullptr;
            break;
        }
        if (level == kAllLevels && watch.Proves(up)) break;
        generations.push_back(up);
    }
    const size_t climbed = generations.size() - 1;
    RowSetPtr current = generations.back();
    for (size_t step = 0; step < climbed; ++step) {
        RowSetPtr down = StepOfSet(current, false, false);
        // Only the branches other than the start record's own.
        if (exactLevel && step == 0) down = DifferenceOf(down, generations[climbed - 1]);
        if (IsEmpty(down)) return nullptr;
        current = down;
    }
    return current;
}

RowSetPtr Link2Ex_Imp::Brothers(REC_ID record, u32 level, bool exactLevel, bool withRoot) const {
    RowSetPtr result;
    if (level != 0) {
        RowSetPtr parents = WalkLine(record, true, 1, true, false);
        if (parents) {
            if (level == 1) {
                result = StepOfSet(parents, false, false);
            } else {
                RowSetPtr cousins = CousinStep(parents, level == kAllLevels ? kAllLevels : level - 1, exactLevel);
                if (cousins) result = StepOfSet(cousins, false, false);
            }
        }
    }
    if (withRoot) return WithRoot(result, record);
    if (result && result->Include(record)) {
        RowSetPtr root = NewArrayRowSet(1);
        root->Append(record);
        result = DifferenceOf(result, root);
    }
    return IsEmpty(result) ? nullptr : result;
}

RowSetPtr Link2Ex_Imp::WalkSet(const RowSetPtr& records, RecordWalk walk, u32 level, bool exactLevel,
                               bool withRoot) const {
    if (!records) return nullptr;
    RowSetPtr result;
    ForEachRecord(records, [&](REC_ID r) {
        RowSetPtr one = (this->*walk)(r, level, exactLevel, withRoot);
        if (one) result = result ? UnionOf(result, one) : one;
    });
    return result;
}

// ---- entry points

RowSetPtr Link2Ex_Imp::FindAncestors(REC_ID record, u32 level, bool exactLevel, bool withRoot) {
    GlobalEngineLocker lock;
    CheckRecursive();
    return AncestorsOf(record, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindDescendants(REC_ID record, u32 level, bool exactLevel, bool withRoot) {
    GlobalEngineLocker lock;
    CheckRecursive();
    return DescendantsOf(record, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindBrothers(REC_ID record, u32 level, bool exactLevel, bool withRoot) {
    GlobalEngineLocker lock;
    CheckRecursive();
    return Brothers(record, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindAncestors(RowSetPtr records, u32 level, bool exactLevel, bool withRoot) {
    GlobalEngineLocker lock;
    CheckRecursive();
    return WalkSet(records, &Link2Ex_Imp::AncestorsOf, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindDescendants(RowSetPtr records, u32 level, bool exactLevel, bool withRoot) {
    GlobalEngineLocker lock;
    CheckRecursive();
    return WalkSet(records, &Link2Ex_Imp::DescendantsOf, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindBrothers(RowSetPtr records, u32 level, bool exactLevel, bool withRoot) {
    GlobalEngineLocker lock;
    CheckRecursive();
    return WalkSet(records, &Link2Ex_Imp::Brothers, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindAncestors(REC_ID record, const I_Table* table, u32 level, bool exactLevel,
                                     bool withRoot) {
    CheckRecursive(table);
    return FindAncestors(record, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindBrothers(REC_ID record, const I_Table* table, u32 level, bool exactLevel,
                                    bool withRoot) {
    CheckRecursive(table);
    return FindBrothers(record, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindDescendants(REC_ID record, const I_Table* table, u32 level, bool exactLevel,
                                       bool withRoot) {
    CheckRecursive(table);
    return FindDescendants(record, level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindAncestors(RowSetPtr records, const I_Table* table, u32 level, bool exactLevel,
                                     bool withRoot) {
    CheckRecursive(table);
    return FindAncestors(std::move(records), level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindBrothers(RowSetPtr records, const I_Table* table, u32 level, bool exactLevel,
                                    bool withRoot) {
    CheckRecursive(table);
    return FindBrothers(std::move(records), level, exactLevel, withRoot);
}

RowSetPtr Link2Ex_Imp::FindDescendants(RowSetPtr records, const I_Table* table, u32 level, bool exactLevel,
                                       bool withRoot) {
    CheckRecursive(table);
    return FindDescendants(std::move(records), level, exactLevel, withRoot);
}

// ---- pair walks

void Link2Ex_Imp::LinePairs(RowSetPtr& pairs, REC_ID root, bool up, u32 level, bool exactLevel, bool withRoot,
                            const smart_ptr<ArraySet>& levels) const {
    if (level != 0) {
        RowSetPtr generation = up ? FindLinkedFromManyTo1(root) : FindLinkedFrom1ToMany(root);
        if (!IsEmpty(generation)) {
            CycleWatch watch;
            if (level == kAllLevels) watch.Proves(generation);
            u32 number = 1;
            if (!exactLevel) AddPairs(pairs, levels, root, generation, 1);
            bool found = true;
            for (u32 step = 1; step < level; ++step) {
                RowSetPtr next = StepOfSet(generation, up, true);
                if (IsEmpty(next)) {
                    found = level == kAllLevels;
                    break;
                }
                if (level == kAllLevels && watch.Proves(next)) {
                    if (exactLevel) generation = watch.get_LastNew();
                    break;
                }
                generation = next;
                ++number;
                if (!exactLevel) AddPairs(pairs, levels, root, generation, number);
            }
            if (exactLevel && found) AddPairs(pairs, levels, root, generation, number);
        }
    }
    if (withRoot) AddRootPair(pairs, levels, root);
}

void Link2Ex_Imp::FindAncestorPairs(RowSetPtr& pairs, REC_ID root, u32 level, bool exactLevel, bool withRoot,
                                    smart_ptr<ArraySet> levels) {
    LinePairs(pairs, root, true, level, exactLevel, withRoot, levels);
}

void Link2Ex_Imp::FindDescendantPairs(RowSetPtr& pairs, REC_ID root, u32 level, bool exactLevel, bool withRoot,
                                      smart_ptr<ArraySet> levels) {
    LinePairs(pairs, root, false, level, exactLevel, withRoot, levels);
}

void Link2Ex_Imp::FindBrotherPairs(RowSetPtr& pairs, REC_ID root, u32 level, bool exactLevel, bool withRoot,
                                   smart_ptr<ArraySet> levels) {
    // The records exactly g generations below each record of a set, by union; null when none.
    auto below = [this](const RowSetPtr& set, u32 g) {
        RowSetPtr current = set;
        for (u32 i = 0; i < g && current; ++i) current = StepOfSet(current, false, false);
        return IsEmpty(current) ? RowSetPtr() : current;
    };
    RowSetPtr rootSet = NewArrayRowSet(1);
    rootSet->Append(root);
    if (level != 0 && !exactLevel) {
        RowSetPtr reported;
        RowSetPtr ancestors = rootSet;
        CycleWatch watch;
        for (u32 g = 1; level == kAllLevels || g <= level; ++g) {
            ancestors = StepOfSet(ancestors, true, false);
            if (IsEmpty(ancestors)) break;
            if (level == kAllLevels && watch.Proves(ancestors)) break;
            RowSetPtr found;
            ForEachRecord(ancestors, [&](REC_ID a) {
                RowSetPtr one = NewArrayRowSet(1);
                one->Append(a);
                found = UnionOf(found, below(one, g));
            });
            found = DifferenceOf(DifferenceOf(found, reported), rootSet);
            if (!IsEmpty(found)) {
                AddPairs(pairs, levels, root, found, g);
                reported = UnionOf(reported, found);
            }
        }
    } else if (level != 0) {
        // The ancestors at exactly generation level (level -1: the highest one).
        RowSetPtr ancestors = rootSet;
        u32 number = 0;
        CycleWatch watch;
        bool found = true;
        while (level == kAllLevels || number < level) {
            RowSetPtr up = StepOfSet(ancestors, true, false);
            if (IsEmpty(up)) {
                found = level == kAllLevels && number > 0;
                break;
            }
            if (level == kAllLevels && watch.Proves(up)) break;
            ancestors = up;
            ++number;
        }
        if (found) {
            RowSetPtr brothers;
            ForEachRecord(ancestors, [&](REC_ID a) {
                RowSetPtr one = NewArrayRowSet(1);
                one->Append(a);
                brothers = ConcatOf(brothers, below(one, number));
            });
            if (number == 1) {
                brothers = DifferenceOf(brothers, rootSet);
            } else {
                // The root's own brothers of generation 1 (the root included) are not cousins.
                RowSetPtr near = StepOfSet(StepOfSet(rootSet, true, false), false, false);
                brothers = DifferenceOf(brothers, near);
            }
            if (!IsEmpty(brothers)) AddPairs(pairs, levels, root, brothers, number);
        }
    }
    if (withRoot) AddRootPair(pairs, levels, root);
}

}  // namespace brik
