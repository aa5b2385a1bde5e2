/*
 * Turns the end of an engine run into a message for the player. logLines reads the engine's log,
 * explainingLogLine picks the line worth showing, and gameEndMessage uses the exit status and the
 * run's length to decide whether anything is said.
 */
#include "engine/GameEnd.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace pellamy {

QString explainingLogLine(const QStringList &lines)
{
    const auto explains = [](const QString &line) {
        return line.contains(QLatin1String("Error")) || line.contains(QLatin1String("error"))
            || line.contains(QLatin1String("not found"));
    };
    // The search runs from the end, so the latest matching line wins over earlier ones.
    const auto found = std::find_if(lines.crbegin(), lines.crend(), explains);
    if (found != lines.crend())
        return *found;
    return lines.isEmpty() ? QString() : lines.last();
}

QStringList logLines(const QString &logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return {};
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString gameEndMessage(int status, bool shortRun, const QString &logPath)
{
    if (status == 0 && !shortRun)
        return {};
    const QString line = explainingLogLine(logLines(logPath));
    // The line is lowercased here, so a last line holding "ERROR" also counts. For example, status
    // 0 on a short run whose last line is "Loading" gives "".
    const bool looksLikeError = line.toLower().contains(QLatin1String("error"))
        || line.contains(QLatin1String("not found"));
    if (status != 0 || looksLikeError)
        return QStringLiteral("The game stopped unexpectedly. ") + line;
    return {};
}

} // namespace pellamy
