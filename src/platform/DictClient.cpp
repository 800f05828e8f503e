#include "platform/DictClient.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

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

/// The session's conversation, one step after the other as the server's lines come in; every wait for
/// the server is a timer, never a blocking call.
class DictSession final : public DefinitionSession {
  public:
    DictSession(QString host, quint16 port, QString database, DictLimits limits)
        : host_(std::move(host)),
          port_(port),
          database_(std::move(database)),
          limits_(limits),
          deadline_(limits.sessionMs),
          socket_(std::make_unique<QTcpSocket>()) {
        QObject::connect(socket_.get(), &QTcpSocket::connected, &context_, [this] { OnConnected(); });
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, &context_, [this] { OnReadyRead(); });
        QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, &context_,
                         [this](QAbstractSocket::SocketError) { OnSocketError(); });
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { OnTimeout(); });
    }

    ~DictSession() override {
        QObject::disconnect(socket_.get(), nullptr, &context_, nullptr);
        // The socket goes with the session, never later from the event loop (the program may end first).
        // An answer never comes inside one of the socket's own signals (it is posted), so the session is
        // never dropped from inside one either. Between lookups a polite QUIT is handed to the system as it
        // stands, without waiting for the server; a lookup under way is cut off, so that the server stops
        // sending.
        if (step_ == Step::Idle && socket_->state() == QAbstractSocket::ConnectedState) {
            socket_->write("QUIT\r\n");
            socket_->flush();
        }
        socket_->abort();
    }

    void TextDefinition(const QString& text, int start, int length, Answer answer) override {
        if (step_ == Step::Failed) {
            Post(std::move(answer), failure_);
            return;
        }
        commands_.clear();
        if (length > 0 && start >= 0 && start < text.size()) {
            const QString part = text.mid(start, length);
            // A cut through a character written as two code units would send half a character.
            const bool halfCharacter = part.size() < text.size() - start && part.back().isHighSurrogate();
            const QByteArray command = halfCharacter ? QByteArray() : DictClient::DefineCommand(database_, part);
            if (!command.isEmpty()) {
                commands_ << command;
                const QByteArray folded = DictClient::DefineCommand(database_, DictClient::Folded(part));
                if (!folded.isEmpty() && folded != command) {
                    commands_ << folded;
                }
            }
        }
        if (commands_.isEmpty()) {
            Post(std::move(answer), {});
            return;
        }
        answer_ = std::move(answer);
        if (step_ == Step::New) {
            Connect();
        } else {
            SendNextCommand();
        }
    }

  private:
    /// Where the conversation stands: what the next line of the server is expected to be.
    enum class Step { New, Connecting, Greeting, Idle, Status, Heading, Text, Failed };

    QString Address() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }
    int Remaining() const { return static_cast<int>(qMax<qint64>(0, deadline_.remainingTime())); }

    /// Hands the answer over from the event loop; dropping the session first cancels it.
    void Post(Answer answer, const Definition& definition) {
        QTimer::singleShot(0, &context_, [answer = std::move(answer), definition] { answer(definition); });
    }

    void Deliver(const Definition& definition) {
        timer_.stop();
        step_ = Step::Idle;
        Post(std::exchange(answer_, nullptr), definition);
    }

    void Fail(const QString& message) {
        step_ = Step::Failed;
        failure_ = {Definition::Outcome::Failed, message};
        timer_.stop();
        socket_->abort();
        if (answer_) {
            Post(std::exchange(answer_, nullptr), failure_);
        }
    }

    void FailInTime() {
        Fail(QStringLiteral("The dictionary server at %1 did not finish its answer in time; it was cut off.")
                 .arg(Address()));
    }

    /// Waits for the server's next bytes at most the read limit, and never past the session's deadline.
    void WaitForServer() {
        const int remaining = Remaining();
        if (remaining <= 0) {
            FailInTime();
            return;
        }
        // A timer may fire a little early: which limit it stands for is kept, not read off the clock again.
        waitIsTheDeadline_ = remaining <= limits_.readMs;
        timer_.start(qMin(limits_.readMs, remaining));
    }

    void Connect() {
        step_ = Step::Connecting;
        timer_.start(qMax(1, qMin(limits_.connectMs, Remaining())));
        socket_->connectToHost(host_, port_);
    }

    void OnConnected() {
        step_ = Step::Greeting;
        answerBytes_ = 0;
        WaitForServer();
    }

    void SendNextCommand() {
        const QByteArray command = commands_.takeFirst();
        answerBytes_ = 0;
        definitions_.clear();
        step_ = Step::Status;
        if (socket_->write(command) != command.size()) {
            Fail(QStringLiteral("The dictionary server at %1 closed the connection.").arg(Address()));
            return;
        }
        WaitForServer();
    }

    void OnTimeout() {
        if (step_ == Step::Connecting) {
            Fail(QStringLiteral("No dictionary server answers at %1 (the connection timed out). Start dictd and look "
                                "the word up again.")
                     .arg(Address()));
        } else if (waitIsTheDeadline_) {
            FailInTime();
        } else {
            Fail(QStringLiteral("The dictionary server at %1 stopped answering.").arg(Address()));
        }
    }

    void OnSocketError() {
        if (step_ == Step::Connecting) {
            Fail(QStringLiteral("No dictionary server answers at %1 (%2). Start dictd and look the word up again.")
                     .arg(Address(), socket_->errorString()));
            return;
        }
        // What the server sent before it closed is still to be read.
        OnReadyRead();
        if (step_ != Step::Failed && (answer_ || step_ == Step::Idle)) {
            Fail(QStringLiteral("The dictionary server at %1 closed the connection.").arg(Address()));
        }
    }

    void OnReadyRead() {
        bool progress = false;
        while (step_ != Step::Failed && socket_->bytesAvailable() > 0) {
            if (!answer_ && step_ != Step::Greeting) {
                socket_->readAll();  // nothing was asked: no line of the server belongs to a lookup
                return;
            }
            // Never more than the limit allows at once, so an endless answer cannot fill the memory.
            const QByteArray chunk = socket_->read(qMax<qint64>(1, limits_.maxAnswerBytes - answerBytes_ + 1));
            answerBytes_ += chunk.size();
            buffer_ += chunk;
            progress = true;
            if (!ReadLines()) {
                return;
            }
            if (answerBytes_ > limits_.maxAnswerBytes) {
                Fail(QStringLiteral("The dictionary server at %1 sent an answer larger than %2 bytes; it was cut off.")
                         .arg(Address())
                         .arg(limits_.maxAnswerBytes));
                return;
            }
        }
        if (progress && step_ != Step::Failed && step_ != Step::Idle) {
            WaitForServer();
        }
    }

    /// Takes every whole line of the buffer; false once the lookup is over (answered or failed).
    bool ReadLines() {
        for (;;) {
            const qsizetype end = buffer_.indexOf('\n');
            if (end < 0) {
                return true;
            }
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            if (!TakeLine(line)) {
                buffer_.clear();
                return false;
            }
        }
    }

    /// One line of the server; false once the lookup is over.
    bool TakeLine(QByteArray& line) {
        switch (step_) {
            case Step::Greeting:
                if (StatusCode(line) != 220) {
                    Fail(QStringLiteral("The dictionary server at %1 did not accept the connection: %2.")
                             .arg(Address(), Quoted(line)));
                    return false;
                }
                SendNextCommand();
                return step_ != Step::Failed;
            case Step::Status: {
                const std::optional<int> code = StatusCode(line);
                if (code == 552) {
                    return NoMatch();
                }
                if (code == 550) {
                    Fail(QStringLiteral("The dictionary server at %1 has no dictionary database to search: %2.")
                             .arg(Address(), Quoted(line)));
                    return false;
                }
                if (code != 150) {
                    return Unexpected(line);
                }
                step_ = Step::Heading;
                return true;
            }
            case Step::Heading: {
                const std::optional<int> code = StatusCode(line);
                if (code == 250) {
                    if (definitions_.isEmpty()) {
                        return NoMatch();
                    }
                    Deliver({Definition::Outcome::Found, definitions_.join(QStringLiteral("\n\n"))});
                    return false;
                }
                if (code != 151) {
                    return Unexpected(line);
                }
                lines_.clear();
                step_ = Step::Text;
                return true;
            }
            case Step::Text:
                if (line == ".") {
                    while (!lines_.isEmpty() && lines_.back().trimmed().isEmpty()) {
                        lines_.removeLast();
                    }
                    definitions_ << lines_.join(QLatin1Char('\n'));
                    step_ = Step::Heading;
                    return true;
                }
                // Dot-stuffing: a text line that begins with "." is sent with one more.
                if (line.startsWith("..")) {
                    line.remove(0, 1);
                }
                lines_ << QString::fromUtf8(line);
                return true;
            default:
                return false;
        }
    }

    /// No entry as asked: the folded word when there is one to ask, else no match.
    bool NoMatch() {
        if (!commands_.isEmpty()) {
            SendNextCommand();
            return step_ != Step::Failed;
        }
        Deliver({});
        return false;
    }

    bool Unexpected(const QByteArray& status) {
        if (!StatusCode(status)) {
            Fail(QStringLiteral("The dictionary server at %1 gave an answer that could not be read: %2.")
                     .arg(Address(), Quoted(status)));
        } else {
            Fail(QStringLiteral("The dictionary server at %1 refused the lookup: %2.").arg(Address(), Quoted(status)));
        }
        return false;
    }

    QString host_;
    quint16 port_;
    QString database_;
    DictLimits limits_;
    QDeadlineTimer deadline_;
    std::unique_ptr<QTcpSocket> socket_;
    QTimer timer_;
    bool waitIsTheDeadline_ = false;
    Step step_ = Step::New;
    Answer answer_;
    QList<QByteArray> commands_;  ///< DEFINE commands still to ask for the lookup under way
    QByteArray buffer_;
    qint64 answerBytes_ = 0;
    QStringList lines_;
    QStringList definitions_;
    Definition failure_;
    QObject context_;  ///< receives the socket's and the timer's signals; goes first, so none comes late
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

