// Small helpers of storage tests: whole files as bytes, numbers inside them, error codes of calls.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/Types.h"
#include "Exceptions/Exceptions.h"

namespace brik::test {

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::vector<u8> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A number at offset in the machine's byte order.
template <class T>
T At(const std::vector<u8>& bytes, size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

template <class T>
void Put(std::vector<u8>& bytes, size_t offset, T v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// The code of the xException the action throws; 0 when it throws none.
template <class Action>
u32 ErrorCodeOf(Action&& action) {
    try {
        action();
    } catch (const xException& x) {
        return x.get_ErrorCode();
    }
    return 0;
}

}  // namespace brik::test
