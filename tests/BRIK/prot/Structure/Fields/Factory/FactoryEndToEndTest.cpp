// Every type code through a table on a database storage: each code gives its class, "wrong type"
// or "not available"; the indexed number fields get the index kind they ask for on a cached
// embedded file, and every stored value is found through it after the database is opened again.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FactoryTestKit.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Interfaces/I_File_Embedded.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test {
namespace {

constexpr u32 kRecords = 1000;
constexpr u32 kLastCode = 41;

// The number fields that get an index, and whether it is unique.
const std::map<u32, u16> kIndexedFlags = {{3, 0x0002}, {4, 0x0004}, {5, 0x0002}, {6, 0x0004}, {7, 0x0002},
                                          {8, 0x0004}, {9, 0x0002}, {10, 0x0004}, {11, 0x0004}, {13, 0x0002},
                                          {37, 0x0004}};

i32 ValueOf(u32 code, u32 r) {
    if (kIndexedFlags.at(code) & 0x0004) return static_cast<i32>(r);
    return static_cast<i32>(code == 3 ? r % 200 : r % 97);
}

std::string NameOf(u32 code) { return "c" + std::to_string(code); }

smart_ptr<I_PropertyContainer> PropertiesOf(u32 code) {
    if (code == 33) return With({EnumOf(255)});
    if (code == 34) return With({EnumOf(65535)});
    if (code == 39)
        return With({smart_ptr<I_Property>(new Prop_ArrayItemType(8)), smart_ptr<I_Property>(new Prop_ArrayItemCount(20))});
    return nullptr;
}

const std::type_info& IndexClassOfKind(u32 kind) {
    if (kind == 1) return typeid(Index_Byte);
    if (kind == 2) return typeid(Index_Unique);
    return typeid(Index_NotUnique);
}

class FactoryDatabase {
  public:
    explicit FactoryDatabase(std::string path) : mPath(std::move(path)) {}
    ~FactoryDatabase() {
        try {
            Close();
        } catch (...) {
        }
    }
    FactoryDatabase(const FactoryDatabase&) = delete;
    FactoryDatabase& operator=(const FactoryDatabase&) = delete;

    // Codes and what creating them raised (0: made).
    std::map<u32, u32> Create() {
        mStorage = CreateDbStorage(mPath, false);
        std::map<u32, u32> outcome = MakeTable();
        mTable->get_TableStorage()->Create();
        return outcome;
    }
    void Open() {
        mStorage = OpenDbStorage(mPath);
        MakeTable();
        mTable->get_TableStorage()->Open();
    }
    void Close() {
        if (mTable && mTable->get_TableStorage()->get_IsOpen()) mTable->get_TableStorage()->Close();
        mTable = nullptr;
        if (mStorage) mStorage->Close();
        mStorage = nullptr;
    }
    Table& T() const { return *mTable; }
    Field_Imp* Field(u32 code) const { return FieldImp(mTable->get_Field(String(NameOf(code).c_str()))); }

  private:
    // Made again in code on every open, in the same order: the same ids.
    std::map<u32, u32> MakeTable() {
        mDb = smart_ptr<TableTestDatabase>(new TableTestDatabase(mStorage.get()));
        mTable = smart_ptr<Table>(new Table(mDb.get(), String("every"), 21, 0, 0, kStorageSeparate));
        std::map<u32, u32> outcome;
        for (u32 code = 0; code <= kLastCode; ++code) {
            auto flags = kIndexedFlags.find(code);
            const u16 f = flags == kIndexedFlags.end() ? 0 : flags->second;
            outcome[code] = ErrorCodeOf(
                [&] { mTable->CreateField(String(NameOf(code).c_str()), code, f, PropertiesOf(code)); });
        }
        return outcome;
    }

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<TableTestDatabase> mDb;
    smart_ptr<Table> mTable;
};

TEST(FactoryEndToEnd, EveryCodeAndTheIndexedValuesAfterReopening) {
    ScratchFolder dir("zfactory");
    FactoryDatabase db(dir.path() + "/every");
    const std::map<u32, u32> outcome = db.Create();
    for (const TypeRow& row : kTypeRows) {
        if (row.type > kLastCode) continue;
        const u32 code = outcome.at(row.type);
        const std::string cls = row.cls;
        if (cls.empty()) {
            EXPECT_EQ(code, 0x8050Au) << row.type;
        } else if (code == 0) {
            EXPECT_EQ(ClassOf(*db.Field(row.type)), cls) << row.type;
        } else {
            // Decimal values are not built yet either.
            EXPECT_EQ(code, 0xA000u) << row.type;
            EXPECT_TRUE(kBuiltHere.count(row.type) == 0 || row.type == 15) << row.type;
        }
    }

    for (u32 r = 1; r <= kRecords; ++r) {
        AddThroughBuffer(db.T(), [&] {
            for (const auto& [code, flags] : kIndexedFlags)
                if (Field_Imp* f = db.Field(code)) f->get_Value(kForAdd)->put_Long(ValueOf(code, r));
        });
    }
    // Index upkeep on store comes with the fields' record operations: build each index from the
    // stored values.
    std::vector<u32> indexed;
    for (const auto& [code, flags] : kIndexedFlags) {
        Field_Imp* f = db.Field(code);
        if (!f) continue;
        indexed.push_back(code);
        auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage());
        ASSERT_NE(storage, nullptr);
        storage->Reindex();
        I_Index* index = storage->get_Index();
        ASSERT_NE(index, nullptr) << code;
        EXPECT_EQ(typeid(*index), IndexClassOfKind(f->GetIndexKind(false))) << code;
        auto* logical = dynamic_cast<LogicalFile_Imp*>(index);
        ASSERT_NE(logical, nullptr);
        EXPECT_NE(QueryInterfaceAs<I_File_Embedded>(logical->get_FileStorage().get(), iid::I_File_Embedded), nullptr);
        EXPECT_NE(gMainCache, nullptr);
    }
    EXPECT_EQ(indexed.size(), kIndexedFlags.size());
    db.Close();

    {
        // The indexes are opened as stored, not built again.
        WarningsCapture warnings;
        db.Open();
        for (const std::string& line : warnings.Lines()) EXPECT_EQ(line.find("Reindex"), std::string::npos) << line;
    }
    EXPECT_EQ(db.T().get_TableStorage()->get_RecordCount(), kRecords);
    for (u32 code : indexed) {
        I_Index* index = dynamic_cast<FldStorage*>(db.Field(code)->get_FldStorage())->get_Index();
        ASSERT_NE(index, nullptr) << code;
        std::map<i32, u32> expected;
        for (u32 r = 1; r <= kRecords; ++r) ++expected[ValueOf(code, r)];
        for (const auto& [value, count] : expected) {
            smart_ptr<I_Value> probe = db.Field(code)->get_Value()->Clone(false);
            probe->put_Long(value);
            u32 found = 0;
            index->FindCount(probe.get(), &found);
            ASSERT_EQ(found, count) << code << " " << value;
        }
    }
}

}  // namespace
}  // namespace brik::test
