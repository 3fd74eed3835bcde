#include "Services/Seams/ValueLinkKeys.h"

#include <atomic>

#include "Interfaces/I_IndexIterator.h"

namespace brik {

namespace {
std::atomic<ValueLinkKeyIndexMaker> gKeyIndexMaker{nullptr};
}  // namespace

void SetValueLinkKeyIndexMaker(ValueLinkKeyIndexMaker maker) { gKeyIndexMaker.store(maker); }

smart_ptr<I_IndexIterator> ValueLinkKeyIndex(I_Link* link, I_Table* table, bool leftSide) {
    ValueLinkKeyIndexMaker maker = gKeyIndexMaker.load();
    return maker ? maker(link, table, leftSide) : nullptr;
}

}  // namespace brik
