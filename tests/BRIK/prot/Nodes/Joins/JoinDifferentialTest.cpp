// Random tables against a reference built from the link's own partners: every join type over a
// binary link and over a link on values (with NULL keys), with and without key indexes, and chains
// of three and four tables passed in every pair order.
#include "JoinTestKit.h"

#include <random>

namespace brik::jointest {
namespace {

u32 Pick(std::mt19937& rng, u32 n) { return static_cast<u32>(rng() % n); }

RowSetPtr RandomSubset(std::mt19937& rng, u32 n) {
    std::vector<REC_ID> ids;
    for (REC_ID r = 1; r <= n; ++r)
        if (Pick(rng, 4) != 0) ids.push_back(r);
    smart_ptr<BitSet> set(new BitSet(n + 1));
    for (REC_ID r : ids) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

const EJoinType kTypes[] = {kInnerJoin, kLeftOuterJoin, kRightOuterJoin, kFullOuterJoin, kCrossJoin};

struct RandomJoins : ::testing::Test {
    HooksInstalled hooks;
    KeyIndexesInstalled indexes;
    smart_ptr<JoinDatabase> db{new JoinDatabase()};
    std::vector<smart_ptr<Table>> kept;
};

TEST_F(RandomJoins, OnePairEqualsTheReference) {
    std::mt19937 rng(53);
    std::set<std::string> strategies;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const u32 nl = 20 + Pick(rng, 60), nr = 20 + Pick(rng, 60);
        std::vector<std::optional<i64>> lk, rk;
        for (u32 i = 0; i < nl; ++i) lk.push_back(Pick(rng, 7) == 0 ? std::nullopt : std::optional<i64>(i64(Pick(rng, 25))));
        for (u32 i = 0; i < nr; ++i) rk.push_back(Pick(rng, 7) == 0 ? std::nullopt : std::optional<i64>(i64(Pick(rng, 25))));
        smart_ptr<Table> l = MakeKeyTable(db.get(), "L", 1, kTypeLong, lk);
        smart_ptr<Table> r = MakeKeyTable(db.get(), "R", 2, kTypeLong, rk);
        kept.push_back(l);
        kept.push_back(r);
        smart_ptr<KeyLink> values(new KeyLink(db.get(), l.get(), r.get()));
        values->SetKeys(lk, rk);
        const Kind kinds[] = {Kind::k1M, Kind::kMM, Kind::k11};
        const Kind kind = kinds[round % 3];
        smart_ptr<Binary_Link_Imp> binary = MakeLink(kind, db.get(), 100 + u32(round), l.get(), r.get());
        binary->Create();
        // The pairs of the keys that the kind's power allows.
        for (const auto& [a, b] : values->mPairs)
            if (kind == Kind::kMM || (binary->FindLinkedFromManyTo1(b) == nullptr &&
                                      (kind == Kind::k1M || binary->FindLinkedFrom1ToMany(a) == nullptr)))
                binary->LinkRecords({a, b});
        for (int subset = 0; subset < 3; ++subset) {
            const RowSetPtr ls = subset == 0 ? Records(1, nl) : RandomSubset(rng, nl);
            const RowSetPtr rs = subset == 2 ? SetOf({1, 2}) : RandomSubset(rng, nr);
            for (Link2Ex_Imp* link : {static_cast<Link2Ex_Imp*>(values.get()), static_cast<Link2Ex_Imp*>(binary.get())}) {
                for (bool offered : {true, false}) {
                    values->mOffersIndexes = offered;
                    for (EJoinType type : kTypes) {
                        SCOPED_TRACE(std::string(JoinTypeText(type)) + (link == binary.get() ? " binary" : " values") +
                                     (offered ? "" : " no index"));
                        smart_ptr<Node_Explain> root(new Node_Explain());
                        const Rows rows = JoinedRows(PairOf(AliasOf(l.get()), ls->Clone(true), AliasOf(r.get()),
                                                            rs->Clone(true), type == kCrossJoin ? nullptr : link, type),
                                                     root.get());
                        EXPECT_EQ(SortedRows(rows), ReferenceRows(*link, l.get(), r.get(), ls, rs, type));
                        for (const auto& step : root->mSteps) {
                            const std::string text = test::Utf8(step->mAction);
                            if (text.find('(') != std::string::npos) strategies.insert(text.substr(text.rfind('(')));
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(strategies, (std::set<std::string>{"(Nested Loops)", "(Sort Merge)"}));
}

// A chain A-B-C-D over binary links: every order and orientation of the pairs gives the same rows.
TEST_F(RandomJoins, ChainsInEveryPairOrder) {
    std::mt19937 rng(7);
    smart_ptr<Table> t[4];
    smart_ptr<TableOrAlias> a[4];
    smart_ptr<Binary_Link_Imp> links[3];
    const char* names[] = {"A", "B", "C", "D"};
    for (u32 i = 0; i < 4; ++i) {
        t[i] = MakeTable(db.get(), names[i], 1 + i, 12);
        a[i] = AliasOf(t[i].get());
    }
    for (u32 i = 0; i < 3; ++i) {
        links[i] = MakeLink(Kind::kMM, db.get(), 200 + i, t[i].get(), t[i + 1].get());
        links[i]->Create();
        for (int k = 0; k < 20; ++k) {
            const LinkedPair p{REC_ID(1 + Pick(rng, 12)), REC_ID(1 + Pick(rng, 12))};
            if (!links[i]->get_IsLinked(p)) links[i]->LinkRecords(p);
        }
    }
    RowSetPtr sets[4];
    for (u32 i = 0; i < 4; ++i) sets[i] = RandomSubset(rng, 12);
    for (u32 width : {3u, 4u}) {
        for (EJoinType type : {kInnerJoin, kLeftOuterJoin}) {
            SCOPED_TRACE(std::to_string(width) + JoinTypeText(type));
            std::vector<u32> order(width - 1);
            for (u32 i = 0; i < width - 1; ++i) order[i] = i;
            std::optional<Rows> first;
            do {
                for (u32 flips = 0; flips < (1u << (width - 1)); ++flips) {
                    JoinPairs pairs;
                    for (u32 k : order) {
                        const bool flip = (flips >> k) & 1;
                        // A flipped left outer pair is the same join as a right outer pair given the other way.
                        const EJoinType t2 = flip && type == kLeftOuterJoin ? kRightOuterJoin : type;
                        pairs.push_back(flip ? PairOf(a[k + 1], sets[k + 1], a[k], sets[k], links[k].get(), t2)
                                             : PairOf(a[k], sets[k], a[k + 1], sets[k + 1], links[k].get(), t2));
                    }
                    smart_ptr<ArrayOfTableOrAlias> list(new ArrayOfTableOrAlias());
                    for (u32 i = 0; i < width; ++i) list->AddItem(a[i].get());
                    const Rows rows = SortedRows(JoinedRows(std::move(pairs), nullptr, list));
                    if (!first) {
                        first = rows;
                        EXPECT_FALSE(rows.empty());
                    } else {
                        EXPECT_EQ(rows, *first);
                    }
                }
            } while (type == kInnerJoin && std::next_permutation(order.begin(), order.end()));
        }
    }
}

}  // namespace
}  // namespace brik::jointest
