#include "QmlDefaults.h"

#include <QSettings>

namespace {
// The model's own store: the user's "Pellamy" settings file.
QSettings store()
{
    return QSettings(QStringLiteral("Pellamy"), QStringLiteral("Pellamy"));
}
} // namespace

bool QmlDefaults::flag(const QString &key) const
{
    return store().value(key).toBool();
}

qint64 QmlDefaults::integer(const QString &key) const
{
    return store().value(key).toLongLong();
}
