// Databases on disk for the backup tests: the kernel started for the suite, a small database of
// one table at a path and mode, its rows read back, and a fixed clock for the subfolder's name.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../Structure/Database/OnDisk/OnDiskKit.h"
#include "FieldHelpers/FieldHelpers.h"
#include "FileBytes.h"
#include "ScratchFolder.h"
#include "Structure_Storage/Backup/DatabaseBackuper.h"
#include "Start/KernelStart.h"
#include "TableTestKit.h"
#include "Interfaces/I_TableStorage.h"

namespace brik::backuptest {

using dbdisk::AsTable;
using dbdisk::DatabaseAt;

// 5 March 2025 14:07:09, local time.
inline std::time_t MarchFifth() {
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    return std::mktime(&when);
}
inline std::time_t FixedClock() { return MarchFifth(); }
inline const char* kMarchFolder = "20250305_140709";

class BackupSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sTemp = new test::ScratchFolder("zbackuptmp");
        sTemp->UseAsTempFolder();
        ZeloraShutDown();
        ZeloraInit(1048576);
    }
    static void TearDownTestSuite() {
        ZeloraShutDown();
        delete sTemp;
        sTemp = nullptr;
    }
    static inline test::ScratchFolder* sTemp = nullptr;
};

inline Field_Imp* FieldAt(Table* table, u16 position) {
    return dynamic_cast<Field_Imp*>(table->get_Field(position).get());
}

// Rows (n, "row<n>") for n from first on, added to table "t" and flushed.
inline void AddRows(const smart_ptr<I_Database>& db, i32 first, i32 count) {
    Table* table = AsTable(db->get_Table(String("t")));
    for (i32 i = first; i < first + count; ++i) {
        table->SetBlank(kForAdd);
        FieldAt(table, 1)->get_Value(kForAdd)->put_Long(i);
        FieldAt(table, 2)->get_Value(kForAdd)->put_String(String(("row" + std::to_string(i)).c_str()));
        table->AddRecord();
    }
    db->Flush();
}

// Table "t": "n" an indexed Long, "s" a nullable text; rows 1 to `rows`.
inline smart_ptr<I_Database> MakeDatabase(const std::string& path, u16 mode, i32 rows) {
    smart_ptr<I_Database> db = DatabaseAt(path, mode, 4096);
    db->Create();
    smart_ptr<I_Table> t = db->CreateTable(String("t"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(t, String("n"), 8, kFldIndexed, String());
    CreateTextField(t, String("s"), 64, kFldNullable, String());
    AddRows(db, 1, rows);
    return db;
}

// Record id to (n, s) of table "t".
inline std::map<REC_ID, std::pair<i32, std::string>> Rows(const smart_ptr<I_Database>& db) {
    std::map<REC_ID, std::pair<i32, std::string>> rows;
    Table* t = AsTable(db->get_Table(String("t")));
    if (!t) return rows;
    const u32 count = t->get_RecordCount();
    for (REC_ID r = 1; rows.size() < count && r <= count * 2 + 10; ++r) {
        if (!t->put_RecID(r)) continue;
        rows[r] = {t->get_Field(1)->get_Value()->get_Long(), test::Utf8(t->get_Field(2)->get_Value()->get_String())};
    }
    return rows;
}

// The names of the regular files of a folder.
inline std::set<std::string> FileNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

inline void Backup(I_Database* db, const std::string& folderPath) {
    DatabaseBackuper backuper(db, String(folderPath.c_str()));
    backuper.put_Clock(&FixedClock);
    backuper.Execute();
}

}  // namespace brik::backuptest
