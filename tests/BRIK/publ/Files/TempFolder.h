// The Files tests' folders: scratch folders in the temp folder.
#pragma once

#include <string>

#include "ScratchFolder.h"
#include "Strings/String.h"

namespace brik::test {

class TempFolder : public ScratchFolder {
  public:
    TempFolder() : ScratchFolder("zfiles", Where::Disk) {}
};

inline std::string Utf8(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? std::string(p) : std::string();
}

}  // namespace brik::test
