/*
 * Turns typed text into an absolute path in a fixed order: trim, strip matching quotes, unwrap a
 * file: URL, expand a leading ~, then resolve against base and clean.
 */
#include "TypedPath.h"

#include <QDir>
#include <QUrl>

namespace pellamy::ui {

QString typedPath(const QString &text, const QString &base)
{
    QString path = text.trimmed();
    // Double quotes go first, so text wrapped as "'a'" loses both pairs.
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')})
        if (path.size() >= 2 && path.startsWith(quote) && path.endsWith(quote))
            path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

} // namespace pellamy::ui
