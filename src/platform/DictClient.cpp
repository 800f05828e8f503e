#include "platform/DictClient.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTcpSocket>
#include <optional>

namespace platform {
namespace {

constexpr int kMaxCommandBytes = 1024;

/// A status line of the protocol: three digits, then a blank or the end of the line.
std::optional<int> StatusCode(const QByteArray& line) {
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' ')) {
        return std::nullopt;
    }
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return std::nullopt;
        }
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

/// A line of the server cut to a length that fits a message.
QString Quoted(const QByteArray& line) {
    QString text = QString::fromUtf8(line.left(120));
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    return QStringLiteral("\"%1\"").arg(text.trimmed());
}

class DictSession final : public DefinitionSession {
  public:
    DictSession(QString host, quint16 port, QString database, DictLimits limits)
        : host_(std::move(host)),
          port_(port),
          database_(std::move(database)),
          limits_(limits),
          deadline_(limits.sessionMs) {}

    ~DictSession() override {
        if (state_ == State::Open) {
            socket_.write("QUIT\r\n");
            socket_.waitForBytesWritten(200);
            socket_.disconnectFromHost();
        }
        socket_.abort();
    }

    Definition TextDefinition(const QString& text, int start, int length) override {
        if (state_ == State::Failed) {
            return failure_;
        }
        if (length <= 0 || start < 0 || start >= text.size()) {
            return {};
        }
        QString part = text.mid(start, length);
        // A cut through a character written as two code units would send half a character.
        if (part.size() < text.size() - start && part.back().isHighSurrogate()) {
            return {};
        }
        const QByteArray command = DictClient::DefineCommand(database_, part);
        if (command.isEmpty()) {
            return {};
        }
        if (state_ == State::New && !Connect()) {
            return failure_;
        }
        return Define(command);
    }

  private:
    enum class State { New, Open, Failed };

    QString Address() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

    Definition Fail(const QString& message) {
        state_ = State::Failed;
        failure_ = {Definition::Outcome::Failed, message};
        socket_.abort();
        return failure_;
    }

    bool Connect() {
        socket_.connectToHost(host_, port_);
        if (!socket_.waitForConnected(qMin(limits_.connectMs, Remaining()))) {
            Fail(QStringLiteral("No dictionary server answers at %1 (%2). Start dictd and look the word up again.")
                     .arg(Address(), socket_.errorString()));
            return false;
        }
        answerBytes_ = 0;
        const std::optional<QByteArray> greeting = ReadLine();
        if (!greeting) {
            return false;
        }
        if (StatusCode(*greeting) != 220) {
            Fail(QStringLiteral("The dictionary server at %1 did not accept the connection: %2.")
                     .arg(Address(), Quoted(*greeting)));
            return false;
        }
        state_ = State::Open;
        return true;
    }

