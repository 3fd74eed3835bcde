// The exception family: one class per error area, a numeric code per error.
#pragma once

#include <string>

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

class String;
struct I_Connection;

// Error codes read as five hex digits: class (2) and subclass (3), like SQLSTATE.
using ErrorFormatter = String (*)(u32 code, const char16_t* const* params);

// Installed by the kernel at start; absent until then.
extern ErrorFormatter gpFormatErrorMessage;

class xException {
  public:
    static constexpr u32 kDefaultCode = 0x99000;

    xException() : xException(kDefaultCode) {}
    explicit xException(u32 code, const char16_t* p1, const char16_t* p2 = nullptr,
                        const char16_t* p3 = nullptr, const char16_t* p4 = nullptr);
    xException(u32 code, const char* p1, const char* p2 = nullptr, const char* p3 = nullptr,
               const char* p4 = nullptr);
    xException(u32 code, std::string p1, std::string p2 = std::string(),
               std::string p3 = std::string(), std::string p4 = std::string());
    xException(u32 code, const String& message, I_Connection* connection);
    // Code only: no parameters.
    explicit xException(u32 code);
    xException(const xException& other);
    xException(xException&& other) noexcept;
    xException& operator=(const xException& other);
    xException& operator=(xException&& other) noexcept;
    virtual ~xException();

    virtual String get_ErrorString();

    u32 get_ErrorCode() const { return mCode; }
    I_Connection* get_Connection() const { return mConnection; }
    // 1..4; any other index or an absent parameter gives the shared empty string.
    const String& get_Param(u32 index) const;
    bool has_Param(u32 index) const { return index >= 1 && index <= 4 && mParams[index - 1] != nullptr; }
    void FindAndReplaceParams(const String& what, const String& with);

  protected:
    void Clear();
    virtual void DummyCall() const {}

  private:
    void CopyFrom(const xException& other);

    u32 mCode;
    String* mParams[4] = {nullptr, nullptr, nullptr, nullptr};
    I_Connection* mConnection = nullptr;
};

#define BRIK_DECLARE_EXCEPTION(Name, Base, Code)                                                     \
    class Name : public Base {                                                                       \
      public:                                                                                        \
        static constexpr ::brik::u32 kDefaultCode = Code;                                            \
        Name() : Base(kDefaultCode) {}                                                               \
        explicit Name(::brik::u32 code) : Base(code) {}                                              \
        explicit Name(::brik::u32 code, const char16_t* p1, const char16_t* p2 = nullptr,            \
                      const char16_t* p3 = nullptr, const char16_t* p4 = nullptr)                    \
            : Base(code, p1, p2, p3, p4) {}                                                          \
        Name(::brik::u32 code, const char* p1, const char* p2 = nullptr, const char* p3 = nullptr,   \
             const char* p4 = nullptr)                                                               \
            : Base(code, p1, p2, p3, p4) {}                                                          \
        Name(::brik::u32 code, std::string p1, std::string p2 = std::string(),                      \
             std::string p3 = std::string(), std::string p4 = std::string())                         \
            : Base(code, std::move(p1), std::move(p2), std::move(p3), std::move(p4)) {}             \
        Name(::brik::u32 code, const ::brik::String& message, ::brik::I_Connection* connection)      \
            : Base(code, message, connection) {}                                                     \
                                                                                                     \
      protected:                                                                                     \
        void DummyCall() const override {}                                                           \
    };

