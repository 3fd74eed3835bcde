#include <gtest/gtest.h>

#include <string>

#include "Services/Diagnose/DiagnoseSection.h"
#include "Streams/Streams.h"

namespace brik {
namespace {

std::string Utf8(const String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

struct Report {
    String text;
    smart_ptr<I_OStream> stream{static_cast<I_OStream*>(new String_Stream(&text))};
};

std::string Report_(i32 verbosity, i32 level, i32 verdict, const char* title = "T", const char* body = "") {
    Report r;
    {
        DiagnoseSection s(r.stream.get(), verbosity, level, String(title));
        r.stream->put(body, -1);
        if (verdict != -1) s.put_Verdict(verdict);
    }
    return Utf8(r.text);
}

TEST(DiagnoseSection, ShownLevelThreeWithVerdict) {
    EXPECT_EQ(Report_(4, 3, 1, "T", "body\n"), "==========> T\nbody\n\nAll right!  ( T )\n\n");
}

TEST(DiagnoseSection, HiddenHeadingShowsUpForProblems) {
    EXPECT_EQ(Report_(1, 3, 0), "==========> T\n\nProblems found!  ( T )\n\n");
    EXPECT_EQ(Report_(1, 4, 0), "");  // verbosity 2 still hides level 4
    EXPECT_EQ(Report_(1, 3, 1), "");
}

TEST(DiagnoseSection, BannersOfTopLevels) {
    const std::string banner(75, '*');
    EXPECT_EQ(Report_(0, 1, 0), banner + "\nT\n" + banner + "\n\n\nProblems found!  ( T )\n\n");
    EXPECT_EQ(Report_(1, 2, -1), banner + "\nT\n" + banner + "\n\n");
    EXPECT_EQ(Report_(3, 4, 1), ".....> T\n\nAll right!  ( T )\n\n");
}

TEST(DiagnoseSection, NoVerdictNoStreamEmptyTitle) {
    EXPECT_EQ(Report_(4, 3, -1), "==========> T\n");
    EXPECT_EQ(Report_(4, 3, 1, ""), "\nAll right! ");
    DiagnoseSection silent(nullptr, 4, 1, String("x"));
    silent.put_Verdict(0);
    EXPECT_EQ(silent.get_Stream(), nullptr);
}

}  // namespace
}  // namespace brik
