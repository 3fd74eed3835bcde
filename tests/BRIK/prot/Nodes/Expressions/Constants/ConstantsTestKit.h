// Small stand-ins for the constant tests: a database that answers its date format, an
// enumerated type, a client handler with a login, and readers of dumps and texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Services/Client/ClientContext.h"
#include "Streams/Streams.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeHelpers.h"
#include "Values/Value_Registry.h"

namespace brik::constants_test {

// Every test starts from the standard value registry, as a kernel start leaves it.
class ConstantsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

inline std::u16string U(const String& s) {
    return s.c_str() ? std::u16string(s.c_str(), static_cast<size_t>(s.length())) : std::u16string();
}

// The node's dump, lines separated by '\n', indentation as tabs.
inline std::u16string DumpOf(I_ENode& node) {
    String text;
    String_Stream stream(&text);
    if (auto* asNode = QueryInterfaceAs<I_Node>(&node, iid::I_Node)) asNode->Dump(stream);
    return U(text);
}

// The code of the xException a call throws; 0 when none.
template <class Call>
u32 CodeOf(Call&& call) {
    try {
        call();
    } catch (const xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// A database whose date format is year-month-day with '-' and ':'.
class TestDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestDatabase)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestDatabase() {
        format.mDateFormat = kYMD;
        format.mDateSep = u'-';
        format.mTimeSep = u':';
    }
    smart_ptr<I_Type> CreateType(const String&, u32) override { throw xFeatureError(0xA000, "CreateType"); }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return &format; }

    DTFormat format;
};

// red, green, blue (1, 2, 3), kept in one byte unless told otherwise.
class TestEnumType : public I_Type_Enumerated, public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestEnumType)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit TestEnumType(u16 max = 255) : mMax(max) {}

    u16 get_MaxIdentCount() const override { return mMax; }
    void put_MaxIdentCount(u16 count) override { mMax = count; }
    u16 get_IdentCount() const override { return static_cast<u16>(mIdents.size()); }
    String get_IdentAsString(u16 number) const override {
        if (number == 0 || number > mIdents.size()) return String();
        return String(mIdents[number - 1].c_str(), static_cast<int>(mIdents[number - 1].size()));
    }
    u16 get_IdentAsLong(const String& ident) const override {
        for (size_t i = 0; i < mIdents.size(); ++i) {
            if (mIdents[i] == U(ident)) return static_cast<u16>(i + 1);
        }
        return 0;
    }
    void AddIdent(const String& ident) override { mIdents.push_back(U(ident)); }
    String get_TypeName() const override { return String("Colour"); }
    u32 get_MaxChars() const override { return 30; }
    String get_DefaultValue() const override { return String(); }

    void Rename(u16 number, std::u16string text) { mIdents[number - 1] = std::move(text); }

  private:
    std::vector<std::u16string> mIdents{u"red", u"green", u"blue"};
    u16 mMax;
};

// The server's handler of a client whose login is given.
class TestClientHandler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TestClientHandler)

  public:
    explicit TestClientHandler(const char* login) : mLogin(login) {}
    u32 get_ClientLanguageID() const override { return 1; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
    String get_Login() const override { return mLogin; }

  private:
    String mLogin;
};

// Serves a client on this thread for the scope: the handler in the client context and the
// database as the current one.
class ServedClient {
  public:
    ServedClient(I_ClientHandler* handler, I_Database* database) {
        GetClientContext()->clientHandler = handler;
        SetCurrentDb(database);
    }
    ~ServedClient() {
        GetClientContext()->clientHandler = nullptr;
        SetCurrentDb(nullptr);
    }
    ServedClient(const ServedClient&) = delete;
    ServedClient& operator=(const ServedClient&) = delete;
};

}  // namespace brik::constants_test
