#include "Commands.h"

#include "base/ByteSize.h"
#include "engine/Bundle.h"
#include "model/AppModel.h"
#include "base/SystemPath.h"
#include "tasks/StopSignals.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <unistd.h>

namespace pellamy::cli {

namespace {

// One line, rewritten in place on a terminal, a new line per step otherwise.
void showProgress(qint64 done, qint64 total, bool terminal)
{
    if (total <= 0)
        return;
    // Padded: a shorter line must cover the one it replaces.
    std::fprintf(stdout, "%sImporting: %-24s (%d%%)%s", terminal ? "\r" : "",
                 qUtf8Printable(ByteSize::progressText(done, total)), int(done * 100 / total), terminal ? "" : "\n");
    std::fflush(stdout);
}

} // namespace

int importDisc(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("import takes one PATH"), "import");
    const QString path = SystemPath::absolute(args.first());
    const bool terminal = ::isatty(STDOUT_FILENO);

    AppModel model(Bundle::besideApplication());
    // Only the import: the HD pictures are `enhance`'s business.
    model.setEnhancesAfterImport(false);
    QEventLoop loop;
    // Ctrl-C, a closed terminal or a kill stop the import at its next file
    // or block, which leaves the installed game as it was; a second one ends
    // the tool at once.
    int stoppedBy = 0;
    auto *stopSignals = new StopSignals(&model);
    QObject::connect(stopSignals, &StopSignals::received, &model, [&](int signal) {
        if (stoppedBy == 0) {
            stoppedBy = signal;
            model.shutdown();
            stopSignals->deleteLater();
        }
    });
    // Only an import of PATH names what it installed (a restore does not).
    bool installed = false;
    QObject::connect(&model, &AppModel::discNameChanged, &model, [&] { installed = true; });
    QObject::connect(&model, &AppModel::importProgressChanged, &model, [&] {
        showProgress(model.importBytesDone(), model.importBytesTotal(), terminal);
    });
    QObject::connect(&model, &AppModel::busyChanged, &loop, [&] {
        if (!model.busy())
            loop.quit();
    });
    // Queued behind the model's own restore of an installed game, so that the
    // outcome read below is this import's.
    QTimer::singleShot(0, &model, [&] { model.open(SystemPath::toUrl(path), false); });
    loop.exec();
    model.shutdown();
    if (terminal)
        std::fputs("\n", stdout);

    // An import that was already putting its copy in place has finished.
    if (stoppedBy != 0 && !installed) {
        std::fputs("Stopped. Nothing was installed; an installed game stays as it was.\n", stdout);
        return 128 + stoppedBy;
    }
    if (!model.errorMessage().isEmpty() || !model.disc())
        return fail(model.errorMessage());
    std::printf("Installed into %s\n", qUtf8Printable(model.disc()->gameFolder));
    return 0;
}

} // namespace pellamy::cli
