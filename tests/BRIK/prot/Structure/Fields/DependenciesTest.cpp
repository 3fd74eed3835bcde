#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemaTestNodes.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/Sequence.h"

namespace brik {
namespace {

using test::WarningCapture;

// Shared record of what the stand-ins were told, in order.
using EventLog = std::vector<std::string>;

class StandInConsumer : public Consumer_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(StandInConsumer)
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE_TABLE_END()

  public:
    StandInConsumer(ESchemaObjectKind kind, const char* name, EventLog* log = nullptr)
        : mKind(kind), mName(name), mLog(log) {}
    ~StandInConsumer() override { RemoveAllGoods(); }

    ESchemaObjectKind get_Kind() const override { return mKind; }
    String get_Description() const override {
        String text(mKind == ESchemaObjectKind::kConstraint ? "constraint '" : "object '");
        text.append(mName.c_str());
        text.append("'");
        return text;
    }
    void OnGoodsAffected() override {
        if (mLog) mLog->push_back("reset " + mName);
    }
    String get_AffectedName() const override { return String(mName.c_str()); }

  private:
    ESchemaObjectKind mKind;
    std::string mName;
    EventLog* mLog;
};

class StandInGoods : public Goods_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(StandInGoods)
        BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit StandInGoods(int number, EventLog* log = nullptr) : mNumber(number), mLog(log) {}
    ESchemaObjectKind get_Kind() const override {
        return mNumber % 2 ? ESchemaObjectKind::kTable : ESchemaObjectKind::kSequence;
    }
    String get_Description() const override { return String("goods"); }
    void OnConsumerRenamed(I_Consumer*) override {
        if (mLog) mLog->push_back(std::to_string(mNumber));
    }

  private:
    int mNumber;
    EventLog* mLog;
};

template <class T>
smart_ptr<T> Own(T* object) {
    return smart_ptr<T>(object);
}

TEST(Dependencies, RegistrationAndLookupByPosition) {
    auto consumer = Own(new StandInConsumer(ESchemaObjectKind::kView, "v"));
    auto goods = Own(new StandInGoods(1));
    consumer->AddGoods(goods.get());
    consumer->AddGoods(goods.get());
    EXPECT_EQ(consumer->get_GoodsCount(), 1u);
    EXPECT_EQ(goods->get_ConsumerCount(), 1u);
    EXPECT_EQ(consumer->get_Goods(1), goods.get());
    EXPECT_EQ(goods->get_Consumer(1), consumer.get());
    EXPECT_EQ(consumer->get_Goods(0), nullptr);
    EXPECT_EQ(consumer->get_Goods(2), nullptr);
    EXPECT_EQ(goods->get_Consumer(0), nullptr);
    EXPECT_EQ(goods->get_Consumer(2), nullptr);

    // The goods' half alone does not test for an existing entry; one removal removes one.
    auto other = Own(new StandInConsumer(ESchemaObjectKind::kField, "f"));
    goods->AddConsumer(other.get());
    goods->AddConsumer(other.get());
    EXPECT_EQ(goods->get_ConsumerCount(), 3u);
    goods->RemoveConsumer(other.get());
    EXPECT_EQ(goods->get_ConsumerCount(), 2u);
    EXPECT_EQ(goods->get_Consumer(1), consumer.get());
    EXPECT_EQ(goods->get_Consumer(2), other.get());
    goods->RemoveConsumer(other.get());
    consumer->RemoveGoods(goods.get());
    EXPECT_EQ(consumer->get_GoodsCount(), 0u);
    EXPECT_EQ(goods->get_ConsumerCount(), 0u);
}

TEST(Dependencies, ElevenGoodsKeptAndWalkedLastFirst) {
    EventLog log;
    auto consumer = Own(new StandInConsumer(ESchemaObjectKind::kTable, "t"));
    std::vector<smart_ptr<StandInGoods>> goods;
    for (int i = 1; i <= 11; ++i) {
        goods.push_back(Own(new StandInGoods(i, &log)));
        consumer->AddGoods(goods.back().get());
    }
    ASSERT_EQ(consumer->get_GoodsCount(), 11u);
    for (u32 i = 1; i <= 11; ++i) EXPECT_EQ(consumer->get_Goods(i), goods[i - 1].get());
    consumer->NotifyRenamed();
    EXPECT_EQ(log, (EventLog{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));

    // Odd numbers are tables: removing that kind leaves the five sequences, in order.
    consumer->RemoveGoodsOfKind(ESchemaObjectKind::kTable);
    ASSERT_EQ(consumer->get_GoodsCount(), 5u);
    for (u32 i = 1; i <= 5; ++i) EXPECT_EQ(consumer->get_Goods(i), goods[2 * i - 1].get());
    EXPECT_EQ(goods[0]->get_ConsumerCount(), 0u);
    EXPECT_EQ(goods[1]->get_ConsumerCount(), 1u);
}

TEST(Dependencies, DestroyedGoodsDetachesAndFlagsItsConsumers) {
    auto first = Own(new StandInConsumer(ESchemaObjectKind::kView, "a"));
    auto second = Own(new StandInConsumer(ESchemaObjectKind::kField, "b"));
    auto kept = Own(new StandInGoods(3));
    {
        auto goods = Own(new StandInGoods(1));
        first->AddGoods(goods.get());
        second->AddGoods(kept.get());
        second->AddGoods(goods.get());
    }
    EXPECT_TRUE(first->get_GoodsLost());
    EXPECT_TRUE(second->get_GoodsLost());
    EXPECT_EQ(first->get_GoodsCount(), 0u);
    ASSERT_EQ(second->get_GoodsCount(), 1u);
    EXPECT_EQ(second->get_Goods(1), kept.get());
}

TEST(Dependencies, RemoveAllGoodsEmptiesBothSides) {
    auto goods1 = Own(new StandInGoods(1));
    auto goods2 = Own(new StandInGoods(2));
    auto consumer = Own(new StandInConsumer(ESchemaObjectKind::kTrigger, "tr"));
    consumer->AddGoods(goods1.get());
    consumer->AddGoods(goods2.get());
    consumer->RemoveAllGoods();
    EXPECT_EQ(consumer->get_GoodsCount(), 0u);
    EXPECT_EQ(consumer->get_Goods(1), nullptr);
    EXPECT_EQ(goods1->get_ConsumerCount(), 0u);
    EXPECT_EQ(goods2->get_ConsumerCount(), 0u);
}

TEST(Dependencies, ConsumerThatGoesIsForgottenByItsGoods) {
    // An owner that does not detach in its own destructor.
    class Bare : public Consumer_Imp {
        BRIK_REFCOUNTED()
        BRIK_INTERFACE_TABLE_BEGIN(Bare)
            BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
        BRIK_INTERFACE_TABLE_END()

      public:
        ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kField; }
        String get_Description() const override { return String(); }
    };
    auto goods = Own(new StandInGoods(1));
    {
        auto consumer = Own(new Bare());
        consumer->AddGoods(goods.get());
        ASSERT_EQ(goods->get_ConsumerCount(), 1u);
    }
    EXPECT_EQ(goods->get_ConsumerCount(), 0u);
}

