#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "Interfaces/I_Cursor.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_IndexStyle.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_ZProject.h"
#include "Properties/I_Property.h"
#include "Registries/DatabaseManager.h"
#include "Registries/LiveObjectChecks.h"
#include "Registries/ProjectManager.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

using namespace brik;
using brik::zsql::I_Cursor;
using brik::zsql::I_SqlDatabase;
using brik::zsql::I_ZProject;

namespace {

class LiveField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveField)
    BRIK_INTERFACE(I_Field, ::brik::iid::I_Field)
    BRIK_INTERFACE_TABLE_END()

  public:
    u32 get_Type() const override { return 0; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
};

// The fields of a table or of a cursor's table face.
template <class Face>
class FieldHolder : public Face {
  public:
    FieldHolder() {
        for (auto& field : mFields) field = new LiveField;
    }
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        return index >= 1 && index <= 2 ? smart_ptr<I_Field>(mFields[index - 1]) : nullptr;
    }
    u16 get_FieldCount() const override { return 2; }
    I_Field* Field(u32 i) const { return mFields[i].get(); }

  private:
    smart_ptr<LiveField> mFields[2];
};

class LiveTable : public FieldHolder<I_Table> {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveTable)
    BRIK_INTERFACE(I_Table, ::brik::iid::I_Table)
    BRIK_INTERFACE_TABLE_END()
};

class LiveCursor : public FieldHolder<I_Cursor> {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveCursor)
    BRIK_INTERFACE(I_Cursor, ::brik::iid::I_Cursor)
    BRIK_INTERFACE(I_Table, ::brik::iid::I_Table)
    BRIK_INTERFACE_TABLE_END()
};

class LiveType : public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveType)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    String get_TypeName() const override { return String(u"t"); }
    u32 get_MaxChars() const override { return 0; }
    String get_DefaultValue() const override { return String(); }
};

class LiveLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveLink)
    BRIK_INTERFACE(I_Link, ::brik::iid::I_Link)
    BRIK_INTERFACE_TABLE_END()
};

class LiveKeyValue : public I_KeyValue {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveKeyValue)
    BRIK_INTERFACE(I_KeyValue, ::brik::iid::I_KeyValue)
    BRIK_INTERFACE_TABLE_END()
};

class LiveIndexStyle : public I_IndexStyle {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(LiveIndexStyle)
    BRIK_INTERFACE(I_IndexStyle, ::brik::iid::I_IndexStyle)
    BRIK_INTERFACE_TABLE_END()
};

// A database with one object of each kind, which registers itself on Open and leaves the
// registry on Close, as a real one does.
class LiveDb : public I_Database {
  public:
    LiveDb() : mTables(new ArrayOfTables), mLinks(new ArrayOfLinks), mKeyValues(new ArrayOfKeyValues),
               mIndexStyles(new ArrayOfIndexStyles) {
        mTables->AddItem(table = new LiveTable);
        mLinks->AddItem(link = new LiveLink);
        mKeyValues->AddItem(keyValue = new LiveKeyValue);
        mIndexStyles->AddItem(indexStyle = new LiveIndexStyle);
        type = new LiveType;
    }

    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsRemote() const override { return false; }
    void Close() override {
        DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
        mOpen = false;
    }
    void Open() {
        mOpen = true;
        DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
    }

    // A built-in type first, as a database lists them.
    u16 get_TypeCount() const override { return 2; }
    smart_ptr<I_Type> get_Type(u16 index) const override {
        if (index == 1) return mBuiltIn;
        if (index == 2) return smart_ptr<I_Type>(type);
        return nullptr;
    }
    ArrayOfTables* get_Tables() const override { return mTables.get(); }
    ArrayOfLinks* get_Links() const override { return mLinks.get(); }
    ArrayOfKeyValues* get_KeyValues() const override { return mKeyValues.get(); }
    ArrayOfIndexStyles* get_IndexStyles() const override { return mIndexStyles.get(); }

