#include "Services/Diagnose/DiagnoseSection.h"

#include <string>

#include "Exceptions/IgnoredErrors.h"
#include "Streams/Streams.h"

namespace brik {

namespace {
const std::string kBanner(75, '*');
constexpr const char* kPrefix3 = "==========> ";
constexpr const char* kPrefix4 = ".....> ";
constexpr const char* kAllRight = "All right! ";
constexpr const char* kProblems = "Problems found! ";
}  // namespace

DiagnoseSection::DiagnoseSection(I_OStream* stream, i32 verbosity, i32 level, const String& title)
    : mStream(stream), mVerbosity(verbosity), mTitle(title), mLevel(level) {
    if (mStream) WriteHeading(mVerbosity);
}

DiagnoseSection::~DiagnoseSection() {
    if (!mStream) return;
    // A report must never throw out of a destructor.
    try {
        if (mState == 1) {
            if (mVerdict != -1) {
                Put("\n");
                Put(mVerdict != 0 ? kAllRight : kProblems);
                WriteClosing(mVerbosity);
            }
        } else if (mVerdict == 0) {
            if (WriteHeading(mVerbosity + 1)) {
                Put("\n");
                Put(kProblems);
                WriteClosing(mVerbosity + 1);
            }
        }
    } catch (...) {
        LogIgnored("closing a diagnose section");
    }
}

bool DiagnoseSection::IsShown(i32 verbosity) const {
    if (mLevel <= 1) return true;
    return verbosity >= mLevel - 1;
}

void DiagnoseSection::Put(const char* text) { mStream->put(text, -1); }

bool DiagnoseSection::WriteHeading(i32 verbosity) {
    if (!IsShown(verbosity)) return false;
    if (mTitle.isEmpty()) {
        mState = 1;
        return false;
    }
    if (mLevel <= 2) {
        Put(kBanner.c_str());
        Put("\n");
        mStream->put(mTitle.c_str(), -1);
        Put("\n");
        Put(kBanner.c_str());
        Put("\n\n");
    } else {
        Put(mLevel == 3 ? kPrefix3 : kPrefix4);
        mStream->put(mTitle.c_str(), -1);
        Put("\n");
    }
    mState = 1;
    return true;
}

void DiagnoseSection::WriteClosing(i32 verbosity) {
    if (!IsShown(verbosity) || mTitle.isEmpty()) return;
    Put(" ( ");
    mStream->put(mTitle.c_str(), -1);
    Put(" )\n\n");
    mState = 1;
}

bool DiagnoseToLocation(smart_ptr<I_Location> location, const std::function<bool(I_OStream*)>& walk) {
    if (!location) return walk(nullptr);
    smart_ptr<I_File> file = CreateOrOpenTextFile(location);
    smart_ptr<I_IStream> in(CreateTextStreamOnFile(file));
    smart_ptr<I_OStream> out = QueryInterfacePtr<I_OStream>(in, iid::I_OStream);
    bool result = false;
    try {
        result = walk(out.get());
    } catch (...) {
        file->Close();
        throw;
    }
    out = nullptr;
    in = nullptr;
    file->Close();
    return result;
}

}  // namespace brik
