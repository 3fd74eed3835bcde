#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../Files/TempFolder.h"
#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Files/Location.h"
#include "Streams/Streams.h"

namespace brik {
namespace {

using test::TempFolder;
using test::Utf8;

// A binary stream over a byte vector, with a switch for CanRead and a cap on each DoGet.
class MemoryBinaryStream : public Binary_Stream {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MemoryBinaryStream)
    BRIK_INTERFACE(I_IStream, iid::I_IStream)
    BRIK_INTERFACE(I_OStream, iid::I_OStream)
    BRIK_INTERFACE_TABLE_END()

  public:
    std::vector<u8> data;
    size_t readPos = 0;
    size_t writeLimit = SIZE_MAX;
    u32 getCap = UINT32_MAX;
    bool canRead = true;
    std::vector<u32> getRequests;

    u64 Seek(u64 offset, ESeekMode) override { return readPos = offset; }
    u64 Tell() const override { return readPos; }
    void Flush() override {}
    void Close() override {}
    bool CanRead() const override { return canRead; }

    char* PushBack(const void* bytes, i32 n) {
        char* p = AllocSpaceWBack(n);
        std::memcpy(p, bytes, static_cast<size_t>(n));
        return p;
    }

  protected:
    u32 DoPut(const void* buffer, u32 n) override {
        u32 room = static_cast<u32>(std::min<size_t>(n, writeLimit - std::min(writeLimit, data.size())));
        const u8* b = static_cast<const u8*>(buffer);
        data.insert(data.end(), b, b + room);
        return room;
    }
    u32 DoGet(void* buffer, u32 n) override {
        getRequests.push_back(n);
        u32 c = static_cast<u32>(std::min<size_t>({n, getCap, data.size() - readPos}));
        std::memcpy(buffer, data.data() + readPos, c);
        readPos += c;
        return c;
    }
};

// A text stream over UTF-16 units in memory.
class MemoryTextStream : public Text_Stream {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MemoryTextStream)
    BRIK_INTERFACE(I_IStream, iid::I_IStream)
    BRIK_INTERFACE(I_OStream, iid::I_OStream)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit MemoryTextStream(std::u16string text = u"") : units(std::move(text)) {}
    std::u16string units;
    size_t pos = 0;  // in bytes

    u64 Seek(u64 offset, ESeekMode mode) override {
        if (mode == kSeekBackward) {
            if (offset > pos) return kStreamSeekFailed;
            pos -= offset;
        } else {
            pos = offset;
        }
        return pos;
    }
    u64 Tell() const override { return pos; }
    void Flush() override {}
    void Close() override {}

  protected:
    u32 DoPut(const void* buffer, u32 n) override {
        units.append(static_cast<const char16_t*>(buffer), n / 2);
        return n;
    }
    u32 DoGet(void* buffer, u32 n) override {
        size_t have = units.size() * 2 - pos;
        u32 c = static_cast<u32>(std::min<size_t>(n, have));
        std::memcpy(buffer, reinterpret_cast<const char*>(units.data()) + pos, c);
        pos += c;
        return c;
    }
};

std::vector<u8> Bytes(std::initializer_list<int> list) {
    std::vector<u8> v;
    for (int b : list) v.push_back(static_cast<u8>(b));
    return v;
}

// ---------------------------------------------------------------- binary

TEST(BinaryStream, TypedValuesAreLittleEndianBytes) {
    smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
    s->put(true).put(i32(1)).put(i16(-2)).put(u64(0x0102030405060708ull)).put('A');
    EXPECT_EQ(s->data, Bytes({1, 1, 0, 0, 0, 0xFE, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 'A'}));
    s->data.clear();
    s->put(u"ab", -1);
    EXPECT_EQ(s->data, Bytes({0x61, 0, 0x62, 0}));
    s->data.clear();
    s->put("xyz", -1);
    EXPECT_EQ(s->data, Bytes({'x', 'y', 'z'}));

    bool b = false;
    i32 i = 0;
    i16 h = 0;
    u64 q = 0;
    char c = 0;
    s->data = Bytes({1, 1, 0, 0, 0, 0xFE, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 'A'});
    s->readPos = 0;
    s->get(b).get(i).get(h).get(q).get(c);
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(h, -2);
    EXPECT_EQ(q, 0x0102030405060708ull);
    EXPECT_EQ(c, 'A');
}

