// A private folder for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Strings/String.h"

namespace brik::test {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zfiles_XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        mPath = made ? std::string(made) : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(mPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder path without a final '/'.
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

inline std::string Utf8(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? std::string(p) : std::string();
}

}  // namespace brik::test
