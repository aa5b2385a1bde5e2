#include "QmlDefaults.h"

#include <QSettings>

bool QmlDefaults::flag(const QString &key) const
{
    return QSettings().value(key).toBool();
}

qint64 QmlDefaults::integer(const QString &key) const
{
    return QSettings().value(key).toLongLong();
}