TEST(BinaryStream, ShortWriteSetsTheWriteErrorUntilReset) {
    smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
    s->writeLimit = 3;
    s->put(i32(7));
    EXPECT_EQ(s->get_LastCount(), 3u);
    EXPECT_EQ(s->get_LastError(), 0x6050B);
    s->Reset();
    EXPECT_EQ(s->get_LastError(), 0);
    EXPECT_EQ(s->get_LastCount(), 3u);
}

TEST(BinaryStream, PushedBackBytesComeFirstAndCanReadGatesFurtherReads) {
    smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
    s->data = Bytes({10, 11, 12, 13, 14, 15, 16, 17});
    s->getCap = 2;
    s->canRead = false;
    const u8 back[4] = {1, 2, 3, 4};
    s->PushBack(back, 4);
    u8 out[10] = {};
    s->get(out, 10);
    // The push-back bytes, then one DoGet for the rest without asking CanRead, then stop.
    EXPECT_EQ(s->get_LastCount(), 6u);
    EXPECT_EQ(s->getRequests, std::vector<u32>{6});
    EXPECT_EQ(std::vector<u8>(out, out + 6), Bytes({1, 2, 3, 4, 10, 11}));

    s->canRead = true;
    s->getRequests.clear();
    u8 more[5] = {};
    s->get(more, 5);
    EXPECT_EQ(s->get_LastCount(), 5u);
    EXPECT_EQ(s->getRequests, (std::vector<u32>{5, 3, 1}));
    EXPECT_EQ(std::vector<u8>(more, more + 5), Bytes({12, 13, 14, 15, 16}));
}

TEST(BinaryStream, ShortReadReportsTheCountWithoutError) {
    smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
    s->data = Bytes({1, 2});
    u8 out[4];
    s->get(out, 4);
    EXPECT_EQ(s->get_LastCount(), 2u);
    EXPECT_EQ(s->get_LastError(), 0);
}

TEST(BinaryStream, CopiesBetweenStreamsInChunks) {
    smart_ptr<MemoryBinaryStream> src(new MemoryBinaryStream());
    smart_ptr<MemoryBinaryStream> dst(new MemoryBinaryStream());
    for (int i = 0; i < 10000; ++i) src->data.push_back(static_cast<u8>(i));
    dst->put(*src);
    EXPECT_EQ(dst->data, src->data);
}

TEST(BinaryStream, StringForm) {
    smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
    *s << String();
    EXPECT_EQ(s->data, Bytes({0, 0, 0, 0}));
    s->data.clear();
    *s << String(u"abc");
    EXPECT_EQ(s->data, Bytes({3, 0, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}));

    String back(u"old");
    s->readPos = 0;
    *s >> back;
    EXPECT_EQ(Utf8(back), "abc");

    // An empty string reads back without a flag byte.
    s->data = Bytes({0, 0, 0, 0, 0x7F});
    s->readPos = 0;
    *s >> back;
    EXPECT_TRUE(back.isEmpty());
    EXPECT_EQ(s->readPos, 4u);
}

TEST(BinaryStream, DamagedStringFormsDoNotInventText) {
    smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
    String t(u"keep");
    s->data = Bytes({0xFF, 0xFF, 0xFF, 0xFF});  // -1
    *s >> t;
    EXPECT_TRUE(t.isEmpty());
    s->data = Bytes({5, 0, 0, 0, 0, 'a', 0, 'b', 0});  // promises 5 units, has 2
    s->readPos = 0;
    *s >> t;
    EXPECT_EQ(Utf8(t), "ab");
}

