#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../Files/TempFolder.h"
#include "Files/Location.h"
#include "Logs/LogFile.h"

namespace brik {
namespace {

using test::TempFolder;
using test::Utf8;

std::u16string ReadUtf16(const std::string& path, bool* hasMark = nullptr) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool mark = bytes.size() >= 2 && static_cast<u8>(bytes[0]) == 0xFF && static_cast<u8>(bytes[1]) == 0xFE;
    if (hasMark) *hasMark = mark;
    std::u16string text;
    for (size_t i = mark ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<u8>(bytes[i]) | (static_cast<u8>(bytes[i + 1]) << 8));
    }
    return text;
}

smart_ptr<I_Location> Loc(const std::string& path) { return smart_ptr<I_Location>(CreateDiskLocation(path.c_str())); }

TEST(LogFile, WritesUtf16TextAfterTheMark) {
    TempFolder tmp;
    smart_ptr<I_LogFile> log(CreateLogFile(Loc(tmp / "a.log"), 3, true));
    EXPECT_EQ(log->get_RefsCount(), 1u);
    EXPECT_EQ(log->get_VerboseLevel(), 3);
    log->put_VerboseLevel(200);
    EXPECT_EQ(log->get_VerboseLevel(), 200);
    ASSERT_TRUE(log->get_Stream());
    *log << u"n=" << i32(-5) << " " << u32(7) << u"\r" << 2.5 << ' ' << u16(9) << i16(-1) << u64(12) << i64(-13)
         << static_cast<unsigned char>(4) << 1.5f << "\n";
    // Flushed after each write: visible before the log goes away.
    bool mark = false;
    EXPECT_EQ(ReadUtf16(tmp / "a.log", &mark), u"n=-5 7\r\n2.5 9-112-1341.5\n");
    EXPECT_TRUE(mark);
    EXPECT_NE(log->QueryInterface(iid::I_LogFile), nullptr);
}

TEST(LogFile, AnExistingLogKeepsItsContentAndStartsWithTheMark) {
    TempFolder tmp;
    {
        smart_ptr<I_LogFile> first(CreateLogFile(Loc(tmp / "a.log"), 0, false));
        *first << u"first\n";
    }
    {
        smart_ptr<I_LogFile> second(CreateLogFile(Loc(tmp / "a.log"), 0, false));
        *second << u"second\n";
        second->Flush();
    }
    bool mark = false;
    EXPECT_EQ(ReadUtf16(tmp / "a.log", &mark), u"first\nsecond\n");
    EXPECT_TRUE(mark);
}

TEST(LogFile, WritesAfterCloseAreHarmless) {
    TempFolder tmp;
    smart_ptr<I_LogFile> log(CreateLogFile(Loc(tmp / "c.log"), 0, false));
    *log << u"kept";
    log->Close();
    EXPECT_NO_THROW(*log << u"lost" << i32(1) << 2.0);
    EXPECT_NO_THROW(log->Flush());
    EXPECT_NO_THROW(log->Close());
    EXPECT_TRUE(log->get_Stream());  // still attached
    EXPECT_EQ(ReadUtf16(tmp / "c.log"), u"kept");
}

TEST(LogFile, AFileOthersWriteIsLeftAlone) {
    TempFolder tmp;
    smart_ptr<I_LogFile> owner(CreateLogFile(Loc(tmp / "shared.log"), 0, true));
    *owner << u"mine";
    smart_ptr<I_LogFile> second(CreateLogFile(Loc(tmp / "shared.log"), 0, true));
    EXPECT_FALSE(second->get_Stream());
    EXPECT_NO_THROW(*second << u"theirs");
    *owner << u"!";
    EXPECT_EQ(ReadUtf16(tmp / "shared.log"), u"mine!");
}

TEST(LogFile, UnusableLocationIgnoresEverything) {
    TempFolder tmp;
    smart_ptr<I_LogFile> log(CreateLogFile(Loc(tmp / "no/such/folder/x.log"), 1, true));
    EXPECT_FALSE(log->get_Stream());
    EXPECT_NO_THROW(*log << u"x" << "y" << i32(3));
    EXPECT_NO_THROW(log->Flush());
    EXPECT_NO_THROW(log->Close());
    struct stat st;
    EXPECT_NE(::stat((tmp / "no").c_str(), &st), 0);
    smart_ptr<I_LogFile> none(CreateLogFile(smart_ptr<I_Location>(), 1, true));
    EXPECT_FALSE(none->get_Stream());
}

