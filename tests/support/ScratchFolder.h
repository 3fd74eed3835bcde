// A private real folder for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brik::test {

class ScratchFolder {
  public:
    // In memory (/dev/shm) when the machine has it: tests that fsync a lot stay fast.
    explicit ScratchFolder(const char* prefix = "zcrash") {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                   : std::filesystem::temp_directory_path();
        std::string pattern = (base / (std::string(prefix) + "_XXXXXX")).string();
        char* made = ::mkdtemp(pattern.data());
        mPath = made ? std::string(made) : std::string();
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder path without a final '/'.
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

}  // namespace brik::test