// A stream that cannot tell its size reads a damaged length in bounded steps: the buffer grows
// with what arrives, not with what the length promised.
TEST(BinaryStream, HugeStringLengthOnAStreamOfUnknownSizeReadsWhatArrives) {
    for (bool single : {true, false}) {
        SCOPED_TRACE(single);
        smart_ptr<MemoryBinaryStream> s(new MemoryBinaryStream());
        ASSERT_EQ(s->get_ByteSize(), 0u);
        s->data = single ? Bytes({0xF0, 0xFF, 0xFF, 0x7F, 1, 'a', 'b', 'c'})
                         : Bytes({0x00, 0x00, 0x00, 0x40, 0, 'a', 0, 'b', 0, 'c', 0});
        String t(u"old");
        *s >> t;
        EXPECT_EQ(Utf8(t), "abc");
        EXPECT_EQ(s->readPos, s->data.size());
        for (u32 request : s->getRequests) EXPECT_LE(request, 0x10000u);
    }
}

// ---------------------------------------------------------------- text

TEST(TextStream, NumbersAsText) {
    struct Case {
        std::function<void(I_OStream&)> write;
        std::u16string text;
    } cases[] = {
        {[](I_OStream& s) { s.put(i16(-5)); }, u"-5"},
        {[](I_OStream& s) { s.put(u16(65535)); }, u"65535"},
        {[](I_OStream& s) { s.put(0.1); }, u"0.1"},
        {[](I_OStream& s) { s.put(true); }, u"1"},
        {[](I_OStream& s) { s.put(static_cast<unsigned char>(200)); }, u"200"},
        {[](I_OStream& s) { s.put(i64(-9000000000ll)); }, u"-9000000000"},
        {[](I_OStream& s) { s.put(u64(18446744073709551615ull)); }, u"18446744073709551615"},
        {[](I_OStream& s) { s.put(1e20); }, u"1e+20"},
        {[](I_OStream& s) { s.put(2.5f); }, u"2.5"},
        {[](I_OStream& s) { s.put('x'); }, u"x"},
        {[](I_OStream& s) { s.put("na\xC3\xAFve", -1); }, u"na\u00EFve"},
    };
    for (auto& c : cases) {
        smart_ptr<MemoryTextStream> s(new MemoryTextStream());
        c.write(*s);
        EXPECT_EQ(s->units, c.text);
    }
}

TEST(TextStream, CarriageReturnsBecomeLineEnds) {
    smart_ptr<MemoryTextStream> s(new MemoryTextStream());
    s->put(u"a\rb", -1);
    EXPECT_EQ(s->units, u"a\r\nb");
    s->units.clear();
    s->put(u"a\r\nb", -1);
    EXPECT_EQ(s->units, u"a\r\n\nb");
    s->units.clear();
    s->put(u"\r\r", 2);
    EXPECT_EQ(s->units, u"\r\n\r\n");
    // Raw bytes do not go to a text stream.
    s->units.clear();
    s->put(static_cast<const void*>("xy"), 2);
    EXPECT_TRUE(s->units.empty());
}

TEST(TextStream, ReadingNumbers) {
    smart_ptr<MemoryTextStream> s(new MemoryTextStream(u"  +42 x"));
    i32 v = 0;
    s->get(v);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(s->pos, 12u);  // at the x

    smart_ptr<MemoryTextStream> bad(new MemoryTextStream(u"x1"));
    try {
        bad->get(v);
        FAIL() << "no exception";
    } catch (const xExternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x6050Au);
    }

    smart_ptr<MemoryTextStream> byte(new MemoryTextStream(u"1234 7"));
    unsigned char c = 0;
    byte->get(c);
    EXPECT_EQ(c, 123);
    EXPECT_EQ(byte->pos, 8u);  // the 4 was consumed; the next read starts at the space
    byte->get(c);
    EXPECT_EQ(c, 7);
}

TEST(TextStream, ReadingEachTypeAndTheEndOfTheData) {
    smart_ptr<MemoryTextStream> s(new MemoryTextStream(u"\t-7\r\n65000 3.5 -1e3 -9000000000 18446744073709551615 1 250"));
    i16 h = 0;
    u16 uh = 0;
    float f = 0;
    double d = 0;
    i64 ll = 0;
    u64 ull = 0;
    bool b = false;
    u32 u = 0;
    s->get(h).get(uh).get(f).get(d).get(ll).get(ull).get(b).get(u);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(uh, 65000);
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_DOUBLE_EQ(d, -1000.0);
    EXPECT_EQ(ll, -9000000000ll);
    EXPECT_EQ(ull, 18446744073709551615ull);
    EXPECT_TRUE(b);
    EXPECT_EQ(u, 250u);  // ends at the end of the data, not by repeating its last unit
    i32 none = 0;
    EXPECT_THROW(s->get(none), xExternalError);
}

