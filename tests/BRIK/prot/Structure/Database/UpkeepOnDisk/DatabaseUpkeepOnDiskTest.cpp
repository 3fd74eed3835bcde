// The database's upkeep over real tables: the kernel's start has given it each table's own
// diagnose, compact, reindex and repair, so a sound database checks clean before and after them
// and keeps its records.
#include <gtest/gtest.h>

#include "../OnDisk/OnDiskKit.h"
#include "FieldHelpers/FieldHelpers.h"
#include "ScratchFolder.h"
#include "Streams/Streams.h"
#include "Interfaces/I_FldStorage.h"

namespace brik::upkeepdisk {
namespace {

using dbdisk::AsTable;
using dbdisk::DatabaseAt;
using dbdisk::Imp;

std::string Narrow(const String& text) {
    std::string out;
    for (i32 i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(text.c_str()[i] & 0x7F));
    return out;
}

TEST(DatabaseUpkeepOnDisk, TablesTakePartInTheDatabasesUpkeep) {
    test::ScratchFolder folder{"zdbupkeep"};
    smart_ptr<I_Database> db = DatabaseAt(folder.path() + "/u.zdb");
    db->Create();
    smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(t, String("n"), 8, kFldIndexed, String());
    for (i32 i = 1; i <= 300; ++i) dbdisk::AddLongs(AsTable(t), {(i * 37) % 101});
    db->Flush();
    auto check = [&](const char* when) {
        String report;
        smart_ptr<String_Stream> stream(new String_Stream(&report));
        EXPECT_TRUE(Imp(db)->DiagnoseToStream(stream.get(), 4)) << when << "\n" << Narrow(report);
        EXPECT_NE(Narrow(report).find("All right!"), std::string::npos) << when;
    };
    check("after the writes");
    Imp(db)->Reindex();
    check("after a reindex");
    Imp(db)->Compact();
    Imp(db)->Defragment();
    Imp(db)->Repair();
    check("after compact, defragment and repair");
    Table* table = AsTable(db->get_Table(String("t")));
    ASSERT_EQ(table->get_RecordCount(), 300u);
    for (REC_ID r = 1; r <= 300; r += 37) EXPECT_EQ(dbdisk::LongAt(table, r, 1), static_cast<i32>((r * 37) % 101));
    db->Close();
}

}  // namespace
}  // namespace brik::upkeepdisk
