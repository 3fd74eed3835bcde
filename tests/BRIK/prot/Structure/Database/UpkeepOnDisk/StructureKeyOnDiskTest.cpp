// A database whose structure is enciphered reopens only with its key, and reads back equal.
#include <gtest/gtest.h>

#include <cstring>

#include "../OnDisk/OnDiskKit.h"
#include "FieldHelpers/FieldHelpers.h"
#include "Records/EncryptionKey.h"
#include "ScratchFolder.h"
#include "Interfaces/I_FldStorage.h"

namespace brik::upkeepdisk {
namespace {

using dbdisk::AsTable;
using dbdisk::DatabaseAt;
using dbdisk::Imp;

smart_ptr<EncryptionKey> Key(const char* text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(reinterpret_cast<const u8*>(text), static_cast<u32>(std::strlen(text))));
}

u32 CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(StructureKeyOnDisk, EncipheredSchemaReopensOnlyWithItsKey) {
    test::ScratchFolder folder{"zstructkey"};
    const std::string path = folder.path() + "/k.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
        CreateNumericField(t, String("n"), 8, kFldIndexed, String());
        for (i32 i = 1; i <= 20; ++i) dbdisk::AddLongs(AsTable(t), {i * 7});
        Imp(db)->EncryptStructure(Key("structure"));
        ASSERT_TRUE(Imp(db)->get_IsStructureEncrypted());
        // The rewrite's key change again, to a second key: the last one counts.
        Imp(db)->ChangeStructureEncryptionKey(Key("structure"), Key("second"));
        db->Close();
    }
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        EXPECT_EQ(CodeOf([&] { db->Open(); }), 0x61502u);
        EXPECT_FALSE(db->get_IsOpen());
        Imp(db)->UseStructureEncryptionKey(Key("structure"));
        EXPECT_EQ(CodeOf([&] { db->Open(); }), 0x61502u);
        EXPECT_FALSE(db->get_IsOpen());
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    Imp(db)->UseStructureEncryptionKey(Key("second"));
    db->Open();
    ASSERT_TRUE(db->get_IsOpen());
    Table* t = AsTable(db->get_Table(String("t")));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->get_RecordCount(), 20u);
    for (REC_ID r = 1; r <= 20; ++r) EXPECT_EQ(dbdisk::LongAt(t, r, 1), static_cast<i32>(r * 7));
    // Back to plain: the next open needs no key.
    Imp(db)->DecryptStructure(Key("second"));
    db->Close();
    smart_ptr<I_Database> plain = DatabaseAt(path);
    plain->Open();
    EXPECT_EQ(AsTable(plain->get_Table(String("t")))->get_RecordCount(), 20u);
    plain->Close();
}

}  // namespace
}  // namespace brik::upkeepdisk
