#pragma once

#include <QProcess>
#include <QString>

namespace pellamy::test {

// An X server of our own (Xvfb), on the first free display number, for as
// long as the object lives.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const QString &screen = QStringLiteral("1400x900x24"));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", or empty when the server did not start.
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace pellamy::test
