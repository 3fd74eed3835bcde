// Dependency lists between schema objects: a consumer (interface 353) refers to goods
// (interface 751). Neither side holds the other alive.
#pragma once

#include "Base/I_Unknown.h"
#include "Strings/String.h"

namespace brik {

enum class ESchemaObjectKind : u32 {
    kTable = 1,
    kView = 3,
    kTrigger = 4,
    kStoredProcedure = 5,
    kField = 6,
    kSequence = 7,
    kType = 8,
    kConstraint = 9,
    kLink = 10,
    kUDF_Aggr = 11
};

struct I_Goods;

struct I_Consumer : public I_Unknown {
    virtual ESchemaObjectKind get_Kind() const = 0;
    // Names the object in messages ("field 't.f'", "constraint 'c'").
    virtual String get_Description() const = 0;
    virtual u32 get_GoodsCount() const = 0;
    // 1-based; null for 0 or past the end.
    virtual I_Goods* get_Goods(u32 index) const = 0;
    virtual void AddGoods(I_Goods* goods) = 0;
    virtual void RemoveGoods(I_Goods* goods) = 0;
    virtual void RemoveGoodsOfKind(ESchemaObjectKind kind) = 0;
    virtual void RemoveAllGoods() = 0;
    virtual void put_GoodsLost(bool lost) = 0;
    virtual bool get_GoodsLost() const = 0;
    virtual void NotifyRenamed() = 0;
};

struct I_Goods : public I_Unknown {
    virtual ESchemaObjectKind get_Kind() const = 0;
    virtual String get_Description() const = 0;
    virtual u32 get_ConsumerCount() const = 0;
    // 1-based; null for 0 or past the end.
    virtual I_Consumer* get_Consumer(u32 index) const = 0;
    virtual void AddConsumer(I_Consumer* consumer) = 0;
    virtual void RemoveConsumer(I_Consumer* consumer) = 0;
    virtual void WarnConsumersAffected(const String& reason) = 0;
    virtual void OnConsumerRenamed(I_Consumer* consumer) = 0;
};

}  // namespace brik
