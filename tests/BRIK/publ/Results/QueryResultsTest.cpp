#include <gtest/gtest.h>

#include <utility>

#include "Interfaces/I_Field.h"
#include "Properties/I_Property.h"
#include "Results/QueryResults.h"
#include "Values/DateTime/DateTimeHelpers.h"

using namespace brik;
using namespace brik::zsql;

namespace {

// A cursor that only has to be held and counted.
class HeldCursor : public I_Cursor {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(HeldCursor)
    BRIK_INTERFACE(I_Cursor, ::brik::iid::I_Cursor)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
};

class HeldSqliteCursor : public I_SqliteCursor {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(HeldSqliteCursor)
};

EQueryResult Kind(u32 n) { return static_cast<EQueryResult>(n); }

DTFormat LocaleFormat() {
    DTFormat expected;
    GetCurrentDateTimeFormat(expected);
    return expected;
}

void ExpectFormat(const DTFormat& actual, const DTFormat& expected) {
    EXPECT_EQ(actual.mDateSep, expected.mDateSep);
    EXPECT_EQ(actual.mTimeSep, expected.mTimeSep);
    EXPECT_EQ(actual.mDateFormat, expected.mDateFormat);
    EXPECT_EQ(actual.mCenturyBound, expected.mCenturyBound);
    EXPECT_EQ(actual.mCentury1, expected.mCentury1);
    EXPECT_EQ(actual.mCentury2, expected.mCentury2);
}

}  // namespace

TEST(QueryResult, NewResultHoldsNothing) {
    smart_ptr<QueryResult> result(new QueryResult);
    EXPECT_EQ(result->get_RefsCount(), 1u);
    EXPECT_EQ(result->get_Type(), kQueryResult_None);
    EXPECT_EQ(result->get_TypeEx(), kQueryResultEx_Empty);
    for (u32 kind = 0; kind <= 8; ++kind) EXPECT_FALSE(result->hasType(Kind(kind))) << kind;
    EXPECT_EQ(result->get_Options(), 0u);
    EXPECT_EQ(result->get_Flags(), kNoQueryFlags);
    EXPECT_FALSE(result->get_Warnings());
    EXPECT_FALSE(result->get_Tunes());
    EXPECT_FALSE(result->get_Outputs());
    EXPECT_FALSE(result->get_AsCursor());
    EXPECT_FALSE(result->get_AsBoolean());
    EXPECT_EQ(result->get_AsULong(), 0u);
    EXPECT_EQ(result->get_LastRecID(), 0u);
    EXPECT_TRUE(result->get_AsString().isEmpty());
    EXPECT_TRUE(result->get_Explanation().isEmpty());
    // The system locale's separators and order over the default format.
    ExpectFormat(result->get_DTFormat(), LocaleFormat());
    EXPECT_EQ(QueryResult(5).get_DTFormat().mDateFormat, LocaleFormat().mDateFormat);
    EXPECT_EQ(result->QueryInterface(iid::I_ForeignPlugin), static_cast<I_ForeignPlugin*>(result.get()));
}

TEST(QueryResult, LastKindAndMaskOfAllKinds) {
    smart_ptr<HeldCursor> cursor(new HeldCursor);
    smart_ptr<QueryResult> result(new QueryResult);
    result->put_AsCursor(cursor);
    EXPECT_EQ(cursor->get_RefsCount(), 2u);
    result->put_AsULong(5);
    EXPECT_EQ(result->get_Type(), kQueryResult_ULong);
    EXPECT_EQ(result->get_TypeEx(), 5u);
    const bool held[] = {false, true, false, true, false, false, false, false, false};
    for (u32 kind = 0; kind <= 8; ++kind) EXPECT_EQ(result->hasType(Kind(kind)), held[kind]) << kind;
    EXPECT_EQ(result->get_AsCursor().get(), cursor.get());
    EXPECT_EQ(result->get_AsULong(), 5u);

    result->put_AsString(String(u"done"));
    result->put_AsBoolean(true);
    EXPECT_EQ(result->get_Type(), kQueryResult_Boolean);
    EXPECT_EQ(result->get_TypeEx(), 15u);
    EXPECT_FALSE(result->hasType(Kind(0)));
    EXPECT_FALSE(result->hasType(Kind(8)));
    EXPECT_TRUE(result->get_AsString() == u"done");
    EXPECT_TRUE(result->get_AsBoolean());

    // A new cursor releases the old one; the end of the result releases the last.
    smart_ptr<HeldCursor> second(new HeldCursor);
    result->put_AsCursor(second);
    EXPECT_EQ(cursor->get_RefsCount(), 1u);
    EXPECT_EQ(result->get_Type(), kQueryResult_Cursor);
    result = nullptr;
    EXPECT_EQ(second->get_RefsCount(), 1u);
}

TEST(QueryResult, FlagsAddUpAndZeroClears) {
    QueryResult result;
    result.SetFlags(kSchemaWasModified);
    result.SetFlags(kDatabaseWasChanged);
    EXPECT_EQ(result.get_Flags(), 3u);
    result.SetFlags(kDatabaseWasChanged);
    EXPECT_EQ(result.get_Flags(), 3u);
    result.SetFlags(kNoQueryFlags);
    EXPECT_EQ(result.get_Flags(), 0u);
    result.SetFlags(kXMLResult);
    EXPECT_EQ(result.get_Flags(), kXMLResult);
}

