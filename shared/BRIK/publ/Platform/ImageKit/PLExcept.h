// The image kit's exception: a numeric code and a text.
#pragma once

#include <exception>
#include <string>

namespace brik {

inline constexpr int PL_ERROK = 0;
inline constexpr int PL_ERRWRONG_SIGNATURE = 1;
inline constexpr int PL_ERRFORMAT_UNKNOWN = 2;
inline constexpr int PL_ERRFORMAT_NOT_SUPPORTED = 6;
inline constexpr int PL_ERRINTERNAL = 7;
inline constexpr int PL_ERRUNKNOWN_FILE_TYPE = 8;
inline constexpr int PL_ERRDIB_TOO_LARGE = 9;
inline constexpr int PL_ERRNO_MEMORY = 10;
inline constexpr int PL_ERREND_OF_FILE = 11;
inline constexpr int PL_ERRFORMAT_NOT_COMPILED = 12;

class PLTextException : public std::exception {
  public:
    PLTextException(int code, std::string text) : mCode(code), mText(std::move(text)) {}
    int GetCode() const noexcept { return mCode; }
    const char* what() const noexcept override { return mText.c_str(); }

  private:
    int mCode;
    std::string mText;
};

}  // namespace brik
