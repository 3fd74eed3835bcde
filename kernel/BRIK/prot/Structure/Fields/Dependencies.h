// The two halves of a dependency between schema objects: a consumer lists the goods it refers to,
// a goods lists its consumers. Neither holds the other alive; each unregisters when it dies.
#pragma once

#include <vector>

#include "Interfaces/I_Dependencies.h"

namespace brik {

class Consumer_Imp : public I_Consumer {
  public:
    Consumer_Imp() { mGoods.reserve(10); }
    Consumer_Imp(const Consumer_Imp&) = delete;
    Consumer_Imp& operator=(const Consumer_Imp&) = delete;
    // Owners call RemoveAllGoods in their own destructors; what is left is detached here, so no
    // goods keeps a pointer to a consumer that is gone.
    ~Consumer_Imp() override;

    u32 get_GoodsCount() const override { return static_cast<u32>(mGoods.size()); }
    I_Goods* get_Goods(u32 index) const override;
    // Registers both sides; a goods already listed is not added again.
    void AddGoods(I_Goods* goods) override;
    void RemoveGoods(I_Goods* goods) override;
    void RemoveGoodsOfKind(ESchemaObjectKind kind) override;
    // Detaches from every goods and empties the list; takes the engine lock.
    void RemoveAllGoods() override;
    void put_GoodsLost(bool lost) override { mGoodsLost = lost; }
    bool get_GoodsLost() const override { return mGoodsLost; }
    void NotifyRenamed() override;

    // A goods of this consumer changed: drop what was compiled against it (a view its query, a
    // field its method or default, a procedure its body...). Nothing here.
    virtual void OnGoodsAffected() {}
    // The name the warning about an affected consumer gives ("t.f" for a field, the name of a
    // view). Empty here.
    virtual String get_AffectedName() const { return String(); }

  private:
    std::vector<I_Goods*> mGoods;
    bool mGoodsLost = false;
};

class Goods_Imp : public I_Goods {
  public:
    Goods_Imp() = default;
    Goods_Imp(const Goods_Imp&) = delete;
    Goods_Imp& operator=(const Goods_Imp&) = delete;
    // Detaches every consumer and flags it as having lost a goods.
    ~Goods_Imp() override;

    u32 get_ConsumerCount() const override { return static_cast<u32>(mConsumers.size()); }
    I_Consumer* get_Consumer(u32 index) const override;
    // No test for an existing entry: the consumer side keeps the lists unique.
    void AddConsumer(I_Consumer* consumer) override { mConsumers.push_back(consumer); }
    // Removes the first equal entry.
    void RemoveConsumer(I_Consumer* consumer) override;
    // Each consumer in turn reacts, is named in a warning (when the reason is not empty and
    // warnings are on) and is detached. A check constraint on a sequence stops the walk with
    // xSequenceError 0x52509.
    void WarnConsumersAffected(const String& reason) override;
    void OnConsumerRenamed(I_Consumer*) override {}

  private:
    std::vector<I_Consumer*> mConsumers;
};

}  // namespace brik
