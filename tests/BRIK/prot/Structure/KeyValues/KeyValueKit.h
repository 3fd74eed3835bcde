// Key-value stores over a test database: in memory, or embedded in the volumes of a database
// storage on disk; values and keys made short, and the error of a call.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "StoredTableKit.h"
#include "Streams/Streams.h"
#include "Structure/KeyValues/KeyValue_ForOwners.h"
#include "Structure/KeyValues/KeyValue_Iterator.h"
#include "TestValues.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::kvtest {

using test::Long;
using test::Str;

// A database that keeps the one series of key-value ids, a file counter and the key delimiter.
class KvDatabase : public test::FakeDatabase {
  public:
    using FakeDatabase::FakeDatabase;
    bool get_IsOpen() const override { return true; }
    String get_Name() const override { return String("kvdb"); }
    char16_t get_KeyDelimiter() const override { return mDelimiter; }
    u32 GetNextFileID(bool temporary) override { return temporary ? mNextTempFile-- : mNextFile++; }
    u32 GetNextKeyValueID(bool temporary) override { return temporary ? mNextTempKv-- : mNextKv++; }
    smart_ptr<I_Table> GetTableByID(u32) const override { return nullptr; }

    char16_t mDelimiter = u':';
    u32 mNextFile = 1;
    u32 mNextTempFile = 0xFFFFFFFFu;
    u32 mNextKv = 1;
    u32 mNextTempKv = 0xFFFFFFFFu;
};

inline std::string Utf8(const String& s) { return std::string(s.getBufferUtf8() ? s.getBufferUtf8() : ""); }

struct Failure {
    u32 code = 0;
    std::string text;
};

inline Failure FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return {e.get_ErrorCode(), Utf8(e.get_ErrorString())};
    }
    return {};
}

// The text a value reads as; "<null>" for none, "<NULL>" for a NULL value.
inline std::string TextOf(const smart_ptr<I_Value>& v) {
    if (!v) return "<null>";
    if (v->get_IsNull()) return "<NULL>";
    return Utf8(v->get_String());
}

// The self-check's answer and report at the level.
struct Report {
    bool ok = false;
    std::string text;
};

inline Report DiagnoseOf(KeyValue_OnIndex_imp* kv, u32 level = 4) {
    String out;
    smart_ptr<String_Stream> stream(new String_Stream(&out));
    Report r;
    r.ok = kv->Diagnose(static_cast<I_OStream*>(stream.get()), level);
    r.text = Utf8(out);
    return r;
}

// A variant whose stored form is exactly n bytes: a VarBinary type code, then filler.
inline smart_ptr<Value_Variant_null> VariantOfBytes(u32 n, u8 fill = 0x5A, u8 type = kTypeVarBinary) {
    std::vector<u8> bytes(n, fill);
    bytes[0] = type;
    smart_ptr<Value_Variant_null> v(new Value_Variant_null());
    v->put_Data(bytes.data(), n);
    return v;
}

// A database in memory or over a database storage on disk, and stores made on it.
class KvFixture : public ::testing::Test {
  protected:
    void MakeDatabase(bool onDisk) {
        mOnDisk = onDisk;
        if (onDisk) {
            mFolder = std::make_unique<test::ScratchFolder>("kvtest");
            mStorage = test::CreateDbStorage(mFolder->path() + "/db", false);
        }
        db = smart_ptr<KvDatabase>(new KvDatabase(mStorage));
    }
    void SetUp() override { MakeDatabase(false); }
    void TearDown() override {
        for (auto& kv : mStores)
            if (kv->get_IsOpen()) kv->Close();
        mStores.clear();
        mHeld.clear();
        db = nullptr;
        if (mStorage) mStorage->Close();
        mStorage = nullptr;
    }
    // A created store: kind 1 without a structure, kind 2 with one.
    template <class Store = KeyValue_OnIndex>
    Store* Make(const char* name = "kv", smart_ptr<KeyStructure> structure = nullptr, u32 id = 0) {
        if (id == 0) id = db->GetNextKeyValueID(false);
        smart_ptr<Store> kv(new Store(smart_ptr<I_Database>(db.get()), id, String(name), !mOnDisk));
        if (structure) kv->InitKeyStructure(structure);
        kv->Create();
        mHeld.push_back(smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(kv.get())));
        mStores.push_back(kv.get());
        return kv.get();
    }

    smart_ptr<KvDatabase> db;
    std::unique_ptr<test::ScratchFolder> mFolder;
    smart_ptr<DbStorage> mStorage;
    bool mOnDisk = false;
    std::vector<KeyValue_OnIndex_imp*> mStores;
    std::vector<smart_ptr<I_KeyValue>> mHeld;
};

inline smart_ptr<KeyStructure> StructureOf(std::initializer_list<u32> codes) {
    smart_ptr<KeyStructure> s(new KeyStructure());
    for (u32 c : codes) s->AddItem(c);
    return s;
}

}  // namespace brik::kvtest