TEST(TextStream, Indentation) {
    smart_ptr<MemoryTextStream> s(new MemoryTextStream());
    s->WriteIndent();
    EXPECT_TRUE(s->units.empty());
    for (int i = 0; i < 70; ++i) s->IndentRight();
    s->WriteIndent();
    EXPECT_EQ(s->units, std::u16string(63, u'\t'));

    smart_ptr<MemoryTextStream> neg(new MemoryTextStream());
    neg->IndentLeft();
    neg->WriteIndent();
    EXPECT_EQ(neg->units, std::u16string(63, u'\t'));

    smart_ptr<MemoryTextStream> two(new MemoryTextStream());
    two->IndentRight();
    two->IndentRight();
    two->WriteIndent();
    EXPECT_EQ(two->units, u"\t\t");
}

// ---------------------------------------------------------------- files

std::vector<u8> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> c((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::vector<u8>(c.begin(), c.end());
}

TEST(TextStreamOnFile, EmptyFileGetsTheByteOrderMark) {
    TempFolder tmp;
    smart_ptr<I_Location> loc(CreateDiskLocation((tmp / "t.txt").c_str()));
    smart_ptr<I_IStream> in(CreateTextStream(loc));
    EXPECT_EQ(in->get_RefsCount(), 1u);
    EXPECT_EQ(FileBytes(tmp / "t.txt"), Bytes({0xFF, 0xFE}));
    EXPECT_EQ(in->Tell(), 2u);
    EXPECT_EQ(in->get_ByteSize(), 0u);
    EXPECT_EQ(in->Seek(0, kSeekFromStart), 2u);

    auto out = QueryInterfacePtr<I_OStream>(in, iid::I_OStream);
    out->put(u"a\rb", -1).put(i32(12));
    out->Flush();
    EXPECT_EQ(FileBytes(tmp / "t.txt"),
              Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0, '1', 0, '2', 0}));
    EXPECT_EQ(in->get_ByteSize(), 12u);
    EXPECT_EQ(in->Seek(5, kSeekBackward), 9u);
    EXPECT_EQ(in->Seek(100, kSeekBackward), 0xFFFFFFFFu);
    EXPECT_EQ(in->Tell(), 9u);
    EXPECT_EQ(in->Seek(4, kSeekFromEnd), 10u);
    EXPECT_EQ(in->Seek(100, kSeekFromEnd), 0xFFFFFFFFu);
    EXPECT_EQ(in->Seek(0, static_cast<ESeekMode>(9)), 0xFFFFFFFFu);

    // Read back behind the mark.
    EXPECT_EQ(in->Seek(8, kSeekFromStart), 10u);
    i32 v = 0;
    in->get(v);  // the last token of the file
    EXPECT_EQ(v, 12);
}

