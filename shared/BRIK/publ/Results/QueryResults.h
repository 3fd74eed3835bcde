// What the SQL layer hands back for a query or a script: the query results of the own engine and
// of SQLite, and the outcome of running a script of commands.
#pragma once

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Cursor.h"
#include "Interfaces/I_SqliteCursor.h"
#include "Records/ForeignPlugin.h"
#include "Records/ResultRecords.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik::zsql {

// The kind of the value put last.
enum EQueryResult : u32 {
    kQueryResult_None = 0,
    kQueryResult_Cursor = 1,
    kQueryResult_Boolean = 2,
    kQueryResult_ULong = 3,
    kQueryResult_String = 4
};

// One bit per kind put so far.
enum EQueryResultEx : u32 {
    kQueryResultEx_Empty = 0,
    kQueryResultEx_Cursor = 1,
    kQueryResultEx_Boolean = 2,
    kQueryResultEx_ULong = 4,
    kQueryResultEx_String = 8
};

enum EQueryFlags : u32 {
    kNoQueryFlags = 0,
    kSchemaWasModified = 1,
    kDatabaseWasChanged = 2,
    kXMLResult = 4
};

enum ESqliteQueryResult : u32 {
    kSqliteResult_Cursor = 1,
    kSqliteResult_AffectedRecords = 2,
    kSqliteResult_LastInsertedRowID = 4
};

// Filled once by its producer, then only read.
class QueryResult : public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(QueryResult)
        BRIK_INTERFACE(I_ForeignPlugin, ::brik::iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Which lists the result carries.
    static constexpr u16 kCollectWarnings = 0x1;
    static constexpr u16 kCollectTunes = 0x2;
    static constexpr u16 kCollectOutputs = 0x4;

    QueryResult();
    // Each list the options name starts empty.
    explicit QueryResult(u16 options);
    // Values, kinds and flags only: no options, no lists, a fresh date-time format.
    QueryResult(const QueryResult& other);
    QueryResult& operator=(const QueryResult&) = delete;
    ~QueryResult() override;

    void put_AsCursor(smart_ptr<I_Cursor> cursor);
    void put_AsBoolean(bool value);
    void put_AsULong(u32 value);
    void put_AsString(const String& value);
    smart_ptr<I_Cursor> get_AsCursor() const { return mCursor; }
    bool get_AsBoolean() const { return mBoolean != 0; }
    u32 get_AsULong() const { return mNumber; }
    String get_AsString() const { return mString; }

    EQueryResult get_Type() const { return mType; }
    EQueryResultEx get_TypeEx() const { return static_cast<EQueryResultEx>(mTypeMask); }
    // False for anything but a kind of 1 to 4.
    bool hasType(EQueryResult kind) const;

    void put_LastRecID(REC_ID id) { mLastRecID = id; }
    REC_ID get_LastRecID() const { return mLastRecID; }

    // 0 clears every flag; anything else is added.
    void SetFlags(EQueryFlags flags);
    EQueryFlags get_Flags() const { return static_cast<EQueryFlags>(mFlags); }

    u16 get_Options() const { return mOptions; }
    // A new reference, null when the result carries no such list.
    smart_ptr<ArrayOfStrings> get_Warnings() const { return mWarnings; }
    smart_ptr<ArrayOfStrings> get_Tunes() const { return mTunes; }
    smart_ptr<ArrayOfStrings> get_Outputs() const { return mOutputs; }
    // Storing a list turns its option on; storing null drops the list and turns it off, so that
    // nobody appends to a list that is not there.
    void put_Warnings(smart_ptr<ArrayOfStrings> list);
    void put_Tunes(smart_ptr<ArrayOfStrings> list);
    void put_Outputs(smart_ptr<ArrayOfStrings> list);

    void put_Explanation(const String& text) { mExplanation = text; }
    String get_Explanation() const { return mExplanation; }

    // The result's own format; the caller may change it.
    DTFormat& get_DTFormat() { return mDTFormat; }

  private:
    void PutList(smart_ptr<ArrayOfStrings>& slot, smart_ptr<ArrayOfStrings> list, u16 option);

    EQueryResult mType = kQueryResult_None;
    u32 mTypeMask = kQueryResultEx_Empty;
    u32 mFlags = kNoQueryFlags;
    u16 mOptions = 0;
    smart_ptr<I_Cursor> mCursor;
    u8 mBoolean = 0;
    u32 mNumber = 0;
    String mString;
    REC_ID mLastRecID = 0;
    smart_ptr<ArrayOfStrings> mWarnings;
    smart_ptr<ArrayOfStrings> mTunes;
    smart_ptr<ArrayOfStrings> mOutputs;
    String mExplanation;
    DTFormat mDTFormat;
};

class SqliteQueryResult : public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SqliteQueryResult)
        BRIK_INTERFACE(I_ForeignPlugin, ::brik::iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    SqliteQueryResult() = default;
    // Everything but the plug-in slot.
    SqliteQueryResult(const SqliteQueryResult& other);
    SqliteQueryResult& operator=(const SqliteQueryResult&) = delete;
    ~SqliteQueryResult() override;

    void put_Cursor(smart_ptr<I_SqliteCursor> cursor);
    void put_AffectedRecords(i64 count);
    void put_LastInsertedRowID(i64 rowID);
    smart_ptr<I_SqliteCursor> get_Cursor() const { return mCursor; }
    i64 get_AffectedRecords() const { return mAffectedRecords; }
    i64 get_LastInsertedRowID() const { return mLastInsertedRowID; }

    // The mask of what was put.
    u32 get_Type() const { return mTypeMask; }
    // Only a single kind 1, 2 or 4 can be held.
    bool hasType(ESqliteQueryResult kind) const;

  private:
    u32 mTypeMask = 0;
    smart_ptr<I_SqliteCursor> mCursor;
    i64 mLastInsertedRowID = 0;
    i64 mAffectedRecords = 0;
};

namespace internal {

// The outcome of a script of commands: how many ran, and the failure that stopped them.
struct ExecutionOutcome {
    u32 mExecutedCount = 0;
    // 0 when every command succeeded; the text is empty then.
    u32 mErrorCode = 0;
    String mErrorText;

    ExecutionOutcome() = default;
    ExecutionOutcome(const ExecutionOutcome&) = default;
    ExecutionOutcome(ExecutionOutcome&& other) noexcept;
    ExecutionOutcome& operator=(const ExecutionOutcome&) = default;
    // The texts change places.
    ExecutionOutcome& operator=(ExecutionOutcome&& other) noexcept;
};

}  // namespace internal

// Of an SQLite statement's script.
struct ExecutionResult : public internal::ExecutionOutcome {};
// Of a DuckDB statement's script.
struct DuckDBExecutionResult : public internal::ExecutionOutcome {};

}  // namespace brik::zsql
