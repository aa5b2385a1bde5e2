#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");
constexpr int answerTimeoutMs = 2000;

} // namespace

namespace {

// The user's runtime folder; without a usable one, the temporary folder with
// the user's id in the name, so that two users never meet there.
QString socketPath(const QString &name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
    return QDir::temp().filePath(name + QLatin1Char('-') + QString::number(::getuid()));
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_path(socketPath(name))
{
}

bool SingleInstance::handOverToRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(answerTimeoutMs))
        return false;
    socket.write(activateRequest);
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return false;
    // The running instance closes the connection once it has read the
    // request; a socket file left by a program that hangs counts as none.
    return socket.waitForDisconnected(answerTimeoutMs) || socket.state() == QLocalSocket::UnconnectedState;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Nobody answered on it (handOverToRunning() came first), so the file
        // is left over from a program that crashed.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == activateRequest)
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}
