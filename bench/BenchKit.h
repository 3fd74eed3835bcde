// What the benchmark programs share: a scratch folder under /tmp, removed with what it holds at the
// end, and counts read from the environment.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace zbench {

class TempDir {
  public:
    explicit TempDir(const char* prefix = "zbench") {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        // Without a folder of its own a benchmark would write beside other files and remove them.
        const char* made = ::mkdtemp(buffer.data());
        if (!made) throw std::runtime_error("no scratch folder under /tmp for the benchmark");
        mPath = made;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return mPath; }
    std::string File(const char* name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

// The environment variable's count when it is a positive number, else the fallback.
inline std::uint32_t EnvCount(const char* name, std::uint32_t fallback) {
    const char* text = std::getenv(name);
    const long n = text ? std::atol(text) : 0;
    return n > 0 ? static_cast<std::uint32_t>(n) : fallback;
}

}  // namespace zbench
