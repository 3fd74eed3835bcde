// One section of a self-check report: a heading that fits its level and, on closing, the verdict.
#pragma once

#include <functional>

#include "Base/smart_ptr.h"
#include "Files/I_Location.h"
#include "Streams/I_Stream.h"
#include "Strings/String.h"

namespace brik {

class DiagnoseSection : public noncopyable {
  public:
    // level 1..4; a level is shown when the verbosity is at least level - 1.
    DiagnoseSection(I_OStream* stream, i32 verbosity, i32 level, const String& title);
    ~DiagnoseSection();

    // -1 none yet, 0 problems found, anything else all right.
    void put_Verdict(i32 verdict) { mVerdict = verdict; }
    i32 get_Verdict() const { return mVerdict; }
    // True when the section's level is shown at the report's verbosity.
    bool get_IsShown() const { return IsShown(mVerbosity); }
    I_OStream* get_Stream() const { return mStream.get(); }

  private:
    bool IsShown(i32 verbosity) const;
    // Answers whether the heading was written.
    bool WriteHeading(i32 verbosity);
    void WriteClosing(i32 verbosity);
    void Put(const char* text);

    i32 mVerdict = -1;
    smart_ptr<I_OStream> mStream;
    i32 mVerbosity;
    String mTitle;
    i32 mLevel;
    i32 mState = 2;
};

// Runs the walk with a text stream on the file at the location (made or opened), closing the file
// on every exit; with no location the walk writes nothing.
bool DiagnoseToLocation(smart_ptr<I_Location> location, const std::function<bool(I_OStream*)>& walk);

}  // namespace brik
