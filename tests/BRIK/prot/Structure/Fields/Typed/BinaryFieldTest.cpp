// Binary fields: FixedBinary slots with a length prefix and their self-check; VarBinary items with
// the 2044 limit; var-binary files of the older format, checked slot by slot.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LogicalFile/LogicalFile.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_Binary.h"
#include "Structure/Fields/ZField_VarChar.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "TypedFieldKit.h"

namespace brik::test {
namespace binary_fields {

u16 Swap16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }

// Older var-binary slots of maxLength + 2 bytes.
std::vector<u8> LegacySlots(const std::vector<std::string>& values, u32 maxLength, bool swap) {
    std::vector<u8> out;
    for (const std::string& v : values) {
        std::vector<u8> slot(maxLength + 2, 0);
        u16 count = static_cast<u16>(v.size());
        if (swap) count = Swap16(count);
        std::memcpy(slot.data(), &count, 2);
        std::memcpy(slot.data() + 2, v.data(), std::min<size_t>(v.size(), maxLength));
        out.insert(out.end(), slot.begin(), slot.end());
    }
    return out;
}

class BinaryFields : public ::testing::Test {
  protected:
    void SetUp() override { schema->Create(); }
    template <class F>
    smart_ptr<Schemed<F>> Make(u32 type, u16 flags, smart_ptr<I_PropertyContainer> props = nullptr,
                               const char* name = "b") {
        smart_ptr<Schemed<F>> f(new Schemed<F>(name, schema));
        return MakeTyped(f, *t.table, type, flags, props);
    }
    void Fill(Field_Imp& f, std::initializer_list<const char*> values) {
        for (const char* v : values)
            AddThroughBuffer(*t.table, [&] {
                if (!v) {
                    f.put_IsNull(true, kForAdd);
                    return;
                }
                I_Value* value = f.get_Value(kForAdd).get();
                const u32 n = std::min<u32>(static_cast<u32>(std::strlen(v)), value->get_Allocated());
                std::memcpy(const_cast<char*>(value->begin()), v, n);
                value->put_ByteLength(n);
                value->put_IsNull(false);
            });
    }
    std::string Read(Field_Imp& f, REC_ID r) {
        f.LoadValue(r);
        if (f.get_IsNull()) return "<NULL>";
        I_Value* v = f.get_ValuePtr();
        return std::string(v->begin(), v->get_ByteLength());
    }
    smart_ptr<LogicalFile_Imp> OldFile(const std::vector<u8>& bytes, u16 id) {
        smart_ptr<LogicalFile_Imp> file(
            MakeLogicalFileOnRAM(t.table->get_TableStorage()->MakeFile(kFileKindValues, id, 0, false, false)));
        file->Create();
        file->Write(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
        return file;
    }
    static std::vector<std::string> ReadAll(VarCharFile& file, u32 count) {
        std::vector<std::string> out;
        for (REC_ID r = 1; r <= count; ++r) {
            file.LoadPageFor(r);
            std::string item(4096, '\0');
            item.resize(file.get_CurrentPage()->Read(r, item.data(), static_cast<u32>(item.size())));
            out.push_back(item);
        }
        return out;
    }

    TypedTable t;
    smart_ptr<MemorySchema> schema{new MemorySchema()};
};

TEST_F(BinaryFields, FixedBinaryLengthsAndValues) {
    auto plain = Make<ZFixedBinary>(kTypeFixedBinary, 1);
    auto short16 = Make<ZFixedBinary>(kTypeFixedBinary, 1, Props({{u"maxLen", 16}}), "c");
    EXPECT_EQ(plain->get_MaxLength(), 40u);
    EXPECT_EQ(short16->get_MaxLength(), 16u);
    EXPECT_EQ(short16->get_Value()->get_StorageSize(), 18u);  // the length prefix
    Fill(*short16, {"abc", nullptr, "", "0123456789abcdefXYZ"});
    EXPECT_EQ(Read(*short16, 1), "abc");
    EXPECT_EQ(Read(*short16, 2), "<NULL>");
    EXPECT_EQ(Read(*short16, 3), "");
    EXPECT_EQ(Read(*short16, 4), "0123456789abcdef");
    smart_ptr<I_PropertyContainer> props = static_cast<Field_Imp*>(short16.get())->get_Properties();
    EXPECT_EQ(props->get_Property(u"maxlen")->get_Long(), 16);
    short16->RecreateValues();  // values made again keep the length
    EXPECT_EQ(short16->get_MaxLength(), 16u);
    EXPECT_EQ(Read(*short16, 1), "abc");
}

TEST_F(BinaryFields, IndexKinds) {
    struct Row {
        u16 flags;
        bool force;
        u32 kind;
    };
    const Row rows[] = {{0x0002, false, 3}, {0x0006, false, 2}, {0x0006, true, 3},
                        {0x0202, false, 6}, {0x0206, false, 7}, {0x0206, true, 6}};
    u32 i = 0;
    for (const Row& row : rows) {
        const std::string name = "k" + std::to_string(i++);
        auto f = Make<ZFixedBinary>(kTypeFixedBinary, row.flags, nullptr, name.c_str());
        EXPECT_EQ(f->GetIndexKind(row.force), row.kind) << row.flags;
        EXPECT_EQ(f->get_FlagsAlwaysOFF(), 0x0040u);
    }
}

TEST_F(BinaryFields, SelfCheckReportsStrayBytesAndReadsOn) {
    auto f = Make<ZFixedBinary>(kTypeFixedBinary, 0, Props({{u"maxLen", 16}}));
    for (int i = 0; i < 10; ++i) Fill(*f, {"rec"});
    LogicalFile_Imp* file = dynamic_cast<FldStorage*>(f->get_FldStorage())->get_ValueFile();
    const u64 slot = f->get_Value()->get_StorageSize();
    ASSERT_EQ(file->get_Length(), 10 * slot);
    String clean;
    smart_ptr<String_Stream> cleanStream(new String_Stream(&clean));
    EXPECT_TRUE(f->Diagnose(cleanStream.get(), 4)) << Utf8(clean);

    file->Write("12345", 10 * slot, 5);
    const long long reads = f->get_Statistics().Get(3);
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(&report));
    EXPECT_FALSE(f->Diagnose(stream.get(), 4));
    const std::string expected = "The file length is " + std::to_string(10 * slot + 5) + ". Must be " +
                                 std::to_string(10 * slot) + "\n";
    EXPECT_NE(Utf8(report).find(expected), std::string::npos) << Utf8(report);
    EXPECT_EQ(f->get_Statistics().Get(3) - reads, 10);
}

TEST_F(BinaryFields, VarBinaryLimitAndReindex) {
    auto f = Make<ZVarBinary>(kTypeVarBinary, 0x0003, Props({{u"maxLen", 100}}));
    EXPECT_EQ(f->get_MaxLength(), 100u);
    Fill(*f, {"abcdef", nullptr, ""});
    WarningsCapture warnings;
    try {
        f->put_MaxLength(2045);
        ADD_FAILURE() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80511u);
        EXPECT_EQ(MessageOf(e), "You have specify too big maximal length for VarChar field \"b\".");
    }
    EXPECT_EQ(f->get_MaxLength(), 100u);
    EXPECT_TRUE(warnings.Lines().empty());
    // The same length is no reason to stop: the index is built again.
    EXPECT_TRUE(f->put_MaxLength(100));
    EXPECT_EQ(warnings.Lines(), (std::vector<std::string>{"Reindex of : t.b"}));
    EXPECT_TRUE(f->put_MaxLength(4));
    EXPECT_EQ(Read(*f, 1), "abcd");
    EXPECT_EQ(Read(*f, 2), "<NULL>");
    EXPECT_EQ(Read(*f, 3), "");
    bool found = false;
    EXPECT_EQ(schema->GetIntProperty(f->get_ItemID(), 81, &found), 4u);
    String report;
    smart_ptr<String_Stream> stream(new String_Stream(&report));
    EXPECT_TRUE(f->Diagnose(stream.get(), 4)) << Utf8(report);
}

