#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Base/smart_ptr.h"
#include "Exceptions/I_Connection.h"

namespace brik {
namespace {

class FakeConnection : public I_Connection {
  public:
    explicit FakeConnection(const char16_t* description) : mDescription(description) {}
    String get_ErrorDescription() const override { return String(mDescription); }
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeConnection)
    BRIK_INTERFACE(I_Connection, iid::I_Connection)
    BRIK_INTERFACE_TABLE_END()

  private:
    const char16_t* mDescription;
};

// Records what the formatter was given.
struct FormatterCall {
    u32 code = 0;
    std::vector<std::u16string> params;
};
FormatterCall gLastCall;

String RecordingFormatter(u32 code, const char16_t* const* params) {
    gLastCall.code = code;
    gLastCall.params.clear();
    for (int i = 0; i < 4; ++i) gLastCall.params.emplace_back(params[i]);
    return String(u"formatted");
}

// Installs a formatter for one test and restores the previous one.
class FormatterScope {
  public:
    explicit FormatterScope(ErrorFormatter f) : mOld(gpFormatErrorMessage) { gpFormatErrorMessage = f; }
    ~FormatterScope() { gpFormatErrorMessage = mOld; }

  private:
    ErrorFormatter mOld;
};

std::u16string Text(const String& s) { return s.c_str() ? std::u16string(s.c_str()) : std::u16string(); }

TEST(Exceptions, DefaultCodesPerClass) {
    struct Row {
        u32 actual;
        u32 expected;
    } rows[] = {
        {xException().get_ErrorCode(), 0x99000},       {xSuccess().get_ErrorCode(), 0x00000},
        {xFeatureError().get_ErrorCode(), 0x0A000},    {xDBError().get_ErrorCode(), 0x51000},
        {xOSFileError().get_ErrorCode(), 0x59000},     {xValueError().get_ErrorCode(), 0x62000},
        {xTableError().get_ErrorCode(), 0x70000},      {xAspectError().get_ErrorCode(), 0x98000},
        {xConfigError().get_ErrorCode(), 0xF0000},     {zsql::xZSQLException().get_ErrorCode(), 0x99000},
        {zsql::xUserError().get_ErrorCode(), 0x50000}, {zsql::xServerError().get_ErrorCode(), 0x74000},
        {zsql::xDynamicSQLError().get_ErrorCode(), 0x07000},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected);
    // Any class can carry any code; the class only names the area.
    xTableError other(0x51502);
    EXPECT_EQ(other.get_ErrorCode(), 0x51502u);
    try {
        throw zsql::xSQLParserError();
    } catch (const zsql::xZSQLException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x71000u);
    }
}