    Definition Define(const QByteArray& command) {
        answerBytes_ = 0;
        if (socket_.write(command) != command.size() ||
            !socket_.waitForBytesWritten(qMin(limits_.readMs, Remaining()))) {
            return Fail(QStringLiteral("The dictionary server at %1 closed the connection.").arg(Address()));
        }
        std::optional<QByteArray> status = ReadLine();
        if (!status) {
            return failure_;
        }
        const std::optional<int> code = StatusCode(*status);
        if (code == 552) {
            return {};
        }
        if (code == 550) {
            return Fail(QStringLiteral("The dictionary server at %1 has no dictionary database to search: %2.")
                            .arg(Address(), Quoted(*status)));
        }
        if (code != 150) {
            return Unexpected(*status);
        }
        QStringList definitions;
        for (;;) {
            status = ReadLine();
            if (!status) {
                return failure_;
            }
            const std::optional<int> next = StatusCode(*status);
            if (next == 250) {
                break;
            }
            if (next != 151) {
                return Unexpected(*status);
            }
            QStringList lines;
            for (;;) {
                std::optional<QByteArray> line = ReadLine();
                if (!line) {
                    return failure_;
                }
                if (*line == ".") {
                    break;
                }
                // Dot-stuffing: a text line that begins with "." is sent with one more.
                if (line->startsWith("..")) {
                    line->remove(0, 1);
                }
                lines << QString::fromUtf8(*line);
            }
            while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) {
                lines.removeLast();
            }
            definitions << lines.join(QLatin1Char('\n'));
        }
        if (definitions.isEmpty()) {
            return {};
        }
        return {Definition::Outcome::Found, definitions.join(QStringLiteral("\n\n"))};
    }

    Definition Unexpected(const QByteArray& status) {
        if (!StatusCode(status)) {
            return Fail(QStringLiteral("The dictionary server at %1 gave an answer that could not be read: %2.")
                            .arg(Address(), Quoted(status)));
        }
        return Fail(
            QStringLiteral("The dictionary server at %1 refused the lookup: %2.").arg(Address(), Quoted(status)));
    }

    int Remaining() const { return static_cast<int>(qMax<qint64>(0, deadline_.remainingTime())); }

    /// The next line of the answer without its line end; none after a failure (then failure_ says why).
    std::optional<QByteArray> ReadLine() {
        for (;;) {
            const qsizetype end = buffer_.indexOf('\n');
            if (end >= 0) {
                QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 1);
                if (line.endsWith('\r')) {
                    line.chop(1);
                }
                return line;
            }
            if (answerBytes_ > limits_.maxAnswerBytes) {
                Fail(QStringLiteral("The dictionary server at %1 sent an answer larger than %2 bytes; it was cut off.")
                         .arg(Address())
                         .arg(limits_.maxAnswerBytes));
                return std::nullopt;
            }
            const int wait = qMin(limits_.readMs, Remaining());
            if (wait <= 0) {
                Fail(QStringLiteral("The dictionary server at %1 did not finish its answer in time; it was cut off.")
                         .arg(Address()));
                return std::nullopt;
            }
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(wait)) {
                if (deadline_.hasExpired()) {
                    Fail(
                        QStringLiteral("The dictionary server at %1 did not finish its answer in time; it was cut off.")
                            .arg(Address()));
                } else if (socket_.error() == QAbstractSocket::SocketTimeoutError) {
                    Fail(QStringLiteral("The dictionary server at %1 stopped answering.").arg(Address()));
                } else {
                    Fail(QStringLiteral("The dictionary server at %1 closed the connection.").arg(Address()));
                }
                return std::nullopt;
            }
            // Never more than the limit allows at once, so an endless answer cannot fill the memory.
            const QByteArray chunk = socket_.read(limits_.maxAnswerBytes - answerBytes_ + 1);
            answerBytes_ += chunk.size();
            buffer_ += chunk;
        }
    }

    QString host_;
    quint16 port_;
    QString database_;
    DictLimits limits_;
    QDeadlineTimer deadline_;
    QTcpSocket socket_;
    QByteArray buffer_;
    qint64 answerBytes_ = 0;
    State state_ = State::New;
    Definition failure_;
};

}  // namespace

DictClient::DictClient(QString host, quint16 port, QString database, DictLimits limits)
    : host_(std::move(host)), port_(port), database_(std::move(database)), limits_(limits) {}

std::unique_ptr<DefinitionSession> DictClient::OpenSession() {
    return std::make_unique<DictSession>(host_, port_, database_, limits_);
}

QByteArray DictClient::DefineCommand(const QString& database, const QString& word) {
    QString quoted;
    quoted.reserve(word.size() + 2);
    // No headword begins or ends with a blank, and a selection often does: the server would find nothing.
    for (const QChar c : word.trimmed()) {
        if (c.category() == QChar::Other_Control) {
            continue;
        }
        // dictd reads everything between double quotes as it stands (a backslash too) and joins pieces
        // written side by side, so a double quote is closed off, written escaped, and opened again.
        if (c == QLatin1Char('"')) {
            quoted += QStringLiteral("\"\\\"\"");
            continue;
        }
        quoted += c;
    }
    if (quoted.isEmpty()) {
        return {};
    }
    const QByteArray command = QStringLiteral("DEFINE %1 \"%2\"\r\n").arg(database, quoted).toUtf8();
    return command.size() > kMaxCommandBytes ? QByteArray() : command;
}

std::unique_ptr<DictClient> DictClient::ForAddress(const QString& address) {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultPort;
    const QString trimmed = address.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    const QString hostPart = colon >= 0 ? trimmed.left(colon) : trimmed;
    if (!hostPart.isEmpty()) {
        host = hostPart;
    }
    if (colon >= 0) {
        bool ok = false;
        const uint value = trimmed.mid(colon + 1).toUInt(&ok);
        if (ok && value > 0 && value <= 65535) {
            port = static_cast<quint16>(value);
        }
    }
    return std::make_unique<DictClient>(host, port);
}

}  // namespace platform
