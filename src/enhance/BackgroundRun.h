#pragma once

#include "engine/Bundle.h"
#include "enhance/PipelineRun.h"

#include <QObject>
#include <QString>

#include <optional>

namespace pellamy {

// The background pipeline as the application runs it: one run at a time on
// a worker of its own, at a low priority, one run per support directory
// across programs, its progress published on the main thread.
class BackgroundRun : public PipelineRun {
    Q_OBJECT

public:
    explicit BackgroundRun(QObject *parent = nullptr);

    QString stage() const { return m_stage; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    std::optional<qint64> secondsLeft() const { return m_secondsLeft; }
    // How much of the background being made is done, 0 to 1; 0 between pictures.
    double pictureProgress() const { return m_pictureProgress; }

    // Makes the backgrounds of the game in `dataFolder` into `supportDir` +
    // "/hd", working in `supportDir` + "/work". A run under way is cancelled;
    // the new one starts once it has let go of the folders. `redo` throws the
    // finished pictures away first: they are out of the way at once and
    // removed by the new run, off the main thread.
    void start(const QString &dataFolder, const QString &supportDir, const Bundle &bundle, bool redo);

signals:
    void stageChanged();
    void doneChanged();
    void totalChanged();
    void secondsLeftChanged();
    void pictureProgressChanged();

private:
    void setProgress(const QString &stage, qint64 done, qint64 total, std::optional<qint64> secondsLeft,
                     double picture = 0.0);

    QString m_stage;
    qint64 m_done = 0;
    qint64 m_total = 0;
    std::optional<qint64> m_secondsLeft;
    double m_pictureProgress = 0.0;
};

} // namespace pellamy