TEST(LogFile, FolderTextIsJoinedWithoutADelimiter) {
    TempFolder tmp;
    {
        smart_ptr<I_LogFile> a(CreateLogFile(String((tmp.path() + "/").c_str()), String(u"a.txt"), 0, true));
        smart_ptr<I_LogFile> b(CreateLogFile(String(tmp.path().c_str()), String(u"b.txt"), 0, true));
        *a << u"A";
        *b << u"B";
    }
    EXPECT_EQ(ReadUtf16(tmp / "a.txt"), u"A");
    EXPECT_EQ(ReadUtf16(tmp.path() + "b.txt"), u"B");
    std::remove((tmp.path() + "b.txt").c_str());
}

TEST(LogFile, WholeValuesFromSeveralThreads) {
    TempFolder tmp;
    smart_ptr<I_LogFile> log(CreateLogFile(Loc(tmp / "mt.log"), 0, false));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            std::u16string line(20, static_cast<char16_t>(u'a' + t));
            line += u"\n";
            for (int i = 0; i < 50; ++i) *log << line.c_str();
        });
    }
    for (auto& th : threads) th.join();
    log->Flush();
    std::u16string text = ReadUtf16(tmp / "mt.log");
    EXPECT_EQ(text.size(), 4u * 50u * 21u);
    for (size_t i = 0; i + 21 <= text.size(); i += 21) {
        EXPECT_EQ(text.substr(i, 20), std::u16string(20, text[i])) << i;
        EXPECT_EQ(text[i + 20], u'\n');
    }
}

class EnvGuard {
  public:
    EnvGuard(const char* name, const std::string& value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (old) mOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (mHad) ::setenv(mName, mOld.c_str(), 1);
        else ::unsetenv(mName);
    }

  private:
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

TEST(LogFile, HomeLogFolder) {
    TempFolder tmp;
    {
        EnvGuard env("APPDATA", tmp.path());
        EXPECT_EQ(PrepareHomeLogFolder("zapp"), tmp / "zapp/zlogs");
        struct stat st;
        EXPECT_EQ(::stat((tmp / "zapp/zlogs").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));

        smart_ptr<I_LogFile> log(CreateQDKLogFile("zapp", String(u"k.log"), 0, true));
        *log << u"k";
        ASSERT_TRUE(pgQDKLogsFolderLocation);
        EXPECT_EQ(Utf8(pgQDKLogsFolderLocation->get_Path()), tmp / "zapp/zlogs/");
        EXPECT_EQ(ReadUtf16(tmp / "zapp/zlogs/k.log"), u"k");
    }
    {
        // A base that is a file: the folders cannot be made, the answer is empty.
        std::ofstream(tmp / "file") << "x";
        EnvGuard env("APPDATA", tmp / "file");
        EXPECT_EQ(PrepareHomeLogFolder("zapp"), "");
    }
}

TEST(LogFile, LogsFolderInTheApplicationFolder) {
    TempFolder tmp;
    auto saved = I_Disk_Location::GetAppLocation();
    I_Disk_Location::SetAppLocation(smart_ptr<I_Disk_Location>(CreateDiskLocation(tmp.path().c_str())));
    {
        smart_ptr<I_LogFile> inApp(CreateLogFileInAppFolder(String(u"app.log"), 0, true));
        *inApp << u"1";
    }
    struct stat st;
    bool hasLocalZlogs = ::stat("zlogs", &st) == 0;
    if (!hasLocalZlogs) {
        smart_ptr<I_LogFile> inLogs(CreateLogFile(String(u"l.log"), 0, true));
        *inLogs << u"2";
    }
    I_Disk_Location::SetAppLocation(saved);
    EXPECT_EQ(ReadUtf16(tmp / "app.log"), u"1");
    if (!hasLocalZlogs) {
        EXPECT_EQ(ReadUtf16(tmp / "zlogs/l.log"), u"2");
    }
}

}  // namespace
}  // namespace brik
