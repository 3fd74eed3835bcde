#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BlockEncryptor/Encryptor.h"
#include "DbHeader/DatabaseHeader.h"
#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "Services/Errors/ErrorTexts.h"

using namespace brik;

namespace {

constexpr u32 kNotDatabase = 0x59509;

std::u16string Text(const String& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

smart_ptr<I_File> RamFile(u64 length) {
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    if (length) file->put_Length(length);
    return file;
}

std::vector<u8> ReadBytes(I_File* file, u64 at, u32 n) {
    std::vector<u8> out(n);
    EXPECT_EQ(n, file->Read(reinterpret_cast<char*>(out.data()), at, n));
    return out;
}

void WriteBytes(I_File* file, u64 at, const std::vector<u8>& bytes) {
    file->Write(reinterpret_cast<const char*>(bytes.data()), at, static_cast<u32>(bytes.size()));
}

u16 U16At(const std::vector<u8>& b, size_t at) {
    u16 v;
    std::memcpy(&v, &b[at], 2);
    return v;
}

// A temporary operating-system file that goes away with the test.
struct TempFile {
    smart_ptr<I_Disk_Location> location = I_Disk_Location::GetTempFile("zelora_dbheader_");
    smart_ptr<I_File> file;
    TempFile() {
        file = smart_ptr<I_File>(CreateFile(smart_ptr<I_Location>(location)));
        file->Open();
    }
    ~TempFile() {
        if (file->get_IsOpen()) file->Close();
        ::unlink(location->get_Path().getBufferUtf8());
    }
};

struct FormatterScope {
    ErrorFormatter saved = gpFormatErrorMessage;
    FormatterScope() { gpFormatErrorMessage = &FormatErrorMessageU; }
    ~FormatterScope() { gpFormatErrorMessage = saved; }
};

}  // namespace

TEST(DbHeader, NewHeaderWrittenAtOffset1024) {
    auto file = RamFile(4096);
    std::vector<u8> before(1024, 0xAB);
    WriteBytes(file, 0, before);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    EXPECT_TRUE(header->get_IsDirty());
    header->SaveTo(file, false);
    EXPECT_FALSE(header->get_IsDirty());

    auto b = ReadBytes(file, 1024, 80);
    EXPECT_EQ(0, std::memcmp(b.data(), "ZELO", 4));
    EXPECT_EQ(32, U16At(b, 4));
    EXPECT_EQ(800, U16At(b, 6));
    EXPECT_EQ(1, U16At(b, 8));
    EXPECT_EQ(4, U16At(b, 10));
    EXPECT_EQ(0, U16At(b, 12));
    EXPECT_EQ(0, U16At(b, 14));
    EXPECT_EQ(std::vector<u8>(64, 0), std::vector<u8>(b.begin() + 16, b.end()));
    // Nothing around the header is touched.
    EXPECT_EQ(before, ReadBytes(file, 0, 1024));
    EXPECT_EQ(std::vector<u8>(16, 0), ReadBytes(file, 1104, 16));

    smart_ptr<DatabaseHeader> loaded(new DatabaseHeader());
    loaded->put_SchemaVersion(9);
    loaded->LoadFrom(file, false);
    EXPECT_FALSE(loaded->get_IsDirty());
    EXPECT_EQ(0, std::memcmp(&header->get_Image(), &loaded->get_Image(), 80));
}

TEST(DbHeader, InterfaceTable) {
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    EXPECT_EQ(static_cast<I_VolumeHeaderCustom*>(header.get()), header->QueryInterface(iid::I_VolumeHeaderCustom));
    EXPECT_EQ(nullptr, header->QueryInterface(iid::I_File));
}

TEST(DbHeader, ForeignOrderSwapsOnlyTheNumbers) {
    auto file = RamFile(4096);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->put_SchemaVersion(0x0102);
    header->put_Mode(8);
    auto enc = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish,
        smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<const u8*>("structure"), 9)),
        I_Encryptor::kEncrypt));
    header->put_StructureEncryption(enc);
    header->SaveTo(file, true);

    auto b = ReadBytes(file, 1024, 80);
    EXPECT_EQ(0, std::memcmp(b.data(), "ZELO", 4));
    const std::vector<u8> numbers(b.begin() + 4, b.begin() + 16);
    EXPECT_EQ((std::vector<u8>{0x00, 0x20, 0x03, 0x20, 0x01, 0x02, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08}), numbers);
    EXPECT_EQ(0, std::memcmp(&b[16], enc->get_KeyCheck(), 8));  // text is never swapped

    smart_ptr<DatabaseHeader> loaded(new DatabaseHeader());
    loaded->LoadFrom(file, true);
    EXPECT_EQ(800, loaded->get_FormatVersion());
    EXPECT_EQ(0x0102, loaded->get_SchemaVersion());
    EXPECT_EQ(8, loaded->get_Mode());
    EXPECT_TRUE(loaded->get_IsStructureEncrypted());
    EXPECT_TRUE(loaded->IsStructureKeyCheckEqual(enc));
    // The header's own image stays in the machine's order after saving swapped.
    EXPECT_EQ(800, header->get_FormatVersion());
}

