/*
 * Keeps one running program per settings folder, using a lock file in that folder and a local
 * socket server whose name comes from the folder and the user. Claim takes the lock without
 * waiting. When it gets the lock, it removes any leftover socket of that name, listens, and calls
 * OnActivate whenever a later start sends the show message. When another process holds the lock,
 * Claim sends that message through AskRunningOne and reports false. Any other lock failure lets
 * the program run with neither lock nor server.
 */
#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <filesystem>

#include <unistd.h>

namespace {

constexpr const char* kLockFileName = "tallywick.lock";
// Sent by AskRunningOne and searched for in each read on the server side; write() takes it as a C
// string, so the terminating zero is not sent.
constexpr char kActivate[] = "show\n";
// A running program that has its lock but does not listen yet is just starting.
constexpr int kWaitForRunningOneMs = 5000;

} // namespace

std::string InstanceServerName(const std::string& settingsDirectory)
{
    // The path is cleaned and made absolute, so "a/./b", "a/b/" and a relative spelling of the
    // same folder all give one name; its UTF-8 bytes are hashed with SHA-256, turned into hex and
    // cut to the first 24 digits.
    const QString folder = QDir::cleanPath(QDir(QString::fromStdString(settingsDirectory)).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // The user id keeps two users' programs apart, even on the same folder.
    return "tallywick-" + std::to_string(getuid()) + "-" + hash.toStdString();
}

TSingleInstance::TSingleInstance(std::string settingsDirectory, QObject* parent)
    : QObject(parent),
      settingsDirectory_(std::move(settingsDirectory))
{
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim()
{
    std::error_code ignored;
    // Errors are ignored here: a folder that cannot be made shows up as a lock error below.
    std::filesystem::create_directories(settingsDirectory_, ignored);
    lock_ = std::make_unique<QLockFile>(
        QString::fromStdString((std::filesystem::path(settingsDirectory_) / kLockFileName).string()));
    // Held as long as its program lives, however long that is; a dead program's lock is
    // known by its process id and taken over.
    lock_->setStaleLockTime(0);
    // A timeout of 0 makes tryLock return at once instead of waiting for the holder.
    if (!lock_->tryLock(0)) {
        // Only LockFailedError means another live process holds the lock; any other error drops
        // the lock object and lets this program run anyway.
        if (lock_->error() == QLockFile::LockFailedError) {
            AskRunningOne();
            lock_.reset();
            return false;
        }
        lock_.reset();
        return true;
    }
    const QString name = QString::fromStdString(InstanceServerName(settingsDirectory_));
    // A socket left by a program that crashed; the lock says none runs now.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    // UserAccessOption limits the socket to the user who created it.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // Every pending connection is taken each time the signal fires, since one signal can stand
        // for several.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            // Each socket deletes itself once its peer disconnects.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains(kActivate))
                    return;
                // OnActivate may be unset; the message is then read and dropped.
                if (OnActivate)
                    OnActivate();
            });
        }
    });
    server_->listen(name);
    return true;
}

bool TSingleInstance::AskRunningOne()
{
    const QString name = QString::fromStdString(InstanceServerName(settingsDirectory_));
    QElapsedTimer waited;
    waited.start();
    // It tries again every 100 ms, because a process that holds the lock may not be listening yet.
    // Each try can wait up to 1 s to connect and 1 s to write, and the clock is checked only
    // between tries, so the whole loop can run somewhat past 5 s.
    while (waited.elapsed() < kWaitForRunningOneMs) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(1000)) {
            socket.write(kActivate);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            // True only when the message was written within a second; Claim does not use the
            // result.
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}
