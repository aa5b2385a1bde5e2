#include "Commands.h"
#include "Help.h"

#include "Version.h"

#include "base/SystemPath.h"
#include "tasks/WorkerTask.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace pellamy::cli {

namespace {

// One line: a name (in an image, or the path given) may carry line breaks.
// Shown as ls shows them.
QString oneLine(const QString &message)
{
    QString line = message;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return line;
}

} // namespace

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(oneLine(message)));
    return 1;
}

int usageError(const QString &message, const char *command)
{
    const QString help = command ? QStringLiteral("pellamy-cli %1 --help").arg(QLatin1String(command))
                                 : QStringLiteral("pellamy-cli --help");
    std::fprintf(stderr, "pellamy-cli: %s (see '%s')\n", qUtf8Printable(oneLine(message)), qUtf8Printable(help));
    return 2;
}

} // namespace pellamy::cli

namespace {

using namespace pellamy::cli;

// The options each command takes besides --help.
QStringList optionsOf(const QString &command)
{
    if (command == QLatin1String("enhance"))
        return {QStringLiteral("--sprites"), QStringLiteral("--videos")};
    return {};
}

bool isHelp(const QString &arg) { return arg == QLatin1String("--help") || arg == QLatin1String("-h"); }

int run(const QString &name, const QStringList &args)
{
    if (name == QLatin1String("blb"))
        return blb(args);
    if (name == QLatin1String("import"))
        return importDisc(args);
    if (name == QLatin1String("enhance"))
        return enhance(args);
    return devices(args);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellamy"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellamy"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLAMY_VERSION));

    // Paths as the system gives them, also those that are no UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(pellamy::SystemPath::fromBytes(argv[i]));
    if (args.isEmpty()) {
        std::fputs(qUtf8Printable(Help::overview()), stderr);
        return 2;
    }
    const QString first = args.takeFirst();
    if (isHelp(first)) {
        std::fputs(qUtf8Printable(Help::overview()), stdout);
        return 0;
    }
    if (first == QLatin1String("--version")) {
        std::printf("pellamy-cli %s\n", PELLAMY_VERSION);
        return 0;
    }
    if (first.startsWith(u'-'))
        return usageError(QStringLiteral("unknown option '%1'").arg(first));
    const Help::Command *command = Help::command(first);
    if (!command)
        return usageError(QStringLiteral("unknown command '%1'").arg(first));

    // Options come before "--"; after it every word is an argument, so that
    // a file called "-x" can be named.
    QStringList words;
    bool optionsEnd = false;
    for (const QString &arg : args) {
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && isHelp(arg)) {
            std::fputs(qUtf8Printable(Help::forCommand(*command)), stdout);
            return 0;
        }
        if (!optionsEnd && arg.startsWith(u'-') && arg.size() > 1 && !optionsOf(first).contains(arg))
            return usageError(QStringLiteral("%1: unknown option '%2'").arg(first, arg), command->name);
        words << arg;
    }
    int status = 0;
    try {
        status = run(first, words);
    } catch (const std::exception &error) {
        status = fail(QString::fromUtf8(error.what()));
    }
    // A run that was stopped lets its worker threads wind down by themselves;
    // they end within moments.
    pellamy::WorkerTask::waitForAllThreads(std::chrono::seconds(2));
    return status;
}
