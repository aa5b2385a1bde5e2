// How many finished HD results lie in the support directory, counted from the
// folders on every call so that whatever a run or the user did is seen.
#include "model/AppModel.h"

#include <QDir>

#include <algorithm>

namespace pellamy {

namespace {

// Hidden entries included; a missing or unreadable folder has none.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

} // namespace

int AppModel::hdImageCount() const
{
    // "<hash>.png" is finished; "<hash>.tmp.png" is still being written.
    const QStringList names = namesIn(m_supportDir + QStringLiteral("/hd"));
    return int(std::count_if(names.begin(), names.end(), [](const QString &name) {
        return name.endsWith(QLatin1String(".png")) && !name.endsWith(QLatin1String(".tmp.png"));
    }));
}

int AppModel::hdVideoCount() const
{
    // One entry per finished video; "<video>.tmp" is still being filled.
    const QStringList names = namesIn(m_supportDir + QStringLiteral("/hd-video"));
    return int(std::count_if(names.begin(), names.end(), [](const QString &name) {
        return !name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1String(".tmp"));
    }));
}

} // namespace pellamy
