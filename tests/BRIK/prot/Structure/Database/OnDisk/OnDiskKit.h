// Databases on disk for the life-cycle tests: the kernel started once for the program (real
// tables), a database made at a path, the bytes of every file of a folder, and a table with a
// Long field written through the table's own record path.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "Files/Location.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Values/I_Value.h"

namespace brik::dbdisk {

inline Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }

inline smart_ptr<I_Location> DiskAt(const std::string& path) {
    return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

// A database object at that path, mode and segment size (not created).
inline smart_ptr<I_Database> DatabaseAt(const std::string& path, u16 mode = 4, u32 segment = 32768,
                                        EStorageType storage = kStorage_Default) {
    smart_ptr<I_Database> db = CreateDatabase(storage, false);
    db->put_Location(DiskAt(path));
    db->put_Mode(mode);
    db->put_SegmentSize(segment);
    return db;
}

// Every regular file of the folder with its bytes.
inline std::map<std::string, std::vector<u8>> FolderBytes(const std::string& folder) {
    std::map<std::string, std::vector<u8>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = test::ReadAll(entry.path().string());
    return files;
}

inline Table* AsTable(const smart_ptr<I_Table>& t) { return dynamic_cast<Table*>(t.get()); }

// A record with the given Long values of the table's first user fields, through AddRecord.
inline REC_ID AddLongs(Table* table, std::initializer_list<i32> values) {
    table->SetBlank(kForAdd);
    u16 position = 1;
    for (i32 v : values) dynamic_cast<Field_Imp*>(table->get_Field(position++).get())->get_Value(kForAdd)->put_Long(v);
    return table->AddRecord();
}

inline i32 LongAt(Table* table, REC_ID r, u16 position) {
    EXPECT_TRUE(table->put_RecID(r));
    return table->get_Field(position)->get_Value()->get_Long();
}

}  // namespace brik::dbdisk
