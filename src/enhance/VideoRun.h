#pragma once

#include "engine/Bundle.h"
#include "enhance/HeadlessEngine.h"
#include "enhance/PipelineRun.h"

#include <QObject>

#include <optional>

namespace pellamy {

// The video pipeline as the application runs it: one run at a time on a
// worker of its own, one per support directory across programs, its
// progress published on the main thread.
class VideoRun : public PipelineRun {
    Q_OBJECT

public:
    explicit VideoRun(QObject *parent = nullptr);

    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    std::optional<qint64> secondsLeft() const { return m_secondsLeft; }

    // Dumps the game's videos with `engine` and makes those not made yet
    // into `supportDir` + "/hd-video", working in `supportDir` + "/work".
    void start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle);

signals:
    void doneChanged();
    void totalChanged();
    void secondsLeftChanged();

private:
    void setProgress(qint64 done, qint64 total, std::optional<qint64> secondsLeft);

    qint64 m_done = 0;
    qint64 m_total = 0;
    std::optional<qint64> m_secondsLeft;
};

} // namespace pellamy
