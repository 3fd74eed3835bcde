#include "Mail/Mail.h"

#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <random>

#include <curl/curl.h>

#include "Strings/TextEncodings.h"

namespace brik {
namespace {

constexpr const char* kCRLF = "\r\n";
constexpr const char* kBoundary = "------------000407030207070300090807";
// The right side of every Message-ID.
constexpr const char* kMailDomain = "mail.zelora.org";
// libcurl codes the mail reports of its own.
constexpr i32 kSendError = 55;             // CURLE_SEND_ERROR
constexpr i32 kOutOfMemory = 27;           // CURLE_OUT_OF_MEMORY
constexpr i32 kBadFunctionArgument = 43;   // CURLE_BAD_FUNCTION_ARGUMENT

void AddLine(std::string& out, const char* head, const std::string& text) {
    out += head;
    out += text;
    out += kCRLF;
}

// The whole file, byte for byte; empty when it cannot be opened, read or held.
std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    try {
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            bytes.resize(done);
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    ::close(fd);
    return bytes;
}

// "Tue, 05 Mar 2024 14:07:09 +0000": English names whatever the process locale, time in UTC.
std::string DateText() {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const time_t now = ::time(nullptr);
    struct tm parts {};
    ::gmtime_r(&now, &parts);
    char buffer[512];
    const std::size_t n = strftime_l(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S %z", &parts, cLocale);
    return std::string(buffer, n);
}

u32 DrawNumber() {
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<u32> draw(1, 100000);
    return draw(generator);
}

std::string MessageIdLocalPart(const std::string& date) {
    static const char kHex[] = "0123456789abcdef";
    std::string local;
    for (const char c : date) {
        const unsigned char byte = static_cast<unsigned char>(c);
        local += kHex[byte >> 4];
        local += kHex[byte & 0x0F];
    }
    local += std::to_string(DrawNumber());
    local += std::to_string(DrawNumber());
    return local;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

void Wipe(std::string& secret) {
    if (!secret.empty()) explicit_bzero(&secret[0], secret.size());
    secret.clear();
}

// Every item between commas is a recipient as it stands; an empty list adds none.
bool AddRecipients(curl_slist*& list, const std::string& text) {
    if (text.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        curl_slist* grown = curl_slist_append(list, item.c_str());
        if (!grown) return false;
        list = grown;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

struct ReadCursor {
    std::size_t remaining;
    const char* position;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
    ReadCursor* cursor = static_cast<ReadCursor*>(user);
    const std::size_t n = std::min(size * count, cursor->remaining);
    std::memcpy(buffer, cursor->position, n);
    cursor->position += n;
    cursor->remaining -= n;
    return n;
}

}  // namespace

Mail::Mail(const char* to, const char* from, const char* server, int port, bool useTLS, int timeout)
    : Mail(to, "", "", from, server, port, useTLS, timeout) {}

Mail::Mail(const char* to, const char* cc, const char* bcc, const char* from, const char* server, int port,
           bool useTLS, int timeout)
    : mTo(to ? to : ""),
      mCc(cc ? cc : ""),
      mBcc(bcc ? bcc : ""),
      mFrom(from ? from : ""),
      mServer(server ? server : ""),
      mPort(port),
      mUseTLS(useTLS),
      mTimeout(timeout) {}

Mail::Mail(const Mail& other) = default;

Mail& Mail::operator=(const Mail& other) {
    if (this != &other) {
        ForgetPassword();
        mUsable = other.mUsable;
        mTo = other.mTo;
        mCc = other.mCc;
        mBcc = other.mBcc;
        mFrom = other.mFrom;
        mServer = other.mServer;
        mPort = other.mPort;
        mUseTLS = other.mUseTLS;
        mTimeout = other.mTimeout;
        mUser = other.mUser;
        mPassword = other.mPassword;
        mSubject = other.mSubject;
        mBody = other.mBody;
        mBodyIsFile = other.mBodyIsFile;
        mAttachmentSources = other.mAttachmentSources;
        mAttachmentNames = other.mAttachmentNames;
        mAttachmentIsFile = other.mAttachmentIsFile;
        mLastError = other.mLastError;
    }
    return *this;
}

Mail::~Mail() { ForgetPassword(); }

void Mail::ForgetPassword() { Wipe(mPassword); }

void Mail::put_AuthInfo(const std::string& user, const std::string& password) {
    ForgetPassword();
    mUser = user;
    mPassword = password;
}

void Mail::put_Subject(const std::string& text) { mSubject = text; }

void Mail::put_Body(const std::string& text, bool isFile) {
    mBody = text;
    mBodyIsFile = isFile;
}

void Mail::put_Attachment(const std::string& source, const std::string& name, bool isFile) {
    mAttachmentSources.push_back(source);
    mAttachmentNames.push_back(name);
    mAttachmentIsFile.push_back(isFile);
}

std::string Mail::get_mail_header() const {
    const std::string date = DateText();
    std::string out;
    AddLine(out, "Subject: ", mSubject);
    AddLine(out, "Return-Path: ", mFrom);
    AddLine(out, "Message-ID: <", MessageIdLocalPart(date) + "@" + kMailDomain + ">");
    AddLine(out, "Date: ", date);
    AddLine(out, "From: ", mFrom);
    out += "X-Mailer: Zelora Soft\r\n";
    out += "MIME-Version: 1.0\r\n";
    AddLine(out, "To: ", mTo);
    if (!mCc.empty()) AddLine(out, "CC: ", mCc);
    return out;
}

void Mail::PrepareBody(std::string& out, bool withContentType) const {
    if (mBody.empty()) return;
    if (withContentType) out += "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
    if (mBodyIsFile)
        out += ReadWholeFile(mBody);
    else
        out += mBody;
}

void Mail::PrepareAttachments(std::string& out) const {
    const std::string delimiter = std::string("--") + kBoundary + kCRLF;
    out += "Content-Type: multipart/mixed;\r\n";
    out += std::string(" boundary=\"") + kBoundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += delimiter;
    out += "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    PrepareBody(out, false);
    out += kCRLF;
    for (std::size_t i = 0; i < mAttachmentSources.size(); ++i) {
        const std::string name = mAttachmentNames[i].empty() ? std::string("file") : mAttachmentNames[i];
        out += kCRLF;
        out += delimiter;
        out += "Content-Type: application/octet-stream;\r\n";
        out += " name=\"" + name + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment;\r\n";
        out += " filename=\"" + name + "\"\r\n\r\n";
        if (mAttachmentIsFile[i]) {
            const std::string bytes = ReadWholeFile(mAttachmentSources[i]);
            if (bytes.size() <= UINT_MAX)
                out += DataToBase64AsStdString(bytes.data(), static_cast<unsigned>(bytes.size()), true);
        } else {
            out += mAttachmentSources[i];
        }
    }
    out += kCRLF;
    out += std::string("--") + kBoundary + "--\r\n";
}

bool Mail::HasHeaderBreak() const {
    if (HasLineBreak(mSubject) || HasLineBreak(mFrom) || HasLineBreak(mTo) || HasLineBreak(mCc) ||
        HasLineBreak(mBcc))
        return true;
    for (const std::string& name : mAttachmentNames)
        if (name.find_first_of("\r\n\"") != std::string::npos) return true;
    return false;
}

bool Mail::send() {
    if (!mUsable) return false;
    if (HasHeaderBreak()) {
        mLastError = kBadFunctionArgument;
        return false;
    }
    std::string message = get_mail_header();
    if (!mAttachmentSources.empty())
        PrepareAttachments(message);
    else
        PrepareBody(message, true);
    const bool sent = send_Alg(message);
    if (sent) {
        if (mBodyIsFile) {
            ::unlink(mBody.c_str());
            mUsable = false;
        }
        for (std::size_t i = 0; i < mAttachmentSources.size(); ++i) {
            if (!mAttachmentIsFile[i]) continue;
            ::unlink(mAttachmentSources[i].c_str());
            mUsable = false;
        }
    }
    return sent;
}

bool Mail::send_Alg(const std::string& message) {
    mLastError = kSendError;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* recipients = nullptr;
    if (!AddRecipients(recipients, mTo) || !AddRecipients(recipients, mCc) || !AddRecipients(recipients, mBcc)) {
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
        mLastError = kOutOfMemory;
        return false;
    }
    ReadCursor cursor{message.size(), message.data()};
    CURLcode code = CURLE_OK;
    auto set = [&code](CURLcode result) {
        if (code == CURLE_OK) code = result;
    };
    set(curl_easy_setopt(curl, CURLOPT_URL, mServer.c_str()));
    // The server text is a URL: only SMTP may be spoken, so file:// or http:// neither write nor ask.
    set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps"));
    set(curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L));
    set(curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_REQUIRED)));
    set(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 50L));
    set(curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mFrom.c_str()));
    set(curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients));
    set(curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(mTimeout)));
    set(curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(mPort)));
    if (mUseTLS) {
        // TLS or nothing: a server without it must not receive the password in plain text.
        set(curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)));
        set(curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_DEFAULT)));
        set(curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 1L));
    }
    if (!mUser.empty()) {
        set(curl_easy_setopt(curl, CURLOPT_USERNAME, mUser.c_str()));
        set(curl_easy_setopt(curl, CURLOPT_PASSWORD, mPassword.c_str()));
    }
    set(curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadMessage));
    set(curl_easy_setopt(curl, CURLOPT_READDATA, &cursor));
    if (code == CURLE_OK) code = curl_easy_perform(curl);
    mLastError = static_cast<i32>(code);
    curl_easy_cleanup(curl);
    curl_slist_free_all(recipients);
    return code == CURLE_OK;
}

std::string Mail::get_mail_error() const { return curl_easy_strerror(static_cast<CURLcode>(mLastError)); }

}  // namespace brik