    smart_ptr<LiveTable> table;
    smart_ptr<LiveLink> link;
    smart_ptr<LiveKeyValue> keyValue;
    smart_ptr<LiveIndexStyle> indexStyle;
    smart_ptr<LiveType> type;

  private:
    bool mOpen = false;
    smart_ptr<ArrayOfTables> mTables;
    smart_ptr<ArrayOfLinks> mLinks;
    smart_ptr<ArrayOfKeyValues> mKeyValues;
    smart_ptr<ArrayOfIndexStyles> mIndexStyles;
    smart_ptr<I_Type> mBuiltIn{new LiveType};
};

class PlainDb : public LiveDb {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PlainDb)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()
};

// With an SQL face and one open cursor.
class SqlDb : public LiveDb, public I_SqlDatabase {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SqlDb)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE(I_SqlDatabase, ::brik::iid::I_SqlDatabase)
    BRIK_INTERFACE_TABLE_END()

  public:
    u32 get_CursorCount() const override { return 1; }
    I_Cursor* get_Cursor(u32 position) const override { return position == 1 ? cursor.get() : nullptr; }

    smart_ptr<LiveCursor> cursor{new LiveCursor};
};

// Provides none of the lists: every one of its calls fails.
class MuteDb : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MuteDb)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
};

class LiveProject : public I_ZProject {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(LiveProject)

  public:
    bool get_IsOpen() const override { return true; }
    bool get_IsRemote() const override { return false; }
    String get_Name() const override { return String(u"p.zsp"); }
    void Close() override {}
};

// One check of one object, and whether the object belongs to the first database.
struct Probe {
    const char* what;
    std::function<bool()> check;
    bool ofFirst;
};

class LiveObjectChecks : public ::testing::Test {
  protected:
    DatabaseManager* dm = DatabaseManager::get_DatabaseManager();

    smart_ptr<PlainDb> first{new PlainDb};
    smart_ptr<SqlDb> second{new SqlDb};
    smart_ptr<SqlDb> stray{new SqlDb};  // never registered

    void TearDown() override {
        while (dm->get_DatabaseCount()) dm->UnRegisterDatabase(dm->get_Database(1u));
        dm->RegisterDumbDatabase(nullptr);
    }

    std::vector<Probe> Probes() {
        using namespace brik::zsql;
        std::vector<Probe> probes;
        for (LiveDb* db : std::initializer_list<LiveDb*>{first.get(), second.get()}) {
            const bool ofFirst = db == first.get();
            probes.push_back({"database", [db] { return IsValidDbPointer(db); }, ofFirst});
            probes.push_back({"type", [db] { return IsValidTypePointer(db->type); }, ofFirst});
            probes.push_back({"table", [db] { return IsValidTablePointer(db->table); }, ofFirst});
            probes.push_back({"link", [db] { return IsValidLinkPointer(db->link); }, ofFirst});
            probes.push_back({"key-value", [db] { return IsValidKeyValuePointer(db->keyValue); }, ofFirst});
            probes.push_back({"index style", [db] { return IsValidIndexStylePointer(db->indexStyle); }, ofFirst});
            probes.push_back({"table field", [db] { return IsValidFieldPointer(db->table->Field(1)); }, ofFirst});
        }
        SqlDb* sql = second.get();
        probes.push_back({"cursor", [sql] { return IsValidCursorPointer(sql->cursor); }, false});
        probes.push_back({"cursor field", [sql] { return IsValidFieldPointer(sql->cursor->Field(0)); }, false});
        return probes;
    }