TEST(Exceptions, NoArgumentsGoesToFormatterWithUnknowns) {
    FormatterScope scope(&RecordingFormatter);
    xFeatureError e;
    EXPECT_EQ(e.get_Connection(), nullptr);
    EXPECT_FALSE(e.has_Param(1));
    EXPECT_EQ(Text(e.get_ErrorString()), u"formatted");
    EXPECT_EQ(gLastCall.code, 0x0A000u);
    EXPECT_EQ(gLastCall.params, (std::vector<std::u16string>{u"UNKNOWN", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"}));
}

TEST(Exceptions, OneParameterReachesFormatter) {
    FormatterScope scope(&RecordingFormatter);
    xTableError e(0x70000, "t1");
    e.get_ErrorString();
    EXPECT_EQ(gLastCall.params, (std::vector<std::u16string>{u"t1", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"}));
}

TEST(Exceptions, MessageWithoutFormatter) {
    FormatterScope scope(nullptr);
    EXPECT_EQ(Text(xException().get_ErrorString()), u"UNKNOWN");
    EXPECT_EQ(Text(xValueError(0x62501, u"wide text").get_ErrorString()), u"wide text");

    smart_ptr<FakeConnection> conn(new FakeConnection(u"from connection"));
    xException withParam(0x82000, String(u"param wins"), conn.get());
    EXPECT_EQ(Text(withParam.get_ErrorString()), u"param wins");
    xException withoutParam(0x82000, String(), conn.get());
    EXPECT_EQ(Text(withoutParam.get_ErrorString()), u"from connection");
}

TEST(Exceptions, ConnectionSkipsFormatter) {
    FormatterScope scope(&RecordingFormatter);
    gLastCall = {};
    smart_ptr<FakeConnection> conn(new FakeConnection(u"described"));
    xException e(0x82000, String(u"first"), conn.get());
    EXPECT_EQ(Text(e.get_ErrorString()), u"first");
    EXPECT_EQ(gLastCall.code, 0u);
}

TEST(Exceptions, EmptyTextsBecomePresentOrAbsentByConstructor) {
    xException fromStd(0x99000, std::string(""), std::string("b"));
    EXPECT_FALSE(fromStd.has_Param(1));
    EXPECT_TRUE(fromStd.has_Param(2));
    xException fromPtr(0x99000, "", nullptr);
    EXPECT_TRUE(fromPtr.has_Param(1));
    EXPECT_TRUE(fromPtr.get_Param(1).isEmpty());
    EXPECT_FALSE(fromPtr.has_Param(2));
}

TEST(Exceptions, ParamOutOfRangeIsSharedEmpty) {
    xException e(0x99000, "a", "b", "c", "d");
    EXPECT_EQ(&e.get_Param(0), &String::sEmpty());
    EXPECT_EQ(&e.get_Param(5), &String::sEmpty());
    EXPECT_EQ(Text(e.get_Param(4)), u"d");
}

TEST(Exceptions, FindAndReplaceParamsReplacesWholeParameters) {
    xException e(0x99000, "xaby", "zz");
    e.FindAndReplaceParams(String(u"ab"), String(u"X"));
    EXPECT_EQ(Text(e.get_Param(1)), u"X");
    EXPECT_EQ(Text(e.get_Param(2)), u"zz");
    EXPECT_FALSE(e.has_Param(3));
}

TEST(Exceptions, ThrowInternalErrorBuildsLocationText) {
    try {
        ThrowInternalError(0x99000, "f", "g", 42, "e");
        FAIL() << "no throw";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        EXPECT_EQ(Text(e.get_Param(1)), u"FILE: f FUNCTION: g LINE: 42");
        EXPECT_EQ(Text(e.get_Param(2)), u"e");
    }
    try {
        ThrowInternalError(0x99001, "f", "g", 7, u"w1", u"w2", u"w3");
        FAIL() << "no throw";
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99001u);
        EXPECT_EQ(Text(e.get_Param(1)), u"FILE: f FUNCTION: g LINE: 7");
        EXPECT_EQ(Text(e.get_Param(4)), u"w3");
    }
}

TEST(Exceptions, CopiesAndAssignmentsHoldConnectionsOnce) {
    smart_ptr<FakeConnection> c1(new FakeConnection(u"one"));
    smart_ptr<FakeConnection> c2(new FakeConnection(u"two"));
    {
        xException a(0x82000, String(u"a"), c1.get());
        xException b(0x82001, String(u"b"), c2.get());
        EXPECT_EQ(c1->get_RefsCount(), 2u);
        b = a;
        EXPECT_EQ(c1->get_RefsCount(), 3u);
        EXPECT_EQ(c2->get_RefsCount(), 1u);
        EXPECT_EQ(b.get_ErrorCode(), 0x82000u);
        EXPECT_EQ(Text(b.get_Param(1)), u"a");
        xException c(a);
        EXPECT_EQ(c1->get_RefsCount(), 4u);
        xException d(std::move(c));
        EXPECT_EQ(c1->get_RefsCount(), 4u);
        EXPECT_EQ(d.get_Connection(), c1.get());
    }
    EXPECT_EQ(c1->get_RefsCount(), 1u);
    EXPECT_EQ(c2->get_RefsCount(), 1u);
}

// ---- The SQL layer's texts ----

// Counts how often an error asks the connection for its text.
class AskedConnection : public I_Connection {
  public:
    String get_ErrorDescription() const override {
        ++asked;
        return String(u"client side text");
    }
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(AskedConnection)
    BRIK_INTERFACE(I_Connection, iid::I_Connection)
    BRIK_INTERFACE_TABLE_END()

    mutable int asked = 0;
};

// One class of the SQL layer against every rule of its text.
template <class E>
void CheckSqlLayerText() {
    SCOPED_TRACE(typeid(E).name());
    smart_ptr<AskedConnection> conn(new AskedConnection);
    {
        FormatterScope scope(&RecordingFormatter);
        gLastCall = {};
        // The user's own range carries its text in parameter 1, formatter or not.
        EXPECT_EQ(Text(E(0x50123, u"raised by the user").get_ErrorString()), u"raised by the user");
        EXPECT_EQ(Text(E(0x50FFF).get_ErrorString()), u"UNKNOWN");
        EXPECT_EQ(Text(E(0x50000, String(), conn.get()).get_ErrorString()), u"UNKNOWN");
        EXPECT_EQ(gLastCall.code, 0u);
        // Every other code goes to the formatter, also with a connection attached.
        EXPECT_EQ(Text(E(0x71000).get_ErrorString()), u"formatted");
        EXPECT_EQ(gLastCall.code, 0x71000u);
        EXPECT_EQ(gLastCall.params,
                  (std::vector<std::u16string>{u"UNKNOWN", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"}));
        EXPECT_EQ(Text(E(0x51000, String(u"first"), conn.get()).get_ErrorString()), u"formatted");
        EXPECT_EQ(gLastCall.params[0], u"first");
    }
    {
        FormatterScope scope(nullptr);
        EXPECT_EQ(Text(E(0x42000, u"no formatter to read it").get_ErrorString()), u"UNKNOWN");
        EXPECT_EQ(Text(E(0x99000, String(), conn.get()).get_ErrorString()), u"UNKNOWN");
        EXPECT_EQ(Text(E(0x50001, u"still read").get_ErrorString()), u"still read");
    }
    EXPECT_EQ(conn->asked, 0);
}

template <class... E>
void CheckSqlLayerTexts() {
    (CheckSqlLayerText<E>(), ...);
}

TEST(Exceptions, SqlLayerTextsNeverAskTheConnection) {
    using namespace zsql;
    CheckSqlLayerTexts<xZSQLException, xZSQL_Semantic, xSQLParserError, xSyntaxOrAccessSQLError,
                       xDynSyntaxOrAccessSQLError, xDynamicSQLError, xDataSQLError, xCardinalitySQLError,
                       xCursorError, xBackupError, xScheduleError, xServerError, xUserError, xSqliteError,
                       xDuckDBError>();
    // Seen through the base class too.
    FormatterScope scope(nullptr);
    zsql::xUserError user(0x50002, u"through the base");
    xException& base = user;
    EXPECT_EQ(Text(base.get_ErrorString()), u"through the base");
}

}  // namespace
}  // namespace brik
