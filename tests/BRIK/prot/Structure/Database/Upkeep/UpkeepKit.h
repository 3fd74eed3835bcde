// An open database of kit tables, links and key-values whose upkeep is recorded in call order;
// a name in gFailing makes that object's diagnose answer false and its other upkeep throw.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../DatabaseTestKit.h"
#include "Files/Location.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Trigger.h"
#include "MemorySchema.h"
#include "ScratchFolder.h"
#include "Services/Seams/ObjectUpkeep.h"
#include "Services/Seams/TableChecks.h"
#include "Start/KernelStart.h"
#include "Streams/Streams.h"

namespace brik::upkeeptest {

using dbtest::Imp;

inline std::string Narrow(const String& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

inline std::vector<std::string> gCalls;
inline std::set<std::string> gFailing;

class KitLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitLink)

  public:
    KitLink(const char* name, bool temporary) : mName(name), mTemporary(temporary) {}
    const String& get_LinkName() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }
    String mName;
    bool mTemporary;
};

class KitKeyValue : public I_KeyValue {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitKeyValue)

  public:
    explicit KitKeyValue(const char* name) : mName(name) {}
    bool Diagnose(I_OStream*, u32) override;
    std::string mName;
};

class KitTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(KitTrigger)

  public:
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return 0; }
    u16 get_ActionTime() const override { return 0; }
    bool get_ForEachRow() const override { return false; }
    u16 get_SubjectKind() const override { return 0; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void put_IsEnabled(bool enabled) override {
        mEnabled = enabled;
        gCalls.push_back(enabled ? "triggers on" : "triggers off");
    }
    String mName{"trg"};
    bool mEnabled = true;
};

inline bool Record(const std::string& what, const std::string& name) {
    gCalls.push_back(what + ":" + name);
    return gFailing.count(name) == 0;
}

inline bool KitKeyValue::Diagnose(I_OStream*, u32) { return Record("own diagnose", mName); }
inline void RecordOrThrow(const std::string& what, const std::string& name) {
    if (!Record(what, name)) throw xFeatureError(0xA000, "injected");
}

inline const ObjectUpkeep kRecordingUpkeep{
    [](I_Table* t, I_OStream* s, u32, Node_Explain*) {
        if (s) s->put(("[table " + Narrow(t->get_Name()) + "]").c_str(), -1);
        return Record("diagnose", Narrow(t->get_Name()));
    },
    [](I_Table* t) { RecordOrThrow("compact", Narrow(t->get_Name())); },
    [](I_Table* t) { RecordOrThrow("defragment", Narrow(t->get_Name())); },
    [](I_Table* t) { RecordOrThrow("reindex", Narrow(t->get_Name())); },
    [](I_Table* t) { RecordOrThrow("repair", Narrow(t->get_Name())); },
    [](I_KeyValue* k, I_OStream*, u32) { return Record("diagnose", static_cast<KitKeyValue*>(k)->mName); },
    [](I_KeyValue* k) { RecordOrThrow("compact", static_cast<KitKeyValue*>(k)->mName); },
    [](I_Link* l, I_OStream*, u32) { return Record("diagnose", Narrow(l->get_LinkName())); },
    [](I_Link* l) { RecordOrThrow("compact", Narrow(l->get_LinkName())); },
    [](I_Link* l) { RecordOrThrow("defragment", Narrow(l->get_LinkName())); },
};

// The parallel diagnose checks tables through the table checks: one record per table.
inline bool RecordingTableCheck(I_Table* table, ETableCheck check) {
    if (check != ETableCheck::kHeaderAgainstBitmap) return gFailing.count(Narrow(table->get_Name())) == 0;
    return Record("diagnose", Narrow(table->get_Name()));
}

// Kit tables whose kind says what is temporary (system tables are not), with an encryption part
// whose rewrite under a new pair is recorded.
class UpkeepTable : public dbtest::KitTable, public Encryptable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(UpkeepTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE(I_EncryptableEx, iid::I_EncryptableEx)
    BRIK_INTERFACE_TABLE_END()

  public:
    using KitTable::KitTable;
    bool get_IsTemporary() const override { return mRequest.kind == kTblTemporary; }
    // No records of their own: the database's flush passes them by.
    I_TableStorage* get_TableStorage() const override { return nullptr; }
    u32 GetEncryptionPropertyID(u32) const override { return 0; }
    void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override {
        RecordOrThrow(encryptor ? "encipher" : "decipher", Narrow(get_Name()));
        Encryptable_Imp::ChangeEncryptors(std::move(encryptor), std::move(decryptor));
    }
};

inline smart_ptr<I_Table> MakeUpkeepTable(const TableMakeRequest& request) {
    return smart_ptr<I_Table>(static_cast<dbtest::KitTable*>(new UpkeepTable(request)));
}

// The kernel for the program; each test starts with an empty record and no failures.
class UpkeepKernel : public ::testing::Environment {
  public:
    void SetUp() override {
        ZeloraInit(1048576);
        SetTableMaker(&MakeUpkeepTable);
        SetTableChecks(&RecordingTableCheck);
    }
    void TearDown() override {
        SetTableChecks(nullptr);
        SetTableMaker(nullptr);
        ZeloraShutDown();
    }
};

[[maybe_unused]] inline ::testing::Environment* const kUpkeepKernel =
    ::testing::AddGlobalTestEnvironment(new UpkeepKernel);

// A database with system table "sys1", "sys2", user tables "t1", "t2" and a temporary "tmp", links
// "l1" and a temporary "ltmp", key-values "k1", "k2"; open on files in a scratch folder.
class UpkeepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls.clear();
        gFailing.clear();
        SetObjectUpkeep(&kRecordingUpkeep);
        mDb = CreateDatabase(kStorage_Default, false);
        db()->get_Storage()->put_Location(smart_ptr<I_Location>(CreateDiskLocation(Path().c_str())));
        for (const char* name : SystemTableNames()) db()->MakeNewTable(String(name), kTblSystem, kStorage_Default, 0);
        mSchema = smart_ptr<I_Schema>(new test::MemorySchema());
        mSchema->Open();
        db()->put_Schema(mSchema);
        db()->MakeNewTable(String("t1"), kTblPermanent, kStorage_Default, 0);
        db()->MakeNewTable(String("tmp"), kTblTemporary, kStorage_Default, 0);
        db()->MakeNewTable(String("t2"), kTblPermanent, kStorage_Default, 0);
        db()->RegisterLink(new KitLink("l1", false));
        db()->RegisterLink(new KitLink("ltmp", true));
        db()->RegisterKeyValue(new KitKeyValue("k1"));
        db()->RegisterKeyValue(new KitKeyValue("k2"));
    }
    void TearDown() override {
        try {
            if (db()->get_Storage()->get_IsOpen()) db()->get_Storage()->Close();
        } catch (...) {
        }
        mDb = nullptr;
        SetObjectUpkeep(nullptr);
    }

    virtual std::vector<const char*> SystemTableNames() const { return {"sys1", "sys2"}; }
    Database_imp* db() const { return Imp(mDb); }
    std::string Path() const { return mFolder / "db"; }
    void OpenFiles() { db()->get_Storage()->Create(); }

    test::ScratchFolder mFolder{"zupkeep"};
    smart_ptr<I_Database> mDb;
    smart_ptr<I_Schema> mSchema;
};

}  // namespace brik::upkeeptest
