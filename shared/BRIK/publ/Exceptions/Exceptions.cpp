#include "Exceptions/Exceptions.h"

#include <string>

#include "Exceptions/I_Connection.h"

namespace brik {

ErrorFormatter gpFormatErrorMessage = nullptr;

namespace {

const char16_t kUnknown[] = u"UNKNOWN";

// The formatter's text for code, an absent or null parameter passed as "UNKNOWN".
String FormatWithParams(const xException& e, u32 code) {
    const char16_t* texts[4];
    for (u32 i = 0; i < 4; ++i) {
        const char16_t* text = e.has_Param(i + 1) ? e.get_Param(i + 1).c_str() : nullptr;
        texts[i] = text ? text : kUnknown;
    }
    return gpFormatErrorMessage(code, texts);
}

template <class Ch>
String* MakeParam(const Ch* text) {
    return text ? new String(text) : nullptr;
}

String* MakeParam(const std::string& text) {
    return text.empty() ? nullptr : new String(text.data(), static_cast<int>(text.size()));
}

}  // namespace

xException::xException(u32 code) : mCode(code) {}

xException::xException(u32 code, const char16_t* p1, const char16_t* p2, const char16_t* p3,
                       const char16_t* p4)
    : mCode(code) {
    const char16_t* params[4] = {p1, p2, p3, p4};
    try {
        for (int i = 0; i < 4; ++i) mParams[i] = MakeParam(params[i]);
    } catch (...) {
        Clear();
        throw;
    }
}

xException::xException(u32 code, const char* p1, const char* p2, const char* p3, const char* p4)
    : mCode(code) {
    const char* params[4] = {p1, p2, p3, p4};
    try {
        for (int i = 0; i < 4; ++i) mParams[i] = MakeParam(params[i]);
    } catch (...) {
        Clear();
        throw;
    }
}

xException::xException(u32 code, std::string p1, std::string p2, std::string p3, std::string p4)
    : mCode(code) {
    const std::string* params[4] = {&p1, &p2, &p3, &p4};
    try {
        for (int i = 0; i < 4; ++i) mParams[i] = MakeParam(*params[i]);
    } catch (...) {
        Clear();
        throw;
    }
}

xException::xException(u32 code, const String& message, I_Connection* connection) : mCode(code) {
    if (!message.isEmpty()) mParams[0] = new String(message);
    if (connection) {
        connection->AddRef();
        mConnection = connection;
    }
}

xException::xException(const xException& other) : mCode(other.mCode) { CopyFrom(other); }

xException::xException(xException&& other) noexcept : mCode(other.mCode) {
    for (int i = 0; i < 4; ++i) {
        mParams[i] = other.mParams[i];
        other.mParams[i] = nullptr;
    }
    mConnection = other.mConnection;
    other.mConnection = nullptr;
}

xException& xException::operator=(const xException& other) {
    if (this != &other) {
        Clear();
        mCode = other.mCode;
        CopyFrom(other);
    }
    return *this;
}

xException& xException::operator=(xException&& other) noexcept {
    if (this != &other) {
        Clear();
        mCode = other.mCode;
        for (int i = 0; i < 4; ++i) {
            mParams[i] = other.mParams[i];
            other.mParams[i] = nullptr;
        }
        mConnection = other.mConnection;
        other.mConnection = nullptr;
    }
    return *this;
}

xException::~xException() { Clear(); }

void xException::CopyFrom(const xException& other) {
    try {
        for (int i = 0; i < 4; ++i)
            mParams[i] = other.mParams[i] ? new String(*other.mParams[i]) : nullptr;
    } catch (...) {
        Clear();
        throw;
    }
    if (other.mConnection) {
        other.mConnection->AddRef();
        mConnection = other.mConnection;
    }
}

void xException::Clear() {
    for (auto& param : mParams) {
        delete param;
        param = nullptr;
    }
    if (mConnection) {
        I_Connection* connection = mConnection;
        mConnection = nullptr;
        connection->Release();
    }
}

const String& xException::get_Param(u32 index) const {
    if (index >= 1 && index <= 4 && mParams[index - 1]) return *mParams[index - 1];
    return String::sEmpty();
}

void xException::FindAndReplaceParams(const String& what, const String& with) {
    for (auto& param : mParams) {
        if (param && param->indexOf(what) >= 0) *param = with;
    }
}

String xException::get_ErrorString() {
    if (mConnection || !gpFormatErrorMessage) {
        if (mParams[0]) return *mParams[0];
        if (mConnection) return mConnection->get_ErrorDescription();
        return String(kUnknown);
    }
    return FormatWithParams(*this, mCode);
}

namespace zsql {

String xZSQLException::get_ErrorString() {
    const u32 code = get_ErrorCode();
    if (code >= 0x50000 && code <= 0x50FFF) {
        return has_Param(1) ? get_Param(1) : String(kUnknown);
    }
    if (!gpFormatErrorMessage) return String(kUnknown);
    return FormatWithParams(*this, code);
}

}  // namespace zsql

namespace {

std::string Location(const char* file, const char* function, u32 line) {
    std::string text = "FILE: ";
    text += file ? file : "";
    text += " FUNCTION: ";
    text += function ? function : "";
    text += " LINE: ";
    text += std::to_string(line);
    return text;
}

}  // namespace

void ThrowInternalError(u32 code, const char* file, const char* function, u32 line, const char* extra) {
    std::string where = Location(file, function, line);
    throw xInternalError(code, where.c_str(), extra);
}

void ThrowInternalError(u32 code, const char* file, const char* function, u32 line, const char16_t* extra) {
    ThrowInternalError(code, file, function, line, extra, nullptr, nullptr);
}

void ThrowInternalError(u32 code, const char* file, const char* function, u32 line, const char16_t* e1,
                        const char16_t* e2, const char16_t* e3) {
    std::string where = Location(file, function, line);
    String wide(where.data(), static_cast<int>(where.size()));
    throw xInternalError(code, wide.c_str(), e1, e2, e3);
}

}  // namespace brik