TEST(QueryResult, OptionsNameTheListsCarried) {
    smart_ptr<QueryResult> result(new QueryResult(5));
    EXPECT_EQ(result->get_Options(), 5u);
    ASSERT_TRUE(result->get_Warnings());
    ASSERT_TRUE(result->get_Outputs());
    EXPECT_EQ(result->get_Warnings()->get_Count(), 0u);
    EXPECT_EQ(result->get_Outputs()->get_Count(), 0u);
    EXPECT_FALSE(result->get_Tunes());

    smart_ptr<ArrayOfStrings> tunes(new ArrayOfStrings);
    result->put_Tunes(tunes);
    EXPECT_EQ(result->get_Options(), 7u);
    EXPECT_EQ(result->get_Tunes().get(), tunes.get());
    EXPECT_EQ(tunes->get_RefsCount(), 2u);
    // Dropping a list turns its option off: nobody appends to a list that is not there.
    result->put_Warnings(nullptr);
    EXPECT_EQ(result->get_Options(), 6u);
    result = nullptr;
    EXPECT_EQ(tunes->get_RefsCount(), 1u);
}

TEST(QueryResult, CopyTakesValuesButNoLists) {
    smart_ptr<HeldCursor> cursor(new HeldCursor);
    smart_ptr<QueryResult> original(new QueryResult(7));
    original->put_AsCursor(cursor);
    original->put_AsString(String(u"text"));
    original->put_AsBoolean(true);
    original->put_AsULong(42);
    original->put_LastRecID(17);
    original->SetFlags(kSchemaWasModified);
    original->put_Explanation(String(u"why"));
    original->get_Warnings()->AddItem(String(u"careful"));
    original->get_DTFormat().mDateSep = u'-';

    smart_ptr<QueryResult> copy(new QueryResult(*original));
    EXPECT_EQ(copy->get_RefsCount(), 1u);
    EXPECT_EQ(copy->get_Options(), 0u);
    EXPECT_FALSE(copy->get_Warnings());
    EXPECT_FALSE(copy->get_Tunes());
    EXPECT_FALSE(copy->get_Outputs());
    EXPECT_EQ(copy->get_Type(), kQueryResult_ULong);
    EXPECT_EQ(copy->get_TypeEx(), 15u);
    EXPECT_EQ(copy->get_Flags(), kSchemaWasModified);
    EXPECT_EQ(copy->get_AsCursor().get(), cursor.get());
    EXPECT_EQ(cursor->get_RefsCount(), 3u);
    EXPECT_TRUE(copy->get_AsString() == u"text");
    EXPECT_TRUE(copy->get_AsBoolean());
    EXPECT_EQ(copy->get_AsULong(), 42u);
    EXPECT_EQ(copy->get_LastRecID(), 17u);
    EXPECT_TRUE(copy->get_Explanation() == u"why");
    // Made afresh, not taken from the original.
    ExpectFormat(copy->get_DTFormat(), LocaleFormat());
}

TEST(SqliteQueryResult, MaskOfSingleKinds) {
    smart_ptr<HeldSqliteCursor> cursor(new HeldSqliteCursor);
    smart_ptr<SqliteQueryResult> result(new SqliteQueryResult);
    EXPECT_EQ(result->get_Type(), 0u);
    for (u32 kind = 0; kind <= 8; ++kind) EXPECT_FALSE(result->hasType(static_cast<ESqliteQueryResult>(kind)));

    result->put_AffectedRecords(-3);
    EXPECT_EQ(result->get_Type(), 2u);
    result->put_Cursor(cursor);
    result->put_LastInsertedRowID(1LL << 40);
    EXPECT_EQ(result->get_Type(), 7u);
    const bool held[] = {false, true, true, false, true, false, false, false, false};
    for (u32 kind = 0; kind <= 8; ++kind) {
        EXPECT_EQ(result->hasType(static_cast<ESqliteQueryResult>(kind)), held[kind]) << kind;
    }

    smart_ptr<SqliteQueryResult> copy(new SqliteQueryResult(*result));
    EXPECT_EQ(copy->get_Type(), 7u);
    EXPECT_EQ(copy->get_Cursor().get(), cursor.get());
    EXPECT_EQ(copy->get_AffectedRecords(), -3);
    EXPECT_EQ(copy->get_LastInsertedRowID(), 1LL << 40);
    result = nullptr;
    copy = nullptr;
    EXPECT_EQ(cursor->get_RefsCount(), 1u);
}

TEST(ExecutionResult, MovesTakeOrSwapTheText) {
    ExecutionResult failed;
    failed.mExecutedCount = 3;
    failed.mErrorCode = 0x72000;
    failed.mErrorText = String(u"Unexpected DuckDB error");

    ExecutionResult copied(failed);
    EXPECT_EQ(copied.mExecutedCount, 3u);
    EXPECT_EQ(copied.mErrorCode, 0x72000u);
    EXPECT_TRUE(copied.mErrorText == u"Unexpected DuckDB error");

    ExecutionResult taken(std::move(copied));
    EXPECT_TRUE(taken.mErrorText == u"Unexpected DuckDB error");

    ExecutionResult other;
    other.mErrorText = String(u"other");
    other = std::move(taken);
    EXPECT_EQ(other.mExecutedCount, 3u);
    EXPECT_EQ(other.mErrorCode, 0x72000u);
    EXPECT_TRUE(other.mErrorText == u"Unexpected DuckDB error");
    EXPECT_TRUE(taken.mErrorText == u"other");  // NOLINT(bugprone-use-after-move): the texts change places

    DuckDBExecutionResult duck;
    EXPECT_EQ(duck.mExecutedCount, 0u);
    EXPECT_EQ(duck.mErrorCode, 0u);
    EXPECT_TRUE(duck.mErrorText.isEmpty());
}
