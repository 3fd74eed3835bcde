#include "Records/ResultRecords.h"

#include <utility>

namespace brik::internal {

ResultRecord::ResultRecord(u16 options) : mOptions(options) {
    if (options & kCollectWarnings) mWarnings = new ArrayOfStrings;
    if (options & kCollectOutputs) mOutputs = new ArrayOfStrings;
}

ResultRecord::ResultRecord(const ResultRecord& other)
    : ForeignPlugin_imp(), mSuccessfulCount(other.mSuccessfulCount),
      mFailedCount(other.mFailedCount) {}

// The lists go first, then the plug-in slot's end.
ResultRecord::~ResultRecord() {
    mOutputs = nullptr;
    mWarnings = nullptr;
}

void ResultRecord::put_Warnings(smart_ptr<ArrayOfStrings> list) {
    mWarnings = std::move(list);
    if (mWarnings) {
        mOptions |= kCollectWarnings;
    } else {
        mOptions &= static_cast<u16>(~kCollectWarnings);
    }
}

void ResultRecord::put_Outputs(smart_ptr<ArrayOfStrings> list) {
    mOutputs = std::move(list);
    if (mOutputs) {
        mOptions |= kCollectOutputs;
    } else {
        mOptions &= static_cast<u16>(~kCollectOutputs);
    }
}

}  // namespace brik::internal
