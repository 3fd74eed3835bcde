// Mail: one Internet mail message (headers, MIME body, attachments) submitted over SMTP by libcurl.
#pragma once

#include <string>
#include <vector>

#include "Base/Types.h"

namespace brik {

class Mail {
  public:
    Mail(const char* to, const char* from, const char* server, int port, bool useTLS, int timeout);
    Mail(const char* to, const char* cc, const char* bcc, const char* from, const char* server, int port,
         bool useTLS, int timeout);
    Mail(const Mail& other);
    Mail& operator=(const Mail& other);
    ~Mail();

    void put_AuthInfo(const std::string& user, const std::string& password);
    void put_Subject(const std::string& text);
    // isFile: text is the path of the body file, read when the message is built and deleted after a
    // successful send.
    void put_Body(const std::string& text, bool isFile);
    // isFile: source is a path (read, Base64-encoded, deleted after a successful send); otherwise
    // source is the part's content, already Base64 text.
    void put_Attachment(const std::string& source, const std::string& name, bool isFile);

    // Builds and submits the message; false with the libcurl code kept for get_mail_error.
    bool send();
    // libcurl's text for the last code; "No error" when none failed.
    std::string get_mail_error() const;

  protected:
    std::string get_mail_header() const;
    void PrepareBody(std::string& out, bool withContentType) const;
    void PrepareAttachments(std::string& out) const;
    bool send_Alg(const std::string& message);

  private:
    // CR or LF in a header text, or a quote in an attachment name, would forge header lines.
    bool HasHeaderBreak() const;
    void ForgetPassword();

    bool mUsable = true;
    std::string mTo;
    std::string mCc;
    std::string mBcc;
    std::string mFrom;
    std::string mServer;
    i32 mPort = 0;
    bool mUseTLS = false;
    i32 mTimeout = 0;
    std::string mUser;
    std::string mPassword;
    std::string mSubject;
    std::string mBody;
    bool mBodyIsFile = false;
    std::vector<std::string> mAttachmentSources;
    std::vector<std::string> mAttachmentNames;
    std::vector<bool> mAttachmentIsFile;
    i32 mLastError = 0;
};

}  // namespace brik