TEST(Dependencies, AffectedConsumerReactsThenIsNamedThenDetached) {
    EventLog log;
    WarningCapture warnings;
    auto goods = Own(new StandInGoods(1));
    auto view = Own(new StandInConsumer(ESchemaObjectKind::kView, "v", &log));
    auto field = Own(new StandInConsumer(ESchemaObjectKind::kField, "t.f", &log));
    auto link = Own(new StandInConsumer(ESchemaObjectKind::kLink, "l", &log));
    view->AddGoods(goods.get());
    field->AddGoods(goods.get());
    link->AddGoods(goods.get());

    goods->WarnConsumersAffected(String("Drop field f"));
    // Links are neither reset nor named; every consumer is detached.
    EXPECT_EQ(log, (EventLog{"reset v", "reset t.f"}));
    EXPECT_EQ(warnings.Entries(), (std::vector<std::string>{"View v may be affected : Drop field f",
                                                            "Field t.f may be affected : Drop field f"}));
    EXPECT_EQ(goods->get_ConsumerCount(), 0u);
    EXPECT_EQ(view->get_GoodsCount(), 0u);
    EXPECT_EQ(link->get_GoodsCount(), 0u);
    EXPECT_FALSE(view->get_GoodsLost());

    // An empty reason resets and detaches without a word.
    view->AddGoods(goods.get());
    goods->WarnConsumersAffected(String());
    EXPECT_EQ(log.back(), "reset v");
    EXPECT_EQ(warnings.Entries().size(), 2u);
    EXPECT_EQ(goods->get_ConsumerCount(), 0u);
}

TEST(Dependencies, ReactionComesBeforeTheWarning) {
    WarningCapture warnings;
    EventLog log;
    // The reaction records how many warnings exist when it runs.
    class CountingView : public StandInConsumer {
      public:
        CountingView(EventLog* log, WarningCapture* capture)
            : StandInConsumer(ESchemaObjectKind::kView, "v"), mLog(log), mCapture(capture) {}
        void OnGoodsAffected() override { mLog->push_back(std::to_string(mCapture->Entries().size())); }

      private:
        EventLog* mLog;
        WarningCapture* mCapture;
    };
    auto goods = Own(new StandInGoods(1));
    auto view = Own(new CountingView(&log, &warnings));
    view->AddGoods(goods.get());
    goods->WarnConsumersAffected(String("Drop field f"));
    EXPECT_EQ(log, EventLog{"0"});
    EXPECT_EQ(warnings.Entries().size(), 1u);
}

TEST(Dependencies, SequenceUsedByCheckConstraintRefusesTheWarning) {
    EventLog log;
    auto sequence = Own(new Sequence(nullptr, String("s"), 1, false, true, 1, 10, 1, false, 1));
    auto view = Own(new StandInConsumer(ESchemaObjectKind::kView, "v", &log));
    auto constraint = Own(new StandInConsumer(ESchemaObjectKind::kConstraint, "c", &log));
    auto after = Own(new StandInConsumer(ESchemaObjectKind::kView, "w", &log));
    view->AddGoods(sequence.get());
    constraint->AddGoods(sequence.get());
    after->AddGoods(sequence.get());
    try {
        sequence->WarnConsumersAffected(String());
        FAIL() << "a check constraint on a sequence must refuse";
    } catch (xSequenceError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x52509u);
        EXPECT_EQ(test::ErrorTextOf(e), "Sequence \"s\" is used by constraint 'c'.");
    }
    EXPECT_EQ(log, EventLog{"reset v"});
    EXPECT_EQ(view->get_GoodsCount(), 0u);
    EXPECT_EQ(constraint->get_GoodsCount(), 1u);
    EXPECT_EQ(after->get_GoodsCount(), 1u);
    EXPECT_EQ(sequence->get_ConsumerCount(), 2u);
}

}  // namespace
}  // namespace brik
