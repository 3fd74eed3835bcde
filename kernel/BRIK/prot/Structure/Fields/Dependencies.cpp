#include "Structure/Fields/Dependencies.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Sequence.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Logs/KernelLogs.h"

namespace brik {

namespace {

// The warning's lead text by the consumer's kind; null for kinds that are not warned about.
const char* AffectedPrefix(ESchemaObjectKind kind) {
    switch (kind) {
        case ESchemaObjectKind::kView: return "View ";
        case ESchemaObjectKind::kTrigger: return "Trigger ";
        case ESchemaObjectKind::kStoredProcedure: return "Stored procedure ";
        case ESchemaObjectKind::kField: return "Field ";
        case ESchemaObjectKind::kUDF_Aggr: return "UDF_Aggr ";
        default: return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Consumer

Consumer_Imp::~Consumer_Imp() {
    if (!mGoods.empty()) RemoveAllGoods();
}

I_Goods* Consumer_Imp::get_Goods(u32 index) const {
    if (index == 0 || index > mGoods.size()) return nullptr;
    return mGoods[index - 1];
}

void Consumer_Imp::AddGoods(I_Goods* goods) {
    if (!goods || std::find(mGoods.begin(), mGoods.end(), goods) != mGoods.end()) return;
    mGoods.push_back(goods);
    goods->AddConsumer(this);
}

void Consumer_Imp::RemoveGoods(I_Goods* goods) {
    if (!goods) return;
    auto it = std::find(mGoods.begin(), mGoods.end(), goods);
    if (it != mGoods.end()) mGoods.erase(it);
    goods->RemoveConsumer(this);
}

void Consumer_Imp::RemoveGoodsOfKind(ESchemaObjectKind kind) {
    // The length is read again on every step: a callee may shorten the list.
    for (size_t i = mGoods.size(); i > 0; --i) {
        if (i > mGoods.size()) continue;
        I_Goods* goods = mGoods[i - 1];
        if (goods->get_Kind() != kind) continue;
        mGoods.erase(mGoods.begin() + static_cast<std::ptrdiff_t>(i - 1));
        goods->RemoveConsumer(this);
    }
}

void Consumer_Imp::RemoveAllGoods() {
    GlobalEngineLocker lock;
    // Emptied as the walk goes: entries left behind would point at goods that no longer know
    // this consumer (and may be gone).
    while (!mGoods.empty()) {
        I_Goods* goods = mGoods.back();
        mGoods.pop_back();
        goods->RemoveConsumer(this);
    }
}

void Consumer_Imp::NotifyRenamed() {
    for (size_t i = mGoods.size(); i > 0; --i) {
        if (i > mGoods.size()) continue;
        mGoods[i - 1]->OnConsumerRenamed(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Goods

Goods_Imp::~Goods_Imp() {
    while (!mConsumers.empty()) {
        const size_t before = mConsumers.size();
        I_Consumer* consumer = mConsumers.back();
        consumer->RemoveGoods(this);
        consumer->put_GoodsLost(true);
        // A consumer whose list did not hold this goods leaves its entry here.
        if (mConsumers.size() == before) mConsumers.pop_back();
    }
}

I_Consumer* Goods_Imp::get_Consumer(u32 index) const {
    if (index == 0 || index > mConsumers.size()) return nullptr;
    return mConsumers[index - 1];
}

void Goods_Imp::RemoveConsumer(I_Consumer* consumer) {
    auto it = std::find(mConsumers.begin(), mConsumers.end(), consumer);
    if (it != mConsumers.end()) mConsumers.erase(it);
}

void Goods_Imp::WarnConsumersAffected(const String& reason) {
    while (!mConsumers.empty()) {
        I_Consumer* consumer = mConsumers.front();
        const ESchemaObjectKind kind = consumer->get_Kind();
        if (kind == ESchemaObjectKind::kConstraint) {
            if (auto* sequence = static_cast<I_Sequence*>(QueryInterface(iid::I_Sequence)))
                throw xSequenceError(ERR_SEQUENCE_IN_USE, sequence->get_Name().c_str(),
                                     consumer->get_Description().c_str());
        }
        const char* prefix = AffectedPrefix(kind);
        auto* owner = dynamic_cast<Consumer_Imp*>(consumer);
        if (prefix && owner) owner->OnGoodsAffected();
        if (prefix && gWarningsMode.get() != 0 && !reason.isEmpty()) {
            String text(prefix);
            if (owner) text.append(owner->get_AffectedName());
            text.append(" may be affected");
            LogWarning(text.getBufferUtf8(), reason.c_str(), true);
        }
        const size_t before = mConsumers.size();
        consumer->RemoveGoods(this);
        // A consumer that did not list this goods would otherwise be met again and again.
        if (mConsumers.size() == before && !mConsumers.empty() && mConsumers.front() == consumer)
            mConsumers.erase(mConsumers.begin());
    }
}

}  // namespace brik