    // Objects no registered database reaches.
    std::vector<Probe> Strays() {
        using namespace brik::zsql;
        SqlDb* s = stray.get();
        PlainDb* f = first.get();
        return {
            {"stray database", [s] { return IsValidDbPointer(s); }, false},
            {"stray type", [s] { return IsValidTypePointer(s->type); }, false},
            {"stray table", [s] { return IsValidTablePointer(s->table); }, false},
            {"stray link", [s] { return IsValidLinkPointer(s->link); }, false},
            {"stray key-value", [s] { return IsValidKeyValuePointer(s->keyValue); }, false},
            {"stray index style", [s] { return IsValidIndexStylePointer(s->indexStyle); }, false},
            {"stray cursor", [s] { return IsValidCursorPointer(s->cursor); }, false},
            {"stray field", [s] { return IsValidFieldPointer(s->cursor->Field(1)); }, false},
            // Same address, other interface: a field is no table.
            {"field as table",
             [f] { return IsValidTablePointer(reinterpret_cast<const I_Table*>(f->table->Field(0))); }, false},
            {"null", [] { return IsValidDbPointer(nullptr) || IsValidFieldPointer(nullptr); }, false},
        };
    }
};

}  // namespace

TEST_F(LiveObjectChecks, ObjectsAreLiveExactlyWhileTheirDatabaseIsRegistered) {
    std::vector<Probe> probes = Probes();
    for (const Probe& p : probes) EXPECT_FALSE(p.check()) << "nothing open: " << p.what;

    // A database that cannot list anything stands first and is passed over; the first live
    // database has no SQL face, which must not end the search for cursors and their fields.
    smart_ptr<MuteDb> mute(new MuteDb);
    dm->RegisterDatabase(mute);
    first->Open();
    second->Open();
    for (const Probe& p : probes) EXPECT_TRUE(p.check()) << "both open: " << p.what;
    for (const Probe& p : Strays()) EXPECT_FALSE(p.check()) << p.what;

    first->Close();
    for (const Probe& p : probes) EXPECT_EQ(p.check(), !p.ofFirst) << "first closed: " << p.what;
    second->Close();
    for (const Probe& p : probes) EXPECT_FALSE(p.check()) << "both closed: " << p.what;
}

TEST_F(LiveObjectChecks, DumbDatabaseAndProjects) {
    dm->RegisterDumbDatabase(smart_ptr<I_Database>(first.get()));
    EXPECT_FALSE(IsValidDbPointer(first));
    EXPECT_FALSE(IsValidTablePointer(first->table));

    auto* pm = zsql::ProjectManager::get_ProjectManager();
    smart_ptr<LiveProject> project(new LiveProject), other(new LiveProject);
    EXPECT_FALSE(zsql::IsValidProjectPointer(project));
    pm->RegisterProject(project);
    EXPECT_TRUE(zsql::IsValidProjectPointer(project));
    EXPECT_FALSE(zsql::IsValidProjectPointer(other));
    EXPECT_FALSE(zsql::IsValidProjectPointer(nullptr));
    pm->UnRegisterProject(project);
    EXPECT_FALSE(zsql::IsValidProjectPointer(project));
}

// Databases opened and closed on one thread while another checks pointers: the checks take the
// engine lock, so the registry's list never grows or shifts under a scan (the sanitizer builds
// would report it).
TEST_F(LiveObjectChecks, ChecksRaceOpenAndClose) {
    constexpr int kRounds = 300;
    std::vector<smart_ptr<SqlDb>> churn;
    for (int i = 0; i < 24; ++i) churn.emplace_back(new SqlDb);
    first->Open();  // stays open: its place in the list never moves

    std::atomic<bool> done{false};
    std::thread opener([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (auto& db : churn) db->Open();
            for (auto& db : churn) db->Close();
        }
        done = true;
    });

    int mistakes = 0;
    u32 scans = 0;
    SqlDb* last = churn.back().get();
    while (!done.load()) {
        ++scans;
        if (!IsValidTablePointer(first->table) || !IsValidTypePointer(first->type)) ++mistakes;
        if (zsql::IsValidFieldPointer(stray->cursor->Field(0)) || IsValidDbPointer(stray)) ++mistakes;
        // Either answer is right for a database being opened and closed.
        (void)zsql::IsValidCursorPointer(last->cursor);
        (void)IsValidDbPointer(last);
    }
    opener.join();
    EXPECT_EQ(mistakes, 0) << "over " << scans << " scans";
    EXPECT_EQ(dm->get_DatabaseCount(), 1u);
}
