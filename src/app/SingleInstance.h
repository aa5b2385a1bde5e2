#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One Pellamy per user and session. The first program to start listens on a
// local socket in the user's runtime folder; a later start finds it there,
// asks it to come to the front and ends, so that a second launch never runs a
// second copy of the work (or of the upscaler) on the same files.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` is the socket's file name in the runtime folder.
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // Asks a running instance to come forward. True when one answered: this
    // program should then end.
    bool handOverToRunning();
    // Becomes the instance later starts find. False when the socket cannot be
    // made; the program then simply runs on its own.
    bool listen();

signals:
    // Another start asked this instance to show itself.
    void activationRequested();

private:
    QString m_path;
    QLocalServer *m_server = nullptr;
};
