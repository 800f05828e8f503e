/*
 * Runs a real dictd for tests. Each constructor checks that the programs are installed, then gets
 * a database: one built with dictfmt from the given entries, or one already on disk. It writes a
 * configuration into a private temporary folder and calls Start up to three times. Start probes
 * for a free loopback port, runs dictd in the foreground, and polls until dictd both greets on
 * that port and owns the listening socket. Any failure leaves its reason in error_ and running_
 * false. The destructor stops the process.
 */
#include "support/DictdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testing_support {
namespace {

// Run as root, dictd gives up its rights before it opens the database, so the files must be readable
// by everyone; they hold nothing but the test's words.
void OpenToAll(const QString& path, bool folder) {
    // Owner read and write, group and others read; a folder also gets execute for everyone so that
    // its files can be reached.
    QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (folder) {
        all |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    }
    QFile::setPermissions(path, all);
}

/// Whether the process holds the socket listening on the loopback port. Another test's server may have
/// taken the port between its probe and this server's start; it greets like this one.
bool ListensOn(qint64 pid, quint16 port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    // /proc/net/tcp writes the local address in hex, with the port as four upper-case hex digits:
    // port 2628 gives "0A44".
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QStringList sockets;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode; st 0A is LISTEN.
        if (fields.size() > 9 && fields[1] == local && fields[3] == "0A") {
            // Field 9 is the socket's inode; a descriptor of a process that holds the socket links
            // to "socket:[inode]".
            sockets << QStringLiteral("socket:[%1]").arg(QString::fromLatin1(fields[9]));
        }
    }
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System)) {
        // The last part of each descriptor's link target is compared, so only a socket in the
        // listening list counts.
        if (sockets.contains(QFile::symLinkTarget(descriptors.filePath(fd)).section(QLatin1Char('/'), -1))) {
            return true;
        }
    }
    return false;
}

// Connects for at most 500 ms, then waits in 500 ms steps until a whole line has come; a 220 line
// is the greeting of a DICT server.
bool Greets(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(500)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(500)) {
            return false;
        }
    }
    return socket.readLine().startsWith("220");
}

}  // namespace

// Port 0 lets the system choose. The probe closes when it goes out of scope, so the port is free
// only until something else takes it; 0 means no port could be had.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// dictfmt is looked for on the path; dictd is looked for only in /usr/sbin and /usr/bin.
bool DictdServer::Available() {
    return !QStandardPaths::findExecutable(QStringLiteral("dictfmt")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("dictd"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty();
}

DictdServer::DictdServer(const Entries& entries) {
    if (!Available()) {
        error_ = QStringLiteral("dictd or dictfmt is not installed");
        return;
    }
    // dictd may read the files under another user's rights, so the folder must be open to all
    // before anything is written into it.
    OpenToAll(dir_.path(), true);
    if (BuildDatabase(entries)) {
        // Another program may take the free port in the meantime: try a few.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            // A new free port is probed on each attempt, so a port lost to another program costs
            // one attempt only.
            running_ = Start();
        }
    }
}

DictdServer::DictdServer(const QString& name, const QString& dataPath, const QString& indexPath) {
    if (!Available()) {
        error_ = QStringLiteral("dictd is not installed");
        return;
    }
    // Both files must exist; the error names the data file.
    if (!QFile::exists(dataPath) || !QFile::exists(indexPath)) {
        error_ = QStringLiteral("the database %1 is not installed (%2)").arg(name, dataPath);
        return;
    }
    OpenToAll(dir_.path(), true);
    if (WriteConfiguration(name, dataPath, indexPath)) {
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            running_ = Start();
        }
    }
}

std::unique_ptr<DictdServer> DictdServer::InstalledGcide() {
    return std::make_unique<DictdServer>(QStringLiteral("gcide"), QStringLiteral("/usr/share/dictd/gcide.dict.dz"),
                                         QStringLiteral("/usr/share/dictd/gcide.index"));
}

DictdServer::~DictdServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Asks dictd to stop, then kills it when it has not ended after 3 seconds.
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

QString DictdServer::Address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