BRIK_DECLARE_EXCEPTION(xSuccess, xException, 0x00000)
BRIK_DECLARE_EXCEPTION(xWarning, xException, 0x01000)
BRIK_DECLARE_EXCEPTION(xFeatureError, xException, 0x0A000)
// The code of every "not available" / unsupported-feature refusal.
inline constexpr u32 ERR_FEATURE_NOT_SUPPORTED = 0xA000;
BRIK_DECLARE_EXCEPTION(xConstraintError, xException, 0x23000)
BRIK_DECLARE_EXCEPTION(xTransactionStateError, xException, 0x25000)
BRIK_DECLARE_EXCEPTION(xInvalidCharSetError, xException, 0x2C000)
BRIK_DECLARE_EXCEPTION(xRollbackError, xException, 0x40000)
BRIK_DECLARE_EXCEPTION(xDBError, xException, 0x51000)
BRIK_DECLARE_EXCEPTION(xSequenceError, xException, 0x52000)
BRIK_DECLARE_EXCEPTION(xInsufficientError, xException, 0x53000)
BRIK_DECLARE_EXCEPTION(xExternalError, xException, 0x54000)
BRIK_DECLARE_EXCEPTION(xInterruptError, xException, 0x57000)
BRIK_DECLARE_EXCEPTION(xShutdownError, xException, 0x58000)
BRIK_DECLARE_EXCEPTION(xOSFileError, xException, 0x59000)
BRIK_DECLARE_EXCEPTION(xStreamError, xException, 0x60000)
BRIK_DECLARE_EXCEPTION(xEncryptionError, xException, 0x61000)
BRIK_DECLARE_EXCEPTION(xValueError, xException, 0x62000)
BRIK_DECLARE_EXCEPTION(xSSLError, xException, 0x63000)
BRIK_DECLARE_EXCEPTION(xBonjourError, xException, 0x64000)
BRIK_DECLARE_EXCEPTION(xPictureError, xException, 0x65000)
BRIK_DECLARE_EXCEPTION(xKeyValueError, xException, 0x69000)
BRIK_DECLARE_EXCEPTION(xTableError, xException, 0x70000)
BRIK_DECLARE_EXCEPTION(xUDF_AggrError, xException, 0x73000)
BRIK_DECLARE_EXCEPTION(xFieldError, xException, 0x80000)
BRIK_DECLARE_EXCEPTION(xLinkError, xException, 0x81000)
BRIK_DECLARE_EXCEPTION(xConnectionError, xException, 0x82000)
BRIK_DECLARE_EXCEPTION(xIndexError, xException, 0x83000)
// The codes xIndexError is raised with (one place for every index kind).
inline constexpr u32 ERR_INDEX_CORRUPTED = 0x83500;
inline constexpr u32 ERR_INDEX_PAGE_INVENTORY_CORRUPTED = 0x83501;
inline constexpr u32 ERR_INDEX_PAGE_CORRUPTED = 0x83502;
inline constexpr u32 ERR_INDEX_BYTE_RECLIST_CORRUPTED = 0x83503;
inline constexpr u32 ERR_INDEX_UNIQUE_VIOLATION = 0x83504;
BRIK_DECLARE_EXCEPTION(xIndexStyleError, xException, 0x84000)
BRIK_DECLARE_EXCEPTION(xCompressorError, xException, 0x86000)
BRIK_DECLARE_EXCEPTION(xXMLParserError, xException, 0x87000)
BRIK_DECLARE_EXCEPTION(xViewError, xException, 0x88000)
BRIK_DECLARE_EXCEPTION(xSetError, xException, 0x89000)
BRIK_DECLARE_EXCEPTION(xMethodError, xException, 0x90000)
BRIK_DECLARE_EXCEPTION(xTriggerError, xException, 0x91000)
BRIK_DECLARE_EXCEPTION(xStoredProcedureError, xException, 0x92000)
BRIK_DECLARE_EXCEPTION(xZeloraError, xException, 0x93000)
BRIK_DECLARE_EXCEPTION(xUDFError, xException, 0x94000)
BRIK_DECLARE_EXCEPTION(xReportError, xException, 0x95000)
BRIK_DECLARE_EXCEPTION(xTypeError, xException, 0x96000)
BRIK_DECLARE_EXCEPTION(xVolumeError, xException, 0x97000)
BRIK_DECLARE_EXCEPTION(xAspectError, xException, 0x98000)
BRIK_DECLARE_EXCEPTION(xInternalError, xException, 0x99000)
BRIK_DECLARE_EXCEPTION(xConfigError, xException, 0xF0000)

