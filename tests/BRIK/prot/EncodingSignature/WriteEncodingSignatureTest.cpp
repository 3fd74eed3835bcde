#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EncodingSignature/WriteEncodingSignature.h"
#include "FileIterators/FileIterators.h"
#include "Files/File.h"
#include "ScratchFolder.h"
#include "Strings/String.h"

namespace brik {
namespace {

// A disk file behind the buffered iterator: bytes reach the file only when the iterator flushes,
// so what the file holds right after the call shows the flush too.
class SignatureFile {
  public:
    SignatureFile() : mDir("zsig", test::ScratchFolder::Where::Disk), mPath(mDir / "dump.txt") {
        mFile = smart_ptr<I_File>(CreateFile(mPath.c_str()));
        mFile->Create();
        mIterator = MakeFileIterator(mFile, 1);
    }
    smart_ptr<I_FileIterator> Iterator() const { return mIterator; }
    std::vector<u8> Bytes() const {
        std::vector<u8> out(static_cast<std::size_t>(mFile->get_Length()));
        if (!out.empty()) mFile->Read(reinterpret_cast<char*>(out.data()), 0, static_cast<u32>(out.size()));
        return out;
    }

  private:
    test::ScratchFolder mDir;
    std::string mPath;
    smart_ptr<I_File> mFile;
    smart_ptr<I_FileIterator> mIterator;
};

TEST(EncodingSignature, WritesTheSignatureOfTheNamedEncoding) {
    struct Case {
        const char16_t* name;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {u"utf-8", {0xEF, 0xBB, 0xBF}},
        {u"Utf8", {0xEF, 0xBB, 0xBF}},
        {u"", {0xFF, 0xFE}},
        {u"utf16", {0xFF, 0xFE}},
        {u"UTF-32", {0xFF, 0xFE, 0x00, 0x00}},
        {u"utf-7", {0x2B, 0x2F, 0x76, 0x38}},
        {u"scsu", {0x0E, 0xFE, 0xFF}},
        {u"bocu-1", {0xFB, 0xEE, 0x28}},
        {u"UTF-EBCDIC", {0xDD, 0x73, 0x66, 0x73}},
        {u"UTF-16LE", {}},
        {u"latin1", {}},
        {u"UTF-8 ", {}},
    };
    for (const Case& c : cases) {
        SignatureFile file;
        const u32 written = WriteEncodingSignature(String(c.name), file.Iterator());
        EXPECT_EQ(written, c.bytes.size());
        EXPECT_EQ(file.Bytes(), c.bytes) << "bytes in the file after the call, name of "
                                         << std::u16string(c.name).size() << " units";
        EXPECT_EQ(file.Iterator()->get_Position(), c.bytes.size());
    }
}

TEST(EncodingSignature, WritesAtTheIteratorsPositionAndKeepsItsReference) {
    SignatureFile file;
    smart_ptr<I_FileIterator> it = file.Iterator();
    it->Write("ab", 2);
    const u32 before = it->get_RefsCount();
    EXPECT_EQ(WriteEncodingSignature(String(u"UTF8"), it), 3u);
    EXPECT_EQ(it->get_RefsCount(), before);
    EXPECT_EQ(file.Bytes(), (std::vector<u8>{'a', 'b', 0xEF, 0xBB, 0xBF}));
    EXPECT_EQ(WriteEncodingSignature(String(u"UTF8"), nullptr), 0u);
}

}  // namespace
}  // namespace brik