TEST_F(BinaryFields, LegacySlotsBecomeRecords) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        auto f = Make<ZVarBinary>(kTypeVarBinary, 0, Props({{u"maxLen", 10}}), swap ? "s" : "n");
        smart_ptr<LogicalFile_Imp> old = OldFile(LegacySlots({"abc", "", "0123456789"}, 10, swap), swap ? 801 : 800);
        smart_ptr<VarCharFile> fresh = MakeRebuiltVarCharFile(*f);
        EXPECT_EQ(ConvertLegacyVarBinarySlots(*old, swap, *fresh, 10, String("b")), 3u);
        EXPECT_EQ(ReadAll(*fresh, 3), (std::vector<std::string>{"abc", "", "0123456789"}));
        fresh->Close();
        fresh->ThrowOut();
        t.table->get_RecordPtr()->RemoveField(f.get());
    }
}

TEST_F(BinaryFields, FieldTakesTheConvertedSlots) {
    auto f = Make<ZVarBinary>(kTypeVarBinary, 0, Props({{u"maxLen", 8}}));
    Fill(*f, {nullptr, nullptr, nullptr});
    LogicalFile_Imp* valueFile = dynamic_cast<FldStorage*>(f->get_FldStorage())->get_ValueFile();
    const std::vector<u8> bytes = LegacySlots({"one", "two2", "3"}, 8, false);
    valueFile->put_Length(0);
    valueFile->Write(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<u32>(bytes.size()));
    f->ConvertLegacyVarBinaryFile();
    EXPECT_EQ(Read(*f, 1), "one");
    EXPECT_EQ(Read(*f, 2), "two2");
    EXPECT_EQ(Read(*f, 3), "3");
}

