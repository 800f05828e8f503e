#pragma once

#include "platform/Definitions.h"

#include <QByteArray>
#include <QString>

namespace platform {

/// How long and how much a DICT server may take. A lookup that passes a limit fails with one line that
/// says so, and the rest of the search asks nothing more.
struct DictLimits {
    int connectMs = 3000;             ///< to reach the server
    int readMs = 5000;                ///< to wait for the next bytes of an answer
    int sessionMs = 15000;            ///< for every lookup of one search together
    qint64 maxAnswerBytes = 1 << 20;  ///< for the answer to one lookup
};

/// A client of a DICT protocol server (dictd), one TCP connection per session: the greeting, one
/// DEFINE per lookup on the database given (by default "!", the first database with a match), QUIT.
/// The socket is driven by the event loop, so nothing waits for the server. A word that has no entry as
/// written and holds accents or ligatures is asked once more folded: dictd's dictionaries (gcide) hold
/// plain ASCII headwords, so "naïve" is found as "naive" and "æther" as "aether".
class DictClient final : public DefinitionService {
  public:
    static constexpr quint16 kDefaultPort = 2628;

    explicit DictClient(QString host = QStringLiteral("127.0.0.1"), quint16 port = kDefaultPort,
                        QString database = QStringLiteral("!"), DictLimits limits = {});
    std::unique_ptr<DefinitionSession> OpenSession() override;

    QString Host() const { return host_; }
    quint16 Port() const { return port_; }

    /// The DEFINE command line (CRLF included) for the word: the word without its surrounding blanks and
    /// without control characters, in double quotes; each double quote of the word is written as the four
    /// characters "\"" (the quotes closed, the character escaped, the quotes opened again) and a backslash
    /// as it stands, which is how dictd reads the word back unchanged.
    /// Empty when there is nothing to send: a word that is empty once cleaned, or a command longer than
    /// the protocol's 1024 bytes.
    static QByteArray DefineCommand(const QString& database, const QString& word);

    /// The word with the accents of its Latin, Greek and Cyrillic letters dropped and their ligatures
    /// written out: "naïve" gives "naive", "Æther" gives "AEther", "Straße" gives "Strasse", "ﬁn" gives
    /// "fin", "ёж" gives "еж". Letters of other scripts stay as typed, marks and all ("がく" stays).
    static QString Folded(const QString& word);

    /// The client for "host:port" (either part may be left out); the default address for an empty text.
    static std::unique_ptr<DictClient> ForAddress(const QString& address);

  private:
    QString host_;
    quint16 port_;
    QString database_;
    DictLimits limits_;
};

}  // namespace platform
