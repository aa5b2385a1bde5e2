#include "Commands.h"

#include "model/SystemPath.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace pellamy::cli {

int fail(const QString &message)
{
    // One line, whatever the names in the message hold: a file name (in an
    // image, or the path given) may carry line breaks. Shown as ls shows them.
    QString line = message;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    return 1;
}

} // namespace pellamy::cli

namespace {

constexpr const char *usage =
    "usage: pellamy-cli COMMAND ...\n"
    "  blb list ARCHIVE                 list the entries of a BLB archive\n"
    "  blb extract ARCHIVE HASH OUT     write an entry's (decompressed) bytes\n"
    "  blb bitmap ARCHIVE HASH OUT.png  decode a bitmap entry into a PNG\n"
    "  import PATH                      install the game from a disc, folder or ISO\n"
    "  enhance [PATH]                   make the HD backgrounds (importing PATH first)\n"
    "  enhance --sprites [PATH]         make the HD characters\n"
    "  enhance --videos [PATH]          make the HD videos\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellamy"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellamy"));

    // Paths as the system gives them, also those that are no UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(pellamy::SystemPath::fromBytes(argv[i]));
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("blb"))
            return pellamy::cli::blb(args);
        if (command == QLatin1String("import"))
            return pellamy::cli::importDisc(args);
        if (command == QLatin1String("enhance"))
            return pellamy::cli::enhance(args);
    } catch (const std::exception &error) {
        return pellamy::cli::fail(QString::fromUtf8(error.what()));
    }
    std::fputs(usage, stderr);
    return 2;
}
