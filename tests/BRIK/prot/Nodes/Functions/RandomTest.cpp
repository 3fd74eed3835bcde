#include <limits>

#include "FunctionTestKit.h"
#include "Nodes/Functions/ENode_Func_Random.h"

namespace brik {
namespace {

using namespace fntest;

TEST(RandomFunctions, SeededRandIsTheSameAtEveryRead) {
    const std::pair<i64, double> kSeeds[] = {{0, 166666665.0 / 1073741823.0},
                                             {1, 435298733.0 / 1073741823.0},
                                             {7, 973349318.0 / 1073741823.0}};
    for (const auto& [seed, expected] : kSeeds) {
        smart_ptr<ENode_Func> rand = MakeFunction("rand", Args({Int(seed)}));
        Prepare(*rand);
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(rand->get_Double(0), expected) << seed;
            EXPECT_FALSE(rand->get_IsNull());
        }
        EXPECT_EQ(rand->get_Level(), kVolatile);
    }
    smart_ptr<ENode_Func> ofNull = MakeFunction("rand", Args({Null()}));
    ofNull->get_Double(0);
    EXPECT_TRUE(ofNull->get_IsNull());
}

TEST(RandomFunctions, ClockSeededReadsOfOneNodeNeverRepeatTheirNeighbour) {
    smart_ptr<ENode_Func> rand = MakeFunction("rand", Args({}));
    double previous = -1.0;
    int repeats = 0;
    for (int i = 0; i < 100000; ++i) {
        const double v = rand->get_Double(0);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        if (v == previous) ++repeats;
        previous = v;
    }
    EXPECT_EQ(repeats, 0);
    // Every random node, and every node over one, changes at each read: nothing folds it.
    EXPECT_EQ(MakeFunction("rand_double", Args({Int(0), Int(1)}))->get_Level(), kVolatile);
    EXPECT_EQ(MakeFunction("abs", Args({smart_ptr<I_ENode>(rand.get())}))->get_Level(), kVolatile);
}

TEST(RandomFunctions, RandIntStaysWithinItsBounds) {
    smart_ptr<ENode_Func> same = MakeFunction("rand_int", Args({Int(5), Int(5)}));
    Prepare(*same);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(same->get_LLong(0), 5);

    smart_ptr<ENode_Func> die = MakeFunction("next_int_rand", Args({Int(1), Int(6)}));
    Prepare(*die);
    bool seen[7] = {};
    for (int i = 0; i < 600; ++i) {
        const i32 v = die->get_Long(0);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen[v] = true;
    }
    for (int face = 1; face <= 6; ++face) EXPECT_TRUE(seen[face]) << face;

    // The whole 32-bit range: the span needs 64 bits.
    smart_ptr<ENode_Func> wide = MakeFunction(
        "rand_int", Args({Int(std::numeric_limits<i32>::min()), Int(std::numeric_limits<i32>::max())}));
    Prepare(*wide);
    int negative = 0;
    for (int i = 0; i < 10000; ++i) {
        const i64 v = wide->get_LLong(0);
        ASSERT_GE(v, std::numeric_limits<i32>::min());
        ASSERT_LE(v, std::numeric_limits<i32>::max());
        negative += v < 0;
    }
    EXPECT_GT(negative, 4000);
    EXPECT_LT(negative, 6000);
}

TEST(RandomFunctions, ReversedBoundsRaiseWithTheCallsName) {
    smart_ptr<ENode_Func> node = MakeFunction("rand_int", Args({Int(6), Int(1)}));
    Prepare(*node);
    ExpectMethodError([&] { node->get_Long(0); }, 0x9050B, "rand_int", "6, 1");
    smart_ptr<ENode_Func> doubles = MakeFunction("RAND_DOUBLE", Args({Int(1), Int(0)}));
    ExpectMethodError([&] { doubles->get_Double(0); }, 0x9050B, "rand_double", "1, 0");
    smart_ptr<ENode_Func> equal = MakeFunction("rand_double", Args({Dbl(2.5), Dbl(2.5)}));
    Prepare(*equal);
    EXPECT_EQ(equal->get_Double(0), 2.5);
}

TEST(RandomFunctions, NullBoundsGiveNullOnlyWhileTheyAreNull) {
    // Bounds read per record: a NULL in record 1 does not stick to record 2.
    smart_ptr<I_ENode> low(new TestColumn({std::nullopt, 1.0}));
    smart_ptr<ENode_Func> node = MakeFunction("rand_int", Args({low, Int(6)}));
    Prepare(*node);
    node->get_Long(1);
    EXPECT_TRUE(node->get_IsNull());
    const i32 v = node->get_Long(2);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 6);

    smart_ptr<I_ENode> high(new TestColumn({std::nullopt, 3.0}));
    smart_ptr<ENode_Func> upper = MakeFunction("rand_double", Args({Int(2), high}));
    Prepare(*upper);
    upper->get_Double(1);
    EXPECT_TRUE(upper->get_IsNull());
    const double d = upper->get_Double(2);
    EXPECT_FALSE(upper->get_IsNull());
    EXPECT_GE(d, 2.0);
    EXPECT_LE(d, 3.0);

    // A NULL constant bound makes every read NULL, whichever side it is on.
    for (bool nullFirst : {true, false}) {
        smart_ptr<I_ENode> column(new TestColumn({1.0, 2.0}));
        smart_ptr<ENode_Func> constant =
            MakeFunction("rand_int", nullFirst ? Args({Null(), column}) : Args({column, Null()}));
        Prepare(*constant);
        for (REC_ID record : {1u, 2u}) {
            constant->get_Long(record);
            EXPECT_TRUE(constant->get_IsNull()) << nullFirst << record;
        }
    }
}

TEST(RandomFunctions, AConstantLowBoundDoesNotKeepALaterNull) {
    smart_ptr<I_ENode> high(new TestColumn({std::nullopt, 9.0}));
    smart_ptr<ENode_Func> node = MakeFunction("rand_int", Args({Int(3), high}));
    Prepare(*node);
    node->get_Long(1);
    EXPECT_TRUE(node->get_IsNull());
    const i32 v = node->get_Long(2);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_GE(v, 3);
    EXPECT_LE(v, 9);
}

TEST(RandomFunctions, CloneDrawsOnItsOwn) {
    smart_ptr<ENode_Func> rand = MakeFunction("rand_int", Args({Int(1), Int(1000000)}));
    Prepare(*rand);
    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*rand).Clone();
    ASSERT_TRUE(copy);
    Prepare(*copy);
    EXPECT_EQ(copy->get_Level(), kVolatile);
    for (int i = 0; i < 50; ++i) {
        const i64 v = copy->get_LLong(0);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 1000000);
    }
}

}  // namespace
}  // namespace brik
