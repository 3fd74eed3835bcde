// A private real folder for one test, removed with everything in it. The one helper for test
// folders: a folder that cannot be made fails the test (files never land in "/"), and a folder
// made the process's temp folder gives TMPDIR back when it goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace brik::test {

class ScratchFolder {
  public:
    // Memory: in /dev/shm when the machine has it (tests that fsync a lot stay fast), else the
    // temp folder. Disk: the temp folder ($TMPDIR or /tmp).
    enum class Where { Memory, Disk };

    explicit ScratchFolder(const char* prefix = "zscratch", Where where = Where::Memory) {
        std::error_code ec;
        std::filesystem::path base;
        if (where == Where::Memory && std::filesystem::is_directory("/dev/shm", ec)) base = "/dev/shm";
        else base = std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / (std::string(prefix) + "_XXXXXX")).string();
        const char* made = ec || base.empty() ? nullptr : ::mkdtemp(pattern.data());
        if (!made || made[0] != '/') {
            const std::string what = "cannot make a scratch folder " + pattern;
            ADD_FAILURE() << what;
            throw std::runtime_error(what);
        }
        mPath = made;
    }
    ~ScratchFolder() {
        RestoreTempFolder();
        std::error_code ec;
        // A test may have taken the folder's write permission away.
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(mPath, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder path without a final '/'.
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

    // Makes `folder` (the scratch folder itself when empty) the process's temp folder (TMPDIR)
    // until this object goes or RestoreTempFolder is called.
    void UseAsTempFolder(const std::string& folder = std::string()) {
        if (!mSavedTmpdir) {
            const char* old = std::getenv("TMPDIR");
            mSavedTmpdir = old ? std::optional<std::string>(old) : std::optional<std::string>(std::string());
            mHadTmpdir = old != nullptr;
        }
        ::setenv("TMPDIR", folder.empty() ? mPath.c_str() : folder.c_str(), 1);
    }
    void RestoreTempFolder() {
        if (!mSavedTmpdir) return;
        if (mHadTmpdir) ::setenv("TMPDIR", mSavedTmpdir->c_str(), 1);
        else ::unsetenv("TMPDIR");
        mSavedTmpdir.reset();
    }

  private:
    std::string mPath;
    std::optional<std::string> mSavedTmpdir;
    bool mHadTmpdir = false;
};

}  // namespace brik::test
