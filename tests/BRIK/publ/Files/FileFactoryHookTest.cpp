#include <gtest/gtest.h>

#include <string>

#include "Files/File.h"
#include "Files/FileFactoryHook.h"
#include "Files/Location.h"
#include "TempFolder.h"

namespace brik {
namespace {

using test::TempFolder;

// Hands out RAM files for paths that contain the context's text and declines the others.
struct RamForMarked {
    std::string marker;
    int asked = 0;
    static I_File* Make(void* context, const smart_ptr<I_Location>& location) {
        auto* self = static_cast<RamForMarked*>(context);
        ++self->asked;
        std::string path = internal::PathToNative(location->get_Path());
        if (path.find(self->marker) == std::string::npos) return nullptr;
        auto* file = new File_RAM();
        file->put_Location(location);
        return file;
    }
};

struct HookGuard {
    HookGuard(FileFactoryHook hook, void* context) { SetFileFactoryHook(hook, context); }
    ~HookGuard() { SetFileFactoryHook(nullptr, nullptr); }
};

bool IsRam(const smart_ptr<I_File>& f) { return dynamic_cast<File_RAM*>(f.get()) != nullptr; }
bool IsWin(const smart_ptr<I_File>& f) { return dynamic_cast<FileWin*>(f.get()) != nullptr; }

TEST(FileFactoryHook, EveryCreateFileFormAsksTheHook) {
    TempFolder tmp;
    RamForMarked hook{"marked", 0};
    HookGuard guard(&RamForMarked::Make, &hook);
    std::string marked = tmp / "marked.bin";
    std::u16string wide(marked.begin(), marked.end());

    smart_ptr<I_File> byText(CreateFile(marked.c_str()));
    smart_ptr<I_File> byWide(CreateFile(wide.c_str()));
    smart_ptr<I_File> byLocation(CreateFile(smart_ptr<I_Location>(CreateDiskLocation(marked.c_str()))));
    EXPECT_EQ(hook.asked, 3);
    for (const smart_ptr<I_File>* each : {&byText, &byWide, &byLocation}) {
        const smart_ptr<I_File>& f = *each;
        ASSERT_TRUE(IsRam(f));
        EXPECT_EQ(f->get_RefsCount(), 1u);  // handed over with count 0, held by the smart_ptr
        EXPECT_EQ(internal::PathToNative(f->get_Location()->get_Path()), marked);
    }
}

TEST(FileFactoryHook, DeclinedOrRemovedHookGivesTheOrdinaryFile) {
    TempFolder tmp;
    RamForMarked hook{"marked", 0};
    {
        HookGuard guard(&RamForMarked::Make, &hook);
        smart_ptr<I_File> declined(CreateFile((tmp / "plain.bin").c_str()));
        EXPECT_EQ(hook.asked, 1);
        EXPECT_TRUE(IsWin(declined));
    }
    smart_ptr<I_File> after(CreateFile((tmp / "marked.bin").c_str()));
    EXPECT_EQ(hook.asked, 1);
    EXPECT_TRUE(IsWin(after));
    // The ordinary file really lands on disk.
    after->Create();
    after->Write("abc", 0, 3);
    after->Close();
    EXPECT_EQ(after->get_Length(), 3u);
}

}  // namespace
}  // namespace brik
