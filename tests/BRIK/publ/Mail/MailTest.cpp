// libstdc++'s <regex> trips a false maybe-uninitialized warning in the sanitizer build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <time.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "FakeSmtpServer.h"
#include "FileBytes.h"
#include "Mail/Mail.h"
#include "ScratchFolder.h"
#include "Strings/TextEncodings.h"

namespace brik::test {
namespace {

constexpr const char* kLocalServer = "smtp://127.0.0.1";
constexpr int kTimeout = 20;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Decoded(const std::string& base64) {
    const String units = DataFromBase64(String(base64.c_str(), static_cast<int>(base64.size())));
    std::string bytes;
    for (i32 i = 0; i < units.length(); ++i) bytes += static_cast<char>(units.c_str()[i]);
    return bytes;
}

std::string Text(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The message after its header lines (which end with the To line, or the CC line).
std::string AfterHeader(const std::string& message) {
    std::size_t at = message.find("\r\nTo: ");
    at = message.find("\r\n", at + 2);
    if (message.compare(at + 2, 4, "CC: ") == 0) at = message.find("\r\n", at + 2);
    return message.substr(at + 2);
}

struct Sent {
    bool ok;
    FakeSmtpServer::Session session;
};

Sent SendTo(FakeSmtpServer& server, Mail& mail) {
    server.ServeOne();
    const bool ok = mail.send();
    return {ok, server.Wait()};
}

TEST(Mail, HeaderLinesAloneInTheirOrderWithDateAndMessageId) {
    FakeSmtpServer server;
    ASSERT_NE(server.port(), 0);
    Mail mail("to1@x", "sender@x", kLocalServer, server.port(), false, kTimeout);
    mail.put_AuthInfo("user", "s3cret");
    EXPECT_EQ(mail.get_mail_error(), "No error");
    const time_t before = ::time(nullptr);
    const Sent sent = SendTo(server, mail);
    const time_t after = ::time(nullptr);
    ASSERT_TRUE(sent.ok) << mail.get_mail_error();
    EXPECT_EQ(mail.get_mail_error(), "No error");
    EXPECT_EQ(Decoded(sent.session.authPlain), std::string("\0user\0s3cret", 12));
    EXPECT_EQ(sent.session.mailFrom, "sender@x");
    EXPECT_EQ(sent.session.recipients, std::vector<std::string>{"to1@x"});

    const std::string& message = sent.session.message;
    const std::vector<std::string> lines = Lines(message);
    ASSERT_EQ(lines.size(), 8u) << message;
    EXPECT_EQ(message.size(), message.rfind("\r\n") + 2) << "ends with the last header line's CR LF";
    EXPECT_EQ(lines[0], "Subject: ");
    EXPECT_EQ(lines[1], "Return-Path: sender@x");
    EXPECT_EQ(lines[2].rfind("Message-ID: <", 0), 0u);
    EXPECT_EQ(lines[3].rfind("Date: ", 0), 0u);
    EXPECT_EQ(lines[4], "From: sender@x");
    EXPECT_EQ(lines[5], "X-Mailer: Zelora Soft");
    EXPECT_EQ(lines[6], "MIME-Version: 1.0");
    EXPECT_EQ(lines[7], "To: to1@x");

    const std::string date = lines[3].substr(6);
    EXPECT_TRUE(std::regex_match(date, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] \\+0000")))
        << date;
    struct tm parts {};
    ASSERT_NE(::strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S", &parts), nullptr);
    const time_t stamped = ::timegm(&parts);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);

    std::smatch id;
    ASSERT_TRUE(std::regex_match(lines[2], id, std::regex("Message-ID: <([0-9a-f]+?)([0-9]*)@([a-z.]+)>")));
    const std::string all = id[1].str() + id[2].str();
    const std::size_t hexLength = date.size() * 2;
    ASSERT_GT(all.size(), hexLength + 1);
    ASSERT_LE(all.size(), hexLength + 12);
    std::string unhexed;
    for (std::size_t i = 0; i < hexLength; i += 2)
        unhexed += static_cast<char>(std::stoi(all.substr(i, 2), nullptr, 16));
    EXPECT_EQ(unhexed, date);
    EXPECT_EQ(all.find_first_not_of("0123456789", hexLength), std::string::npos);
}

struct RecipientCase {
    const char* to;
    const char* cc;
    const char* bcc;
    std::vector<std::string> envelope;
    const char* ccLine;  // null: none
};

TEST(Mail, RecipientListsSplitAtEveryCommaAndBlindCopiesStayOffTheHeader) {
    const RecipientCase cases[] = {
        {"a@x,b@x", "", "", {"a@x", "b@x"}, nullptr},
        {"a@x,", "", "", {"a@x", ""}, nullptr},
        {"a@x, b@x", "", "", {"a@x", " b@x"}, nullptr},
        {"a@x", "c@x", "hidden1@x,hidden2@x", {"a@x", "c@x", "hidden1@x", "hidden2@x"}, "CC: c@x"},
    };
    for (const RecipientCase& c : cases) {
        FakeSmtpServer server;
        Mail mail(c.to, c.cc, c.bcc, "s@x", kLocalServer, server.port(), false, kTimeout);
        const Sent sent = SendTo(server, mail);
        ASSERT_TRUE(sent.ok) << c.to << ": " << mail.get_mail_error();
        EXPECT_EQ(sent.session.recipients, c.envelope) << c.to;
        const std::vector<std::string> lines = Lines(sent.session.message);
        EXPECT_EQ(lines[7], std::string("To: ") + c.to);
        if (c.ccLine) {
            ASSERT_EQ(lines.size(), 9u);
            EXPECT_EQ(lines[8], c.ccLine);
        } else {
            EXPECT_EQ(lines.size(), 8u) << c.to;
        }
        EXPECT_EQ(sent.session.message.find("hidden"), std::string::npos);
    }
}

TEST(Mail, TextBodyFollowsItsContentType) {
    FakeSmtpServer server;
    Mail mail("a@x", "s@x", kLocalServer, server.port(), false, kTimeout);
    mail.put_Subject("Greetings");
    const std::string body = "line one\r\n.starts with a dot\r\nlast\r\n";
    mail.put_Body(body, false);
    const Sent sent = SendTo(server, mail);
    ASSERT_TRUE(sent.ok) << mail.get_mail_error();
    EXPECT_EQ(Lines(sent.session.message)[0], "Subject: Greetings");
    EXPECT_EQ(AfterHeader(sent.session.message), "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body);
}

class MailFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteAll(bodyPath, std::vector<u8>(kBody.begin(), kBody.end()));
        std::mt19937 generator(64);
        attachment.resize(100 * 1024);
        for (u8& byte : attachment) byte = static_cast<u8>(generator());
        WriteAll(attachmentPath, attachment);
    }

    Mail NewMail(int port, bool useTLS = false) {
        Mail mail("a@x", "s@x", kLocalServer, port, useTLS, kTimeout);
        mail.put_Body(bodyPath, true);
        mail.put_Attachment(attachmentPath, "data.bin", true);
        mail.put_Attachment("QUJD", "", false);
        return mail;
    }

    bool FilesRemain() const { return Exists(bodyPath) && Exists(attachmentPath); }

    const std::string kBody = "Body text\r\nends with a break\n";
    ScratchFolder folder{"zmail"};
    std::string bodyPath = folder / "body.txt";
    std::string attachmentPath = folder / "data.bin";
    std::vector<u8> attachment;
};

TEST_F(MailFiles, AttachmentsGoAsMimePartsAndTheFilesGoAfterTheSend) {
    FakeSmtpServer server;
    Mail mail = NewMail(server.port());
    const Sent sent = SendTo(server, mail);
    ASSERT_TRUE(sent.ok) << mail.get_mail_error();

    const std::string delimiter = "--------------000407030207070300090807\r\n";
    const std::string head =
        "Content-Type: multipart/mixed;\r\n"
        " boundary=\"------------000407030207070300090807\"\r\n"
        "\r\n"
        "This is a multi-part message in MIME format.\r\n" +
        delimiter +
        "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n"
        "Content-Transfer-Encoding: 8bit\r\n"
        "\r\n" +
        kBody + "\r\n" + "\r\n" + delimiter +
        "Content-Type: application/octet-stream;\r\n"
        " name=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment;\r\n"
        " filename=\"data.bin\"\r\n"
        "\r\n";
    const std::string middle = "\r\n" + delimiter +
                               "Content-Type: application/octet-stream;\r\n"
                               " name=\"file\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "Content-Disposition: attachment;\r\n"
                               " filename=\"file\"\r\n"
                               "\r\n"
                               "QUJD";
    const std::string tail = "\r\n--------------000407030207070300090807--\r\n";

    const std::string rest = AfterHeader(sent.session.message);
    ASSERT_EQ(rest.compare(0, head.size(), head), 0) << rest.substr(0, head.size());
    const std::size_t base64End = rest.find(middle, head.size());
    ASSERT_NE(base64End, std::string::npos);
    EXPECT_EQ(rest.substr(base64End + middle.size()), tail);
    const std::string base64 = rest.substr(head.size(), base64End - head.size());
    for (const std::string& line : Lines(base64)) EXPECT_LE(line.size(), 76u);
    EXPECT_EQ(Decoded(base64), Text(attachment));

    EXPECT_FALSE(Exists(bodyPath));
    EXPECT_FALSE(Exists(attachmentPath));
    // Its files are gone: the mail is spent and never reaches the server again.
    EXPECT_FALSE(mail.send());
    EXPECT_FALSE(server.HasPendingConnection());
    EXPECT_EQ(mail.get_mail_error(), "No error");
}

TEST_F(MailFiles, RefusedRecipientFailsAndKeepsTheFiles) {
    FakeSmtpServer server(true);
    Mail mail = NewMail(server.port());
    const Sent sent = SendTo(server, mail);
    EXPECT_FALSE(sent.ok);
    EXPECT_EQ(mail.get_mail_error(), "Failed sending data to the peer");
    EXPECT_TRUE(sent.session.message.empty());
    EXPECT_TRUE(FilesRemain());
}

TEST_F(MailFiles, TlsAskedOfAPlainServerSendsNothing) {
    FakeSmtpServer server;
    Mail mail = NewMail(server.port(), true);
    mail.put_AuthInfo("user", "s3cret");
    const Sent sent = SendTo(server, mail);
    EXPECT_FALSE(sent.ok);
    EXPECT_EQ(mail.get_mail_error(), "Requested SSL level failed");
    for (const std::string& command : sent.session.commands) {
        EXPECT_NE(command.rfind("MAIL", 0), 0u) << command;
        EXPECT_NE(command.rfind("AUTH", 0), 0u) << command;
    }
    EXPECT_TRUE(sent.session.authPlain.empty());
    EXPECT_TRUE(FilesRemain());
}

TEST_F(MailFiles, OnlySmtpUrlsAreSpoken) {
    FakeSmtpServer server;
    const std::string target = folder / "written.eml";
    const std::string urls[] = {"file://" + target, "http://127.0.0.1/"};
    for (const std::string& url : urls) {
        Mail mail("a@x", "s@x", url.c_str(), server.port(), false, kTimeout);
        mail.put_Body(bodyPath, true);
        EXPECT_FALSE(mail.send()) << url;
        EXPECT_EQ(mail.get_mail_error(), "Unsupported protocol") << url;
    }
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(server.HasPendingConnection());
    EXPECT_TRUE(FilesRemain());
}

TEST_F(MailFiles, LineBreaksInHeaderTextsAreRefusedBeforeAnyContact) {
    struct Case {
        const char* what;
        void (*spoil)(Mail&);
        const char* to;
        const char* cc;
        const char* bcc;
        const char* from;
    };
    const Case cases[] = {
        {"subject", [](Mail& m) { m.put_Subject("Hi\r\nBcc: evil@x"); }, "a@x", "", "", "s@x"},
        {"to", nullptr, "a@x\nBcc: evil@x", "", "", "s@x"},
        {"cc", nullptr, "a@x", "c@x\r", "", "s@x"},
        {"bcc", nullptr, "a@x", "", "d@x\n", "s@x"},
        {"from", nullptr, "a@x", "", "", "s@x\r\nX-Evil: 1"},
        {"quote in a name", [](Mail& m) { m.put_Attachment("QUJD", "a\".bin", false); }, "a@x", "", "", "s@x"},
        {"break in a name", [](Mail& m) { m.put_Attachment("QUJD", "a\r\n.bin", false); }, "a@x", "", "", "s@x"},
    };
    FakeSmtpServer server;
    for (const Case& c : cases) {
        Mail mail(c.to, c.cc, c.bcc, c.from, kLocalServer, server.port(), false, kTimeout);
        mail.put_Body(bodyPath, true);
        mail.put_Attachment(attachmentPath, "data.bin", true);
        if (c.spoil) c.spoil(mail);
        EXPECT_FALSE(mail.send()) << c.what;
        EXPECT_EQ(mail.get_mail_error(), "A libcurl function was given a bad argument") << c.what;
        EXPECT_FALSE(server.HasPendingConnection()) << c.what;
        EXPECT_TRUE(FilesRemain()) << c.what;
    }
}

TEST(Mail, CopiesCarryEverySetting) {
    FakeSmtpServer server;
    Mail original("a@x", "c@x", "b@x", "s@x", kLocalServer, server.port(), false, kTimeout);
    original.put_Subject("Copied");
    original.put_Body("text\r\n", false);
    Mail copy(original);
    Mail assigned("z@x", "z@x", "smtp://nowhere.invalid", 1, true, 1);
    assigned = copy;
    const Sent sent = SendTo(server, assigned);
    ASSERT_TRUE(sent.ok) << assigned.get_mail_error();
    EXPECT_EQ(sent.session.recipients, (std::vector<std::string>{"a@x", "c@x", "b@x"}));
    EXPECT_EQ(Lines(sent.session.message)[0], "Subject: Copied");
    EXPECT_EQ(AfterHeader(sent.session.message), "Content-Type: text/plain; charset=us-ascii\r\n\r\ntext\r\n");
}

}  // namespace
}  // namespace brik::test