TEST_F(BinaryFields, DamagedSlotsFailNamingTheField) {
    std::vector<u8> tooLong = LegacySlots({"abc", "def"}, 10, false);
    const u16 eleven = 11;
    std::memcpy(tooLong.data() + 12, &eleven, 2);
    std::vector<u8> cut = LegacySlots({"abc", "0123456789"}, 10, false);
    cut.erase(cut.end() - 4, cut.end());  // the last slot's bytes run past the end
    u16 id = 810;
    for (const std::vector<u8>& bytes : {tooLong, cut}) {
        auto f = Make<ZVarBinary>(kTypeVarBinary, 0, Props({{u"maxLen", 10}}), "damaged");
        smart_ptr<LogicalFile_Imp> old = OldFile(bytes, id++);
        smart_ptr<VarCharFile> fresh = MakeRebuiltVarCharFile(*f);
        try {
            ConvertLegacyVarBinarySlots(*old, false, *fresh, 10, String("damaged"));
            ADD_FAILURE() << "no error";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
            EXPECT_NE(MessageOf(e).find("\"damaged\""), std::string::npos) << MessageOf(e);
        }
        fresh->Close();
        fresh->ThrowOut();
        t.table->get_RecordPtr()->RemoveField(f.get());
    }
}

TEST_F(BinaryFields, VarBinaryCloneAndRepair) {
    auto f = Make<ZVarBinary>(kTypeVarBinary, 1, Props({{u"maxLen", 40}}));
    Fill(*f, {"ab", "cd", "ef"});
    {
        ClonedOn<ZVarBinary> clone(*t.other, *f);
        EXPECT_EQ(clone->get_MaxLength(), 40u);
        clone->LoadValue(3);
        EXPECT_EQ(std::string(clone->get_Value()->begin(), clone->get_Value()->get_ByteLength()), "ef");
    }
    t.table->get_TableStorage()->RemoveRecord(1);
    WriteVarCharItem(*f, 1, "ab", 2);
    EXPECT_FALSE(f->Diagnose(nullptr, 0));
    f->Repair();
    EXPECT_TRUE(f->Diagnose(nullptr, 0));
    f->LoadValue(2);
    EXPECT_EQ(std::string(f->get_Value()->begin(), f->get_Value()->get_ByteLength()), "cd");
}

}  // namespace binary_fields
}  // namespace brik::test