QString DictClient::Folded(const QString& word) {
    // What compatibility decomposition leaves whole: letters of their own rather than a letter and a mark.
    static const QHash<QChar, QString> kWrittenOut = {
        {QChar(0x00E6), QStringLiteral("ae")}, {QChar(0x00C6), QStringLiteral("AE")},
        {QChar(0x0153), QStringLiteral("oe")}, {QChar(0x0152), QStringLiteral("OE")},
        {QChar(0x00DF), QStringLiteral("ss")}, {QChar(0x1E9E), QStringLiteral("SS")},
        {QChar(0x00F8), QStringLiteral("o")},  {QChar(0x00D8), QStringLiteral("O")},
        {QChar(0x0142), QStringLiteral("l")},  {QChar(0x0141), QStringLiteral("L")},
        {QChar(0x0111), QStringLiteral("d")},  {QChar(0x0110), QStringLiteral("D")},
        {QChar(0x00F0), QStringLiteral("d")},  {QChar(0x00D0), QStringLiteral("D")},
        {QChar(0x00FE), QStringLiteral("th")}, {QChar(0x00DE), QStringLiteral("TH")},
        {QChar(0x0127), QStringLiteral("h")},  {QChar(0x0126), QStringLiteral("H")},
        {QChar(0x0131), QStringLiteral("i")},
    };
    const auto isMark = [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
               category == QChar::Mark_Enclosing;
    };
    // Only in these scripts is a mark an accent that a dictionary's headword may lack. Elsewhere a mark
    // is part of the letter ("が" is not "か", a Devanagari vowel sign is a vowel) and a decomposition
    // changes what the word is (Hangul syllables fall apart into jamo): such letters are sent as typed.
    const auto folds = [](char32_t c) {
        const QChar::Script script = QChar::script(c);
        return script == QChar::Script_Latin || script == QChar::Script_Greek || script == QChar::Script_Cyrillic;
    };
    QString folded;
    folded.reserve(word.size());
    bool afterFoldedLetter = false;  // a mark typed apart belongs to the letter before it
    for (const char32_t c : word.toUcs4()) {
        if (isMark(c)) {
            if (!afterFoldedLetter) {
                folded += QString::fromUcs4(&c, 1);
            }
            continue;
        }
        afterFoldedLetter = folds(c);
        if (!afterFoldedLetter) {
            folded += QString::fromUcs4(&c, 1);
            continue;
        }
        for (const QChar part : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD)) {
            if (isMark(part.unicode())) {
                continue;
            }
            const auto written = kWrittenOut.constFind(part);
            folded += written != kWrittenOut.constEnd() ? *written : QString(part);
        }
    }
    return folded;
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
