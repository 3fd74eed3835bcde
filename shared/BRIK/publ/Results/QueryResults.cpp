#include "Results/QueryResults.h"

#include <utility>

namespace brik::zsql {

namespace {

// The default format with the system locale's separators and date order.
void ResetFormat(DTFormat& format) {
    format = DTFormat();
    GetCurrentDateTimeFormat(format);
}

}  // namespace

QueryResult::QueryResult() { ResetFormat(mDTFormat); }

QueryResult::QueryResult(u16 options) : mOptions(options) {
    if (options & kCollectWarnings) mWarnings = new ArrayOfStrings;
    if (options & kCollectTunes) mTunes = new ArrayOfStrings;
    if (options & kCollectOutputs) mOutputs = new ArrayOfStrings;
    ResetFormat(mDTFormat);
}

QueryResult::QueryResult(const QueryResult& other)
    : ForeignPlugin_imp(other),
      mType(other.mType),
      mTypeMask(other.mTypeMask),
      mFlags(other.mFlags),
      mCursor(other.mCursor),
      mBoolean(other.mBoolean),
      mNumber(other.mNumber),
      mString(other.mString),
      mLastRecID(other.mLastRecID),
      mExplanation(other.mExplanation) {
    ResetFormat(mDTFormat);
}

// The cursor and the lists go before the plug-in slot's end.
QueryResult::~QueryResult() {
    mCursor = nullptr;
    mWarnings = nullptr;
    mTunes = nullptr;
    mOutputs = nullptr;
}

void QueryResult::put_AsCursor(smart_ptr<I_Cursor> cursor) {
    mCursor = std::move(cursor);
    mType = kQueryResult_Cursor;
    mTypeMask |= kQueryResultEx_Cursor;
}

void QueryResult::put_AsBoolean(bool value) {
    mBoolean = value ? 1 : 0;
    mType = kQueryResult_Boolean;
    mTypeMask |= kQueryResultEx_Boolean;
}

void QueryResult::put_AsULong(u32 value) {
    mNumber = value;
    mType = kQueryResult_ULong;
    mTypeMask |= kQueryResultEx_ULong;
}

void QueryResult::put_AsString(const String& value) {
    mString = value;
    mType = kQueryResult_String;
    mTypeMask |= kQueryResultEx_String;
}

bool QueryResult::hasType(EQueryResult kind) const {
    switch (kind) {
        case kQueryResult_Cursor: return (mTypeMask & kQueryResultEx_Cursor) != 0;
        case kQueryResult_Boolean: return (mTypeMask & kQueryResultEx_Boolean) != 0;
        case kQueryResult_ULong: return (mTypeMask & kQueryResultEx_ULong) != 0;
        case kQueryResult_String: return (mTypeMask & kQueryResultEx_String) != 0;
        default: return false;
    }
}

void QueryResult::SetFlags(EQueryFlags flags) {
    if (flags == kNoQueryFlags) {
        mFlags = kNoQueryFlags;
    } else {
        mFlags |= flags;
    }
}

void QueryResult::PutList(smart_ptr<ArrayOfStrings>& slot, smart_ptr<ArrayOfStrings> list, u16 option) {
    slot = std::move(list);
    if (slot) {
        mOptions |= option;
    } else {
        mOptions &= static_cast<u16>(~option);
    }
}

void QueryResult::put_Warnings(smart_ptr<ArrayOfStrings> list) {
    PutList(mWarnings, std::move(list), kCollectWarnings);
}

void QueryResult::put_Tunes(smart_ptr<ArrayOfStrings> list) { PutList(mTunes, std::move(list), kCollectTunes); }

void QueryResult::put_Outputs(smart_ptr<ArrayOfStrings> list) {
    PutList(mOutputs, std::move(list), kCollectOutputs);
}

SqliteQueryResult::SqliteQueryResult(const SqliteQueryResult& other)
    : ForeignPlugin_imp(other),
      mTypeMask(other.mTypeMask),
      mCursor(other.mCursor),
      mLastInsertedRowID(other.mLastInsertedRowID),
      mAffectedRecords(other.mAffectedRecords) {}

SqliteQueryResult::~SqliteQueryResult() { mCursor = nullptr; }

void SqliteQueryResult::put_Cursor(smart_ptr<I_SqliteCursor> cursor) {
    mCursor = std::move(cursor);
    mTypeMask |= kSqliteResult_Cursor;
}

void SqliteQueryResult::put_AffectedRecords(i64 count) {
    mAffectedRecords = count;
    mTypeMask |= kSqliteResult_AffectedRecords;
}

void SqliteQueryResult::put_LastInsertedRowID(i64 rowID) {
    mLastInsertedRowID = rowID;
    mTypeMask |= kSqliteResult_LastInsertedRowID;
}

bool SqliteQueryResult::hasType(ESqliteQueryResult kind) const {
    switch (kind) {
        case kSqliteResult_Cursor:
        case kSqliteResult_AffectedRecords:
        case kSqliteResult_LastInsertedRowID: return (mTypeMask & kind) != 0;
        default: return false;
    }
}

namespace internal {

ExecutionOutcome::ExecutionOutcome(ExecutionOutcome&& other) noexcept
    : mExecutedCount(other.mExecutedCount), mErrorCode(other.mErrorCode), mErrorText(std::move(other.mErrorText)) {}

ExecutionOutcome& ExecutionOutcome::operator=(ExecutionOutcome&& other) noexcept {
    mExecutedCount = other.mExecutedCount;
    mErrorCode = other.mErrorCode;
    std::swap(mErrorText, other.mErrorText);
    return *this;
}

}  // namespace internal

}  // namespace brik::zsql
