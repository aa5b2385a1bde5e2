// pellamy-cli explains itself: --help, COMMAND --help, --version, one-line
// usage errors with status 2, and a manual page made from the same text.
#include "Version.h"
#include "model/ModelTestSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pellamy::test;

namespace {

const QStringList commands = {QStringLiteral("import"), QStringLiteral("enhance"), QStringLiteral("devices"),
                              QStringLiteral("blb")};

// Both help flags must give the overview on standard output with status 0. It must list each
// command followed by spaces and a capitalised description, include the four exit statuses, and
// keep every line within 79 characters.
TEST(CliHelp, TheOverviewNamesEveryCommandAndTheExitStatuses)
{
    for (const char *flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const CliResult run = runCli({QLatin1String(flag)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty());
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: pellamy-cli COMMAND [ARGUMENTS]\n"))) << qPrintable(run.out);
        for (const QString &command : commands)
            EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\n  %1 +[A-Z]").arg(command)))) << qPrintable(command);
        for (const char *status : {"\n  0    success", "\n  1    failure", "\n  2    wrong usage", "\n  130  stopped"})
            EXPECT_TRUE(run.out.contains(QLatin1String(status))) << status;
        for (const QString &line : run.out.split(u'\n'))
            EXPECT_LE(line.size(), 79) << qPrintable(line);
    }
    // Without a command the overview goes where errors go, as a usage error.
    const CliResult bare = runCli({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.out.isEmpty());
    EXPECT_TRUE(bare.err.startsWith(QStringLiteral("Usage: pellamy-cli"))) << qPrintable(bare.err);
}

TEST(CliHelp, EachCommandExplainsItself)
{
    for (const QString &command : commands) {
        // The third form checks that --help after a positional argument still shows the help.
        for (const QStringList &args : {QStringList{command, QStringLiteral("--help")},
                                        QStringList{command, QStringLiteral("-h")},
                                        QStringList{command, QStringLiteral("some/path"), QStringLiteral("--help")}}) {
            SCOPED_TRACE(args.join(u' ').toStdString());
            const CliResult run = runCli(args);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: pellamy-cli ") + command)) << qPrintable(run.out);
            EXPECT_TRUE(run.out.contains(QStringLiteral("\nExit status:\n  0    success\n"))) << qPrintable(run.out);
            // More than eight lines rules out a bare usage line.
            EXPECT_GT(run.out.split(u'\n').size(), 8) << "a description, not just a usage line";
        }
    }
    // Only enhance is required to list the 130 stopped status.
    EXPECT_TRUE(runCli({QStringLiteral("enhance"), QStringLiteral("--help")}).out.contains(QStringLiteral("  130  stopped")));
}

TEST(CliHelp, TheVersionIsCMakesOne)
{
    const CliResult run = runCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    // PELLAMY_VERSION is pasted into the literal, so the output must be exactly the name, one
    // space, the version and a newline.
    EXPECT_EQ(run.out, QStringLiteral("pellamy-cli " PELLAMY_VERSION "\n"));
}

TEST(CliHelp, WrongUsageIsOneLineAndStatusTwo)
{
    // Each row is a wrong call. says holds the exact message, or nullptr where only the status and
    // the one-line shape are checked.
    const struct {
        QStringList args;
        const char *says;
    } rows[] = {
        {{QStringLiteral("--frobnicate")}, "pellamy-cli: unknown option '--frobnicate' (see 'pellamy-cli --help')"},
        {{QStringLiteral("-x"), QStringLiteral("import")}, "pellamy-cli: unknown option '-x' (see 'pellamy-cli --help')"},
        {{QStringLiteral("frobnicate")}, "pellamy-cli: unknown command 'frobnicate' (see 'pellamy-cli --help')"},
        {{QStringLiteral("import"), QStringLiteral("--force"), QStringLiteral("game.iso")},
         "pellamy-cli: import: unknown option '--force' (see 'pellamy-cli import --help')"},
        {{QStringLiteral("enhance"), QStringLiteral("--sprites"), QStringLiteral("--fast")},
         "pellamy-cli: enhance: unknown option '--fast' (see 'pellamy-cli enhance --help')"},
        {{QStringLiteral("import")}, "pellamy-cli: import takes one PATH (see 'pellamy-cli import --help')"},
        {{QStringLiteral("import"), QStringLiteral("a.iso"), QStringLiteral("b.iso")},
         "pellamy-cli: import takes one PATH (see 'pellamy-cli import --help')"},
        {{QStringLiteral("devices"), QStringLiteral("all")}, "pellamy-cli: devices takes no arguments (see 'pellamy-cli devices --help')"},
        {{QStringLiteral("blb"), QStringLiteral("list")}, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(u' ').toStdString());
        const CliResult run = runCli(row.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        // Exactly one newline means the error is a single line.
        EXPECT_EQ(run.err.count(u'\n'), 1) << qPrintable(run.err);
        if (row.says) {
            EXPECT_EQ(run.err, QLatin1String(row.says) + u'\n');
        }
    }
    // After "--" a word that looks like an option is a name: here a missing image.
    const CliResult named = runCli({QStringLiteral("import"), QStringLiteral("--"), QStringLiteral("--help")});
    // Status 1 is a failure rather than wrong usage: the parser took --help as the path.
    EXPECT_EQ(named.exitCode, 1) << qPrintable(named.err);
}

TEST(CliDevices, TheDeviceInUseIsMarked)
{
    const CliResult run = runCli({QStringLiteral("devices")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // The line for the device in use starts with "* ", an index and two spaces, followed by three
    // fields split by " · " with a numeric last one. Exactly one line may match.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\* \\d+  .+ · .+ · \\d+"))).size(), 1) << qPrintable(run.out);
    // The last line is the legend for the star.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("* the device Pellamy upscales on")));
}

TEST(CliManual, IsMadeFromTheHelpText)
{
    QProcess gunzip;
    // The manual is gzipped, and gzip -dc writes it uncompressed to standard output.
    // PELLAMY_CLI_MANUAL is pasted into the literal as its path.
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(PELLAMY_CLI_MANUAL)});
    ASSERT_TRUE(gunzip.waitForFinished(10000));
    ASSERT_EQ(gunzip.exitCode(), 0);
    const QString page = QString::fromUtf8(gunzip.readAllStandardOutput());
    // roff escapes hyphens as \-, hence PELLAMY\-CLI in the title line.
    EXPECT_TRUE(page.startsWith(QStringLiteral(".TH PELLAMY\\-CLI 1 \"\" \"Pellamy " PELLAMY_VERSION "\"")));
    for (const QString &command : commands) {
        EXPECT_TRUE(page.contains(QStringLiteral("\n.SS %1\n").arg(command))) << qPrintable(command);
        // The first sentence of the command's help, as roff has it.
        const QString help = runCli({command, QStringLiteral("--help")}).out;
        // Takes the help's second paragraph up to its first full stop, with whitespace collapsed.
        // The page is simplified too, so roff line breaks do not matter.
        const QString sentence = help.section(QStringLiteral("\n\n"), 1, 1).section(u'.', 0, 0).simplified();
        // Hyphens in the sentence are escaped the roff way before the search.
        EXPECT_TRUE(page.simplified().contains(QString(sentence).replace(u'-', QStringLiteral("\\-"))))
            << qPrintable(sentence);
    }
    // Each of these section headings must appear on a line of its own.
    for (const char *section : {"\n.SH NAME\n", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n", "\n.SH EXIT STATUS\n"})
        EXPECT_TRUE(page.contains(QLatin1String(section))) << section;
}

} // namespace