TEST(DbHeader, NotADatabase) {
    FormatterScope formatter;
    struct Case {
        const char* what;
        u64 length;      // 0: leave the file empty
        bool writeMagic; // write a header first, then spoil the magic
    } cases[] = {{"empty", 0, false},      {"short of 1024", 1000, false}, {"one byte short", 1103, false},
                 {"wrong magic", 4096, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile tmp;
        if (c.length) tmp.file->put_Length(c.length);
        if (c.writeMagic) {
            smart_ptr<DatabaseHeader> good(new DatabaseHeader());
            good->put_SchemaVersion(7);
            good->SaveTo(tmp.file, false);
            WriteBytes(tmp.file, 1027, {'A'});
        }
        smart_ptr<DatabaseHeader> header(new DatabaseHeader());
        try {
            header->LoadFrom(tmp.file, false);
            ADD_FAILURE() << "no exception";
        } catch (xOSFileError& e) {
            EXPECT_EQ(kNotDatabase, e.get_ErrorCode());
            const String& path = tmp.location->get_Path();
            EXPECT_EQ(Text(path), Text(e.get_Param(1)));
            EXPECT_EQ(u"File \"" + Text(path) + u"\" is not Zelora2 database.", Text(e.get_ErrorString()));
        }
        EXPECT_EQ(0, header->get_FormatVersion());
        // The rest of what was read stays.
        if (c.writeMagic) {
            EXPECT_EQ(7, header->get_SchemaVersion());
        }
    }
}

TEST(DbHeader, ExactlyLongEnoughLoads) {
    auto file = RamFile(0);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->SaveTo(file, false);
    EXPECT_EQ(1104u, file->get_Length());
    smart_ptr<DatabaseHeader> loaded(new DatabaseHeader());
    EXPECT_NO_THROW(loaded->LoadFrom(file, false));
    EXPECT_EQ(800, loaded->get_FormatVersion());
}

TEST(DbHeader, FlagWithoutCheckTextLoadsClear) {
    auto file = RamFile(4096);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->Image().structureEncrypted = 1;
    header->MarkDirty();
    header->SaveTo(file, false);
    smart_ptr<DatabaseHeader> loaded(new DatabaseHeader());
    loaded->LoadFrom(file, false);
    EXPECT_FALSE(loaded->get_IsStructureEncrypted());
}

TEST(DbHeader, DamagedCheckLengthIsBounded) {
    auto file = RamFile(4096);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->Image().keyCheckLength = 0xFFFF;
    header->Image().structureEncrypted = 1;
    header->MarkDirty();
    header->SaveTo(file, false);
    smart_ptr<DatabaseHeader> loaded(new DatabaseHeader());
    loaded->LoadFrom(file, false);
    EXPECT_EQ(64, loaded->get_Image().keyCheckLength);
}

TEST(DbHeader, SavesOnlyWhenDirty) {
    auto file = RamFile(4096);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->SaveTo(file, false);
    // A clean header writes nothing: scribble over the file and save again.
    WriteBytes(file, 1032, {0x55, 0x55});
    header->SaveTo(file, false);
    EXPECT_EQ(0x5555, U16At(ReadBytes(file, 1024, 80), 8));

    // Each change marks the header dirty.
    using Change = void (*)(DatabaseHeader&);
    const Change changes[] = {[](DatabaseHeader& h) { h.put_SchemaVersion(3); },
                              [](DatabaseHeader& h) { h.put_Mode(2); },
                              [](DatabaseHeader& h) { h.put_FormatVersion(800); },
                              [](DatabaseHeader& h) { h.ClearStructureEncryption(); }};
    for (Change change : changes) {
        header->SaveTo(file, false);
        ASSERT_FALSE(header->get_IsDirty());
        change(*header);
        EXPECT_TRUE(header->get_IsDirty());
    }
    header->put_SchemaVersion(3);
    header->SaveTo(file, false);
    EXPECT_EQ(3, U16At(ReadBytes(file, 1024, 80), 8));
}

TEST(DbHeader, FailedWriteStaysDirty) {
    TempFile tmp;
    tmp.file->put_Length(4096);
    tmp.file->Close();
    tmp.file->put_IsReadOnly(true);
    tmp.file->Open();
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    EXPECT_THROW(header->SaveTo(tmp.file, false), xOSFileError);
    EXPECT_TRUE(header->get_IsDirty());
}

TEST(DbHeader, StructureEncryptionFields) {
    auto key = [](const char* text) {
        return smart_ptr<EncryptionKey>(
            MakeNewEncryptionKey(reinterpret_cast<const u8*>(text), static_cast<u32>(std::strlen(text))));
    };
    auto right = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key("right"), I_Encryptor::kEncrypt));
    auto wrong = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key("wrong"), I_Encryptor::kEncrypt));
    auto decryptor = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key("right"), I_Encryptor::kDecrypt));

    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->put_StructureEncryption(right);
    const auto& image = header->get_Image();
    EXPECT_EQ(1, image.structureEncrypted);
    EXPECT_EQ(8, image.keyCheckLength);
    EXPECT_EQ(std::string(right->get_KeyCheck(), 8), std::string(image.keyCheck, 8));
    EXPECT_EQ(std::string(56, '\0'), std::string(image.keyCheck + 8, 56));
    EXPECT_TRUE(header->IsStructureKeyCheckEqual(right));
    EXPECT_FALSE(header->IsStructureKeyCheckEqual(wrong));
    EXPECT_FALSE(header->IsStructureKeyCheckEqual(decryptor));
    EXPECT_FALSE(header->IsStructureKeyCheckEqual(nullptr));

    header->ClearStructureEncryption();
    const u8* from12 = reinterpret_cast<const u8*>(&image) + 12;
    EXPECT_EQ(std::vector<u8>(68, 0), std::vector<u8>(from12, from12 + 68));
    EXPECT_FALSE(header->IsStructureKeyCheckEqual(right));
}

TEST(DbHeader, RealFileRoundTrip) {
    TempFile tmp;
    tmp.file->put_Length(4096);
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    header->put_SchemaVersion(42);
    header->SaveTo(tmp.file, false);
    tmp.file->Close();
    tmp.file->Open();
    smart_ptr<DatabaseHeader> loaded(new DatabaseHeader());
    loaded->LoadFrom(tmp.file, false);
    EXPECT_EQ(42, loaded->get_SchemaVersion());
    EXPECT_EQ(4, loaded->get_Mode());
    EXPECT_EQ(0, std::memcmp(&header->get_Image(), &loaded->get_Image(), 80));
}
