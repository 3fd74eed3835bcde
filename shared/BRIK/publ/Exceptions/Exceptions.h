// The exception family: one class per error area, a numeric code per error.
#pragma once

#include <string>

#include "Base/Types.h"
#include "Exceptions/ErrorCodes.h"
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
    static constexpr u32 kDefaultCode = ERR_INTERNAL_ERROR;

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

BRIK_DECLARE_EXCEPTION(xSuccess, xException, ERR_OK)
BRIK_DECLARE_EXCEPTION(xWarning, xException, ERR_WARNING)
BRIK_DECLARE_EXCEPTION(xFeatureError, xException, ERR_FEATURE_NOT_SUPPORTED)
BRIK_DECLARE_EXCEPTION(xConstraintError, xException, ERR_CONSTRAINT_VIOLATION)
BRIK_DECLARE_EXCEPTION(xTransactionStateError, xException, ERR_TRANSACTION_STATE)
BRIK_DECLARE_EXCEPTION(xInvalidCharSetError, xException, ERR_INVALID_CHARACTER_SET)
BRIK_DECLARE_EXCEPTION(xRollbackError, xException, ERR_ROLLBACK)
BRIK_DECLARE_EXCEPTION(xDBError, xException, ERR_DB_ERROR)
BRIK_DECLARE_EXCEPTION(xSequenceError, xException, ERR_SEQUENCE_ERROR)
BRIK_DECLARE_EXCEPTION(xInsufficientError, xException, ERR_INSUFFICIENT_RESOURCES)
BRIK_DECLARE_EXCEPTION(xExternalError, xException, ERR_EXTERNAL)
BRIK_DECLARE_EXCEPTION(xInterruptError, xException, ERR_INTERRUPT_OPERATION)
BRIK_DECLARE_EXCEPTION(xShutdownError, xException, ERR_SHUTDOWN)
BRIK_DECLARE_EXCEPTION(xOSFileError, xException, ERR_OS_FILE)
BRIK_DECLARE_EXCEPTION(xStreamError, xException, ERR_STREAM_ERROR)
BRIK_DECLARE_EXCEPTION(xEncryptionError, xException, ERR_ENCRYPTION_ERROR)
BRIK_DECLARE_EXCEPTION(xValueError, xException, ERR_VALUE_INVALID)
BRIK_DECLARE_EXCEPTION(xSSLError, xException, ERR_SSL_ERROR)
BRIK_DECLARE_EXCEPTION(xBonjourError, xException, ERR_BONJOUR_ERROR)
BRIK_DECLARE_EXCEPTION(xPictureError, xException, ERR_PICTURE_ERROR)
BRIK_DECLARE_EXCEPTION(xKeyValueError, xException, ERR_KEYVALUE_ERROR)
BRIK_DECLARE_EXCEPTION(xTableError, xException, ERR_TABLE_ERROR)
BRIK_DECLARE_EXCEPTION(xUDF_AggrError, xException, ERR_AGGR_FUNCTION_ERROR)
BRIK_DECLARE_EXCEPTION(xFieldError, xException, ERR_FIELD_ERROR)
BRIK_DECLARE_EXCEPTION(xLinkError, xException, ERR_LINK_ERROR)
BRIK_DECLARE_EXCEPTION(xConnectionError, xException, ERR_CONNECTION_ERROR)
BRIK_DECLARE_EXCEPTION(xIndexError, xException, ERR_INDEX_ERROR)
BRIK_DECLARE_EXCEPTION(xIndexStyleError, xException, ERR_INDEXPREFS_ERROR)
BRIK_DECLARE_EXCEPTION(xCompressorError, xException, ERR_COMPRESSOR_ERROR)
BRIK_DECLARE_EXCEPTION(xXMLParserError, xException, ERR_XML_PARSER_ERROR)
BRIK_DECLARE_EXCEPTION(xViewError, xException, ERR_VIEW_ERROR)
BRIK_DECLARE_EXCEPTION(xSetError, xException, ERR_SET_ERROR)
BRIK_DECLARE_EXCEPTION(xMethodError, xException, ERR_METHOD_ERROR)
BRIK_DECLARE_EXCEPTION(xTriggerError, xException, ERR_TRIGGER_ERROR)
BRIK_DECLARE_EXCEPTION(xStoredProcedureError, xException, ERR_SP_ERROR)
BRIK_DECLARE_EXCEPTION(xZeloraError, xException, ERR_ZELORA_ERROR)
BRIK_DECLARE_EXCEPTION(xUDFError, xException, ERR_UDF_ERROR)
BRIK_DECLARE_EXCEPTION(xReportError, xException, ERR_REPORT_CURSOR_IS_NULL)
BRIK_DECLARE_EXCEPTION(xTypeError, xException, ERR_TYPE_ERROR)
BRIK_DECLARE_EXCEPTION(xVolumeError, xException, ERR_VOLUME_ERROR)
BRIK_DECLARE_EXCEPTION(xAspectError, xException, ERR_ASPECT_ERROR)
BRIK_DECLARE_EXCEPTION(xInternalError, xException, ERR_INTERNAL_ERROR)
BRIK_DECLARE_EXCEPTION(xConfigError, xException, ERR_CONFIG_FILE_ERROR)

namespace zsql {

// Root of the SQL layer's exceptions. Its text never comes from a client connection: codes
// 0x50000-0x50FFF carry their text in parameter 1, every other code goes to the formatter.
class xZSQLException : public ::brik::xException {
  public:
    static constexpr ::brik::u32 kDefaultCode = ERR_INTERNAL_ERROR;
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

BRIK_DECLARE_EXCEPTION(xDynamicSQLError, xZSQLException, ERR_DYNAMIC_SQL_ERROR)
BRIK_DECLARE_EXCEPTION(xCardinalitySQLError, xZSQLException, ERR_CARDINALITY_VIOLATION)
BRIK_DECLARE_EXCEPTION(xDataSQLError, xZSQLException, ERR_DATA_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xDynSyntaxOrAccessSQLError, xZSQLException, ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION_DYNAMIC_SQL)
BRIK_DECLARE_EXCEPTION(xSyntaxOrAccessSQLError, xZSQLException, ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION)
BRIK_DECLARE_EXCEPTION(xUserError, xZSQLException, ERR_USER_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xZSQL_Semantic, xZSQLException, ERR_SQL_SEMANTIC_ERROR)
BRIK_DECLARE_EXCEPTION(xCursorError, xZSQLException, ERR_CURSOR_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xBackupError, xZSQLException, ERR_BACKUP_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xScheduleError, xZSQLException, ERR_SCHEDULE_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xSqliteError, xZSQLException, ERR_SQLITE_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xSQLParserError, xZSQLException, ERR_SQL_PARSER_ERROR)
BRIK_DECLARE_EXCEPTION(xDuckDBError, xZSQLException, ERR_DUCKDB_EXCEPTION)
BRIK_DECLARE_EXCEPTION(xServerError, xZSQLException, ERR_SERVER_EXCEPTION)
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