TEST(TextStreamOnFile, ExistingContentIsNeverOverwritten) {
    TempFolder tmp;
    // A UTF-16 file that has the mark, and a file without it.
    {
        std::ofstream out(tmp / "with.txt", std::ios::binary);
        out.write("\xFF\xFE" "4\0" "2\0", 6);
    }
    std::ofstream(tmp / "plain.txt", std::ios::binary) << "plain bytes";

    smart_ptr<I_File> with(CreateFile((tmp / "with.txt").c_str()));
    with->Open();
    smart_ptr<I_IStream> s(CreateTextStreamOnFile(with));
    EXPECT_EQ(s->Tell(), 2u);
    i16 v = 0;
    s->get(v);  // reads "42" and stops at the end of the data
    EXPECT_EQ(v, 42);
    with->Close();
    EXPECT_EQ(FileBytes(tmp / "with.txt"), Bytes({0xFF, 0xFE, '4', 0, '2', 0}));

    smart_ptr<I_File> plain(CreateFile((tmp / "plain.txt").c_str()));
    plain->Open();
    smart_ptr<I_IStream> p(CreateTextStreamOnFile(plain));
    EXPECT_EQ(p->Tell(), 0u);
    plain->Close();
    auto bytes = FileBytes(tmp / "plain.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "plain bytes");
}

TEST(FileStream, BinaryStreamOverARamFile) {
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    smart_ptr<File_Stream_T<Binary_Stream>> s(new File_Stream_T<Binary_Stream>(file));
    s->put(u32(0xA1B2C3D4)).put(true);
    EXPECT_EQ(s->Tell(), 5u);
    EXPECT_EQ(s->get_ByteSize(), 5u);
    s->Seek(0, kSeekFromStart);
    u32 v = 0;
    bool b = false;
    s->get(v).get(b);
    EXPECT_EQ(v, 0xA1B2C3D4u);
    EXPECT_TRUE(b);
    EXPECT_FALSE(s->get_Eof());
    EXPECT_TRUE(s->CanRead());
    EXPECT_NE(s->QueryInterface(iid::I_IStream), nullptr);
    EXPECT_NE(s->QueryInterface(iid::I_OStream), nullptr);
    EXPECT_EQ(s->QueryInterface(iid::I_File), nullptr);
    // The stream releases its file without closing it.
    s = nullptr;
    EXPECT_TRUE(file->get_IsOpen());
}

TEST(TextFiles, CreateAndCreateOrOpen) {
    TempFolder tmp;
    std::ofstream(tmp / "a.txt") << "old";
    smart_ptr<I_Location> loc(CreateDiskLocation((tmp / "a.txt").c_str()));
    {
        auto f = CreateOrOpenTextFile(loc);
        EXPECT_TRUE(f->get_IsOpen());
        EXPECT_EQ(f->get_Length(), 3u);
        f->Close();
    }
    {
        auto f = CreateTextFile(loc);
        EXPECT_EQ(f->get_Length(), 0u);
        f->Close();
    }
    smart_ptr<I_Location> fresh(CreateDiskLocation((tmp / "b.txt").c_str()));
    auto f = CreateOrOpenTextFile(fresh);
    EXPECT_TRUE(f->get_IsOpen());
    f->Close();
    smart_ptr<I_Location> bad(CreateDiskLocation((tmp / "no/x.txt").c_str()));
    EXPECT_THROW(CreateTextStream(bad), xOSFileError);
}

TEST(FileStream, StringsRoundTripAndDamagedLengthsStopAtTheEnd) {
    smart_ptr<I_File> file(new File_RAM());
    file->Create();
    smart_ptr<File_Stream_T<Binary_Stream>> s(new File_Stream_T<Binary_Stream>(file));
    *s << String(u"first") << String() << String(u"\u00e9t\u00e9");
    s->put(i32(0x7FFFFFFF)).put(false).put(u"xy", 2);
    file->put_Length(s->Tell(), true);
    s->Seek(0, kSeekFromStart);
    String a, b, c, d;
    *s >> a >> b >> c >> d;
    EXPECT_EQ(a, String(u"first"));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(c, String(u"\u00e9t\u00e9"));
    EXPECT_EQ(d, String(u"xy"));
}

// ---------------------------------------------------------------- String_Stream

TEST(StringStream, AppendsToTheTarget) {
    String target(u">");
    smart_ptr<String_Stream> s(new String_Stream(&target));
    s->put(i32(-3)).put(u16(7)).put(true).put(static_cast<unsigned char>(9)).put('c');
    s->put(u"wide", -1).put("narrow", 3);
    s->IndentRight();
    s->IndentRight();
    s->WriteIndent();
    EXPECT_EQ(Utf8(target), ">-371" "9cwidenar\t\t");
    EXPECT_EQ(s->get_ByteSize(), static_cast<u64>(target.length()));
    i32 v = 5;
    s->get(v);
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(s->CanRead());
    EXPECT_FALSE(s->get_Eof());
    EXPECT_EQ(s->Seek(10, kSeekFromStart), 0u);
}

}  // namespace
}  // namespace brik
