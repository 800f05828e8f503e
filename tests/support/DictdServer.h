#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace testing_support {

/// A real dictd on a free loopback port, serving one small database that dictfmt builds from the
/// entries given; stopped when the object goes.
class DictdServer {
  public:
    using Entries = std::vector<std::pair<QString, QString>>;  ///< headword, definition text

    explicit DictdServer(const Entries& entries);
    /// Serves a database already built (the dictionary that a Debian package installed).
    DictdServer(const QString& name, const QString& dataPath, const QString& indexPath);
    ~DictdServer();

    /// dictd and dictfmt are installed.
    static bool Available();
    /// dictd serving the English dictionary of the Debian package dict-gcide, when both are installed.
    static std::unique_ptr<DictdServer> InstalledGcide();

    bool Running() const { return running_; }
    /// Why it is not running.
    QString Error() const { return error_; }
    quint16 Port() const { return port_; }
    /// "127.0.0.1:port".
    QString Address() const;

  private:
    bool BuildDatabase(const Entries& entries);
    bool WriteConfiguration(const QString& name, const QString& dataPath, const QString& indexPath);
    bool Start();

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool running_ = false;
    QString error_;
};

/// A port on 127.0.0.1 that nothing listened on a moment ago.
quint16 FreeLoopbackPort();

}  // namespace testing_support
