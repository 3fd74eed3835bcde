#include "Services/Utilities/RunTimeStamp.h"

#include <atomic>

namespace brik {

namespace {
std::atomic<unsigned int> gRunTimeStamp{0};
}  // namespace

unsigned int GetRunTimeStamp() { return gRunTimeStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace brik