bool DictdServer::BuildDatabase(const Entries& entries) {
    // dictfmt -c5: a line of underscores, an empty line, the headword, then the definition.
    QByteArray source;
    // Each entry becomes one underscore line, an empty line, the headword and the definition text,
    // all UTF-8.
    for (const auto& [headword, text] : entries) {
        source += "_____\n\n" + headword.toUtf8() + "\n" + text.toUtf8() + "\n";
    }
    QProcess dictfmt;
    dictfmt.setWorkingDirectory(dir_.path());
    // dictfmt reads the source on its standard input and writes testwords.dict and testwords.index
    // into the working folder.
    dictfmt.start(
        QStringLiteral("dictfmt"),
        {QStringLiteral("-c5"), QStringLiteral("--utf8"), QStringLiteral("--quiet"), QStringLiteral("--without-time"),
         QStringLiteral("-s"), QStringLiteral("Test words"), QStringLiteral("testwords")});
    dictfmt.write(source);
    dictfmt.closeWriteChannel();
    // A run that takes more than 30 seconds or exits with a nonzero code fails with dictfmt's
    // error output.
    if (!dictfmt.waitForFinished(30000) || dictfmt.exitCode() != 0) {
        error_ = QStringLiteral("dictfmt failed: ") + QString::fromLocal8Bit(dictfmt.readAllStandardError());
        return false;
    }
    return WriteConfiguration(QStringLiteral("testwords"), dir_.filePath(QStringLiteral("testwords.dict")),
                              dir_.filePath(QStringLiteral("testwords.index")));
}

bool DictdServer::WriteConfiguration(const QString& name, const QString& dataPath, const QString& indexPath) {
    const QString config = dir_.filePath(QStringLiteral("dictd.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write the dictd configuration");
        return false;
    }
    file.write(QStringLiteral("global {\n listen_to 127.0.0.1\n}\naccess {\n allow 127.0.0.1\n allow localhost\n}\n"
                              "database %1 {\n data \"%2\"\n index \"%3\"\n}\n")
                   .arg(name, dataPath, indexPath)
                   .toUtf8());
    file.close();
    OpenToAll(config, false);
    // Only files inside the temporary folder are opened to all; installed files are left as they
    // are.
    if (dataPath.startsWith(dir_.path())) {
        OpenToAll(dataPath, false);
        OpenToAll(indexPath, false);
    }
    return true;
}

bool DictdServer::Start() {
    port_ = FreeLoopbackPort();
    if (port_ == 0) {
        error_ = QStringLiteral("no free loopback port");
        return false;
    }
    // Here the path is searched first and /usr/sbin second.
    QString dictd = QStandardPaths::findExecutable(QStringLiteral("dictd"));
    if (dictd.isEmpty()) {
        dictd = QStandardPaths::findExecutable(QStringLiteral("dictd"), {QStringLiteral("/usr/sbin")});
    }
    // The channels are merged so that the readAll after a failed start returns all of dictd's
    // output.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // "-d nodetach" keeps dictd in the foreground, so process_ is dictd itself and its pid is the
    // one ListensOn checks.
    process_.start(dictd, {QStringLiteral("-c"), dir_.filePath(QStringLiteral("dictd.conf")), QStringLiteral("-p"),
                           QString::number(port_), QStringLiteral("--listen-to"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--pid-file"), dir_.filePath(QStringLiteral("dictd.pid")),
                           QStringLiteral("-d"), QStringLiteral("nodetach")});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("dictd did not start: ") + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A greeting alone could come from another test's server that took the port, so this
        // process must also own the listening socket.
        if (Greets(port_) && ListensOn(process_.processId(), port_)) {
            return true;
        }
        // A dictd that has exited will never answer, so the wait ends early.
        if (process_.state() == QProcess::NotRunning) {
            break;
        }
        QThread::msleep(50);
    }
    error_ = QStringLiteral("dictd did not answer: ") + QString::fromLocal8Bit(process_.readAll());
    process_.kill();
    process_.waitForFinished(3000);
    return false;
}

}  // namespace testing_support