namespace zsql {

// Root of the SQL layer's exceptions. Its text never comes from a client connection: codes
// 0x50000-0x50FFF carry their text in parameter 1, every other code goes to the formatter.
class xZSQLException : public ::brik::xException {
  public:
    static constexpr ::brik::u32 kDefaultCode = 0x99000;
    xZSQLException() : xException(kDefaultCode) {}
    explicit xZSQLException(::brik::u32 code) : xException(code) {}
    explicit xZSQLException(::brik::u32 code, const char16_t* p1, const char16_t* p2 = nullptr,
                            const char16_t* p3 = nullptr, const char16_t* p4 = nullptr)
        : xException(code, p1, p2, p3, p4) {}
    xZSQLException(::brik::u32 code, const char* p1, const char* p2 = nullptr, const char* p3 = nullptr,
                   const char* p4 = nullptr)
        : xException(code, p1, p2, p3, p4) {}
    xZSQLException(::brik::u32 code, std::string p1, std::string p2 = std::string(),
                   std::string p3 = std::string(), std::string p4 = std::string())
        : xException(code, std::move(p1), std::move(p2), std::move(p3), std::move(p4)) {}
    xZSQLException(::brik::u32 code, const ::brik::String& message, ::brik::I_Connection* connection)
        : xException(code, message, connection) {}

    // "UNKNOWN" when neither rule gives a text.
    ::brik::String get_ErrorString() override;

  protected:
    void DummyCall() const override {}
};

BRIK_DECLARE_EXCEPTION(xDynamicSQLError, xZSQLException, 0x07000)
BRIK_DECLARE_EXCEPTION(xCardinalitySQLError, xZSQLException, 0x21000)
BRIK_DECLARE_EXCEPTION(xDataSQLError, xZSQLException, 0x22000)
BRIK_DECLARE_EXCEPTION(xDynSyntaxOrAccessSQLError, xZSQLException, 0x37000)
BRIK_DECLARE_EXCEPTION(xSyntaxOrAccessSQLError, xZSQLException, 0x42000)
BRIK_DECLARE_EXCEPTION(xUserError, xZSQLException, 0x50000)
BRIK_DECLARE_EXCEPTION(xZSQL_Semantic, xZSQLException, 0x55000)
BRIK_DECLARE_EXCEPTION(xCursorError, xZSQLException, 0x56000)
BRIK_DECLARE_EXCEPTION(xBackupError, xZSQLException, 0x66000)
BRIK_DECLARE_EXCEPTION(xScheduleError, xZSQLException, 0x67000)
BRIK_DECLARE_EXCEPTION(xSqliteError, xZSQLException, 0x68000)
BRIK_DECLARE_EXCEPTION(xSQLParserError, xZSQLException, 0x71000)
BRIK_DECLARE_EXCEPTION(xDuckDBError, xZSQLException, 0x72000)
BRIK_DECLARE_EXCEPTION(xServerError, xZSQLException, 0x74000)
}  // namespace zsql

// Throws xInternalError with "FILE: f FUNCTION: g LINE: n" as parameter 1.
[[noreturn]] void ThrowInternalError(u32 code, const char* file, const char* function, u32 line,
                                     const char* extra);
[[noreturn]] void ThrowInternalError(u32 code, const char* file, const char* function, u32 line,
                                     const char16_t* extra);
[[noreturn]] void ThrowInternalError(u32 code, const char* file, const char* function, u32 line,
                                     const char16_t* e1, const char16_t* e2, const char16_t* e3);

}  // namespace brik

#define BRIK_THROW_INTERNAL(code, extra) \
    ::brik::ThrowInternalError((code), __FILE__, __PRETTY_FUNCTION__, __LINE__, (extra))
