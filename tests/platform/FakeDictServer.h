#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

/// One connection to the fake server, as its script sees it. Every wait is bounded, and a closed peer
/// or a stopping server ends the script's loops.
class FakeConnection {
  public:
    FakeConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    /// The next line the client sent (without CR LF); empty once the client is gone or the server stops.
    QByteArray ReadLine() {
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end >= 0) {
                QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 2);
                ++linesRead;
                return line;
            }
            if (!WaitReadable()) {
                return {};
            }
            char chunk[4096];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                return {};
            }
            buffer_.append(chunk, n);
        }
    }
    /// False once the client is gone.
    bool Send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += n;
        }
        return true;
    }
    bool Stopping() const { return stopping_; }
    /// Waits until the client goes (or the server stops), reading nothing it sends.
    void HoldUntilClosed() {
        while (!stopping_ && WaitReadable()) {
            char chunk[512];
            if (recv(fd_, chunk, sizeof chunk, 0) <= 0) {
                return;
            }
        }
    }

    int linesRead = 0;

  private:
    bool WaitReadable() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, 50);
            if (ready > 0) {
                return true;
            }
            if (ready < 0) {
                return false;
            }
        }
        return false;
    }

    int fd_;
    const std::atomic<bool>& stopping_;
    QByteArray buffer_;
};

/// A DICT server stand-in on a free loopback port that plays a script for each connection, in a thread
/// of its own (the client under test waits in the test's thread).
class FakeDictServer {
  public:
    using Script = std::function<void(FakeConnection&)>;

    explicit FakeDictServer(Script script) : script_(std::move(script)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeDictServer() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }
    quint16 Port() const { return port_; }
    int Connections() const { return connections_; }
    /// Lines received over all connections.
    int LinesReceived() const { return lines_; }

  private:
    void Serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            ++connections_;
            FakeConnection connection(fd, stopping_);
            script_(connection);
            lines_ += connection.linesRead;
            close(fd);
        }
    }

    Script script_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> lines_{0};
    std::thread thread_;
};

/// A slow server: greets at once, then answers the first DEFINE with one line of text every 20 ms, as many
/// lines as given, and holds the connection. clientGone turns true when the client goes mid-answer.
inline FakeDictServer::Script TricklingAnswer(int lines, std::atomic<bool>& clientGone) {
    return [lines, &clientGone](FakeConnection& c) {
        c.Send("220 fake\r\n");
        c.ReadLine();
        c.Send("150 1\r\n151 \"slow\" db \"Db\"\r\n");
        for (int i = 0; i < lines; ++i) {
            if (c.Stopping() || !c.Send("a slow line\r\n")) {
                clientGone = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        c.Send(".\r\n250 ok\r\n");
        c.HoldUntilClosed();
    };
}

}  // namespace testing_support
