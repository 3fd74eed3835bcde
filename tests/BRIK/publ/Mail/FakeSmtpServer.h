// A one-connection SMTP server on 127.0.0.1 for the mail tests: it records what the client said and
// undoes the dot-stuffing of the message. No TLS: a STARTTLS is refused.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brik::test {

class FakeSmtpServer {
  public:
    struct Session {
        std::vector<std::string> commands;  // every command line, without CR LF
        std::string mailFrom;               // the address between the angle brackets
        std::vector<std::string> recipients;
        std::string message;  // the DATA as the client meant it
        std::string authPlain;  // the decoded-later Base64 of AUTH PLAIN
    };

    explicit FakeSmtpServer(bool refuseRecipients = false) : mRefuseRecipients(refuseRecipients) {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(mListener, 4) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
    }
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;
    ~FakeSmtpServer() {
        if (mThread.joinable()) mThread.join();
        if (mListener >= 0) ::close(mListener);
    }

    int port() const { return mPort; }

    // Serves the next connection on a thread of its own; Wait gives what it heard.
    void ServeOne() {
        mThread = std::thread([this] { Serve(); });
    }
    Session Wait() {
        if (mThread.joinable()) mThread.join();
        return mSession;
    }

    // A connection made and not yet taken: a client that connected at all left one.
    bool HasPendingConnection() const {
        pollfd p{mListener, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

  private:
    // Bounds for a client that never comes or never finishes: the test then fails, it does not hang.
    static constexpr int kPatienceMs = 30000;

    void Serve() {
        pollfd p{mListener, POLLIN, 0};
        if (::poll(&p, 1, kPatienceMs) <= 0) return;
        mConnection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (mConnection < 0) return;
        timeval patience{kPatienceMs / 1000, 0};
        ::setsockopt(mConnection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        Converse();
        ::close(mConnection);
    }

    void Converse() {
        Reply("220 fake.test ESMTP\r\n");
        while (std::optional<std::string> line = ReadLine()) {
            mSession.commands.push_back(*line);
            const std::string verb = Upper(line->substr(0, line->find(' ')));
            if (verb == "EHLO") {
                Reply("250-fake.test\r\n250 AUTH PLAIN\r\n");
            } else if (verb == "HELO" || verb == "RSET" || verb == "NOOP") {
                Reply("250 ok\r\n");
            } else if (verb == "AUTH") {
                const std::size_t space = line->find(' ', 5);
                if (space != std::string::npos) {
                    mSession.authPlain = line->substr(space + 1);
                } else {
                    Reply("334 \r\n");
                    std::optional<std::string> response = ReadLine();
                    if (!response) return;
                    mSession.authPlain = *response;
                }
                Reply("235 accepted\r\n");
            } else if (verb == "MAIL") {
                mSession.mailFrom = Between(*line);
                Reply("250 ok\r\n");
            } else if (verb == "RCPT") {
                mSession.recipients.push_back(Between(*line));
                Reply(mRefuseRecipients ? "550 no such user\r\n" : "250 ok\r\n");
            } else if (verb == "DATA") {
                Reply("354 go ahead\r\n");
                while (std::optional<std::string> text = ReadLine()) {
                    if (*text == ".") break;
                    mSession.message += (!text->empty() && (*text)[0] == '.') ? text->substr(1) : *text;
                    mSession.message += "\r\n";
                }
                Reply("250 queued\r\n");
            } else if (verb == "QUIT") {
                Reply("221 bye\r\n");
                return;
            } else {
                Reply("502 not here\r\n");
            }
        }
    }

    static std::string Upper(std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    static std::string Between(const std::string& line) {
        const std::size_t open = line.find('<');
        const std::size_t close = line.rfind('>');
        if (open == std::string::npos || close == std::string::npos || close < open) return line;
        return line.substr(open + 1, close - open - 1);
    }

    void Reply(const char* text) {
        std::string out(text);
        std::size_t sent = 0;
        while (sent < out.size()) {
            const ssize_t n = ::send(mConnection, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::optional<std::string> ReadLine() {
        for (;;) {
            const std::size_t end = mPending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = mPending.substr(0, end);
                mPending.erase(0, end + 2);
                return line;
            }
            char buffer[8192];
            const ssize_t n = ::recv(mConnection, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            mPending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    bool mRefuseRecipients;
    int mListener = -1;
    int mConnection = -1;
    int mPort = 0;
    std::string mPending;
    Session mSession;
    std::thread mThread;
};

}  // namespace brik::test
