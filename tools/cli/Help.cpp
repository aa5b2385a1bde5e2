/*
 * Holds the command table and the about text from which every help text is built. overview and
 * forCommand render them as plain text wrapped at 79 columns, and manualPage renders the same
 * entries as roff. A usage string may hold several ways of calling, one per line. An exitStatus
 * string holds "N  meaning" lines, and an empty one means only the common statuses apply. Both
 * renderings share usageLines, and every piece of table text passes through roff before it reaches
 * the page.
 */
#include "Help.h"

#include <QStringList>

namespace pellamy::cli::Help {

namespace {

const char *const about =
    "Pellamy's command-line tool. It installs The Neverhood from your own CD, a folder or a disc image, "
    "and makes the game's pictures in high definition on this computer, as the Pellamy window does; and "
    "it looks into the game's BLB archives.\n\n"
    "The game and its HD pictures are kept in ~/.local/share/Pellamy (under XDG_DATA_HOME where that is "
    "set), shared with the Pellamy window.";

// Each line is a number, two spaces and a meaning; statusColumn and roffStatuses both split on
// that shape.
const char *const commonExitStatus =
    "0  success\n"
    "1  failure; the reason is printed on standard error\n"
    "2  wrong usage: an unknown command or option, or missing or extra arguments";

// The order here sets the order in the overview and the manual page. command() searches this
// table, so main rejects any name missing from it.
const std::vector<Command> table = {
    {"import", "PATH", "Install the game from a disc, folder or image",
     "Installs the game from PATH: a folder holding the CD's contents (the mounted CD, say), a disc "
     "drive's device (/dev/sr0), or a disc image: an ISO, a BIN/CUE pair (give the .cue), or a raw .bin or "
     ".img of 2352-byte sectors. The game's data folder is copied into Pellamy's folder; a game installed "
     "before is replaced. Only the import: the HD pictures are made by enhance.",
     ""},
    {"enhance", "[--sprites | --videos] [PATH]", "Make the HD backgrounds, characters or videos",
     "Makes the HD backgrounds of the installed game: every background is enlarged by the upscaler on "
     "this computer's graphics device (see devices). With PATH, the game is imported from PATH first, as "
     "with import.\n\n"
     "--sprites makes the HD characters instead, --videos the HD videos; either also switches them on for "
     "the game.\n\n"
     "Progress is shown on one line. Ctrl-C stops the run cleanly; backgrounds and videos go on where they "
     "stopped when the command is run again, characters start over.",
     "130  stopped by Ctrl-C (or SIGTERM)"},
    {"devices", "", "List the graphics devices the upscaler can run on",
     "Lists the Vulkan devices of this computer with their number, name, kind and memory, and marks the "
     "one Pellamy upscales on: the one chosen in the window's settings, or else the best one (a discrete "
     "GPU before an integrated one before the CPU).",
     ""},
    {"blb", "list ARCHIVE\nextract ARCHIVE HASH OUT\nbitmap ARCHIVE HASH OUT.png",
     "List, extract or decode the entries of a BLB archive",
     "Looks into one of the game's BLB archives. list prints one line per entry: its hash, type, "
     "compression, offset, stored size and size. extract writes an entry's bytes, decompressed, to OUT. "
     "bitmap decodes a picture entry and writes it as a PNG. HASH is the entry's hash as list prints it "
     "(eight hexadecimal digits, 0x allowed).",
     ""},
};

// Plain text wrapped at 79 columns, paragraphs kept.
QString wrap(const QString &text, int width = 79)
{
    QStringList out;
    for (const QString &paragraph : text.split(QStringLiteral("\n\n"))) {
        QString line;
        QStringList lines;
        // Runs of spaces collapse. A single newline inside a paragraph is not a split point and
        // stays inside a word.
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // Example with width 10: "aaaa bbbb cc" puts "aaaa bbbb" (9 columns) on one line,
            // because adding cc would make 12. A word longer than the width still gets a line of
            // its own, unbroken, since a break needs a non-empty line.
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
        out << lines.join(u'\n');
    }
    return out.join(QStringLiteral("\n\n"));
}

QString usageLines(const Command &c)
{
    QStringList lines;
    for (const QString &way : QString::fromUtf8(c.usage).split(u'\n'))
        lines << QStringLiteral("pellamy-cli %1 %2").arg(QLatin1String(c.name), way).trimmed();
    return lines.join(u'\n');
}

// "N  meaning" lines with the numbers in a column.
QString statusColumn(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype gap = line.indexOf(u' ');
        // The -4 width left-justifies the number, so "0  success" becomes "  0    success" and
        // "130  stopped" becomes "  130  stopped".
        lines << QStringLiteral("  %1 %2").arg(line.left(gap), -4).arg(line.mid(gap).trimmed());
    }
    return lines.join(u'\n');
}

QString exitStatusOf(const Command &c)
{
    QString text = QString::fromUtf8(commonExitStatus);
    // The command's own lines follow the common ones.
    if (*c.exitStatus)
        text += u'\n' + QString::fromUtf8(c.exitStatus);
    return text;
}

// roff: a backslash starts an escape, and a line starting with "." or "'"
// would be a request.
QString roff(QString text)
{
    // Backslashes are escaped first; otherwise the backslashes added for hyphens would be escaped
    // again.
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        // The zero-width \& keeps such a line from being read as a request.
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    }
    return lines.join(u'\n');
}

QString roffParagraphs(const QString &text)
{
    // Escaping leaves newlines alone, so blank lines can still become .PP paragraph breaks
    // afterwards.
    return roff(text).replace(QStringLiteral("\n\n"), QStringLiteral("\n.PP\n"));
}

// "N  meaning" lines as a roff list.
QString roffStatuses(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        // The split is at the double space, so the number becomes a bold .TP tag and the escaped
        // meaning its paragraph.
        const qsizetype gap = line.indexOf(QStringLiteral("  "));
        out << QStringLiteral(".TP\n.B %1\n%2").arg(line.left(gap), roff(line.mid(gap).trimmed()));
    }
    return out.join(u'\n');
}

} // namespace

const std::vector<Command> &commands() { return table; }

const Command *command(const QString &name)
{
    // The match is exact and case-sensitive.
    for (const Command &c : table) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

QString overview()
{
    QStringList list;
    for (const Command &c : table)
        list << QStringLiteral("  %1%2").arg(QString::fromLatin1(c.name).leftJustified(10), QLatin1String(c.summary));
    return QStringLiteral("Usage: pellamy-cli COMMAND [ARGUMENTS]\n"
                          "       pellamy-cli --help | --version\n\n")
        + wrap(QString::fromUtf8(about)) + QStringLiteral("\n\nCommands:\n") + list.join(u'\n')
        + QStringLiteral("\n\nOptions:\n"
                         "  -h, --help  Show this help; after a command, that command's help\n"
                         "  --version   Show the version\n\n"
                         "Exit status:\n")
        + statusColumn(QString::fromUtf8(commonExitStatus) + QStringLiteral("\n130  stopped by Ctrl-C (enhance)"))
        + QStringLiteral("\n\nRun 'pellamy-cli COMMAND --help' for a command's details.\n");
}

QString forCommand(const Command &c)
{
    // Further ways of calling are indented by seven spaces, the length of "Usage: ", so they line
    // up.
    return QStringLiteral("Usage: ") + usageLines(c).replace(u'\n', QStringLiteral("\n       ")) + QStringLiteral("\n\n")
        + wrap(QString::fromUtf8(c.description)) + QStringLiteral("\n\nOptions:\n  -h, --help  Show this help\n\n"
                                                                   "Exit status:\n")
        + statusColumn(exitStatusOf(c)) + u'\n';
}

QString manualPage(const QString &version)
{
    // The version goes through roff so a hyphen in it stays literal.
    QString page = QStringLiteral(".TH PELLAMY\\-CLI 1 \"\" \"Pellamy %1\" \"User Commands\"\n"
                                  ".SH NAME\npellamy\\-cli \\- install The Neverhood and make its HD pictures\n"
                                  ".SH SYNOPSIS\n")
                       .arg(roff(version));
    for (const Command &c : table) {
        for (const QString &way : QString::fromUtf8(c.usage).split(u'\n'))
            page += QStringLiteral(".B pellamy\\-cli %1\n%2.br\n").arg(QLatin1String(c.name), way.isEmpty() ? QString() : roff(way) + u'\n');
    }
    page += QStringLiteral(".B pellamy\\-cli\n\\-\\-help | \\-\\-version\n.SH DESCRIPTION\n") + roffParagraphs(QString::fromUtf8(about))
        + QStringLiteral("\n.SH COMMANDS\n");
    for (const Command &c : table) {
        // No-fill mode keeps several ways of calling on separate lines.
        page += QStringLiteral(".SS %1\n.nf\n%2\n.fi\n.PP\n").arg(QLatin1String(c.name), roff(usageLines(c)));
        page += roffParagraphs(QString::fromUtf8(c.description)) + u'\n';
        // Only commands with extra statuses get this list.
        if (*c.exitStatus)
            page += QStringLiteral(".PP\nExit status beyond the common ones:\n") + roffStatuses(QString::fromUtf8(c.exitStatus)) + u'\n';
    }
    page += QStringLiteral(".SH OPTIONS\n.TP\n.B \\-h, \\-\\-help\nShow the help; after a command, that command's help.\n"
                           ".TP\n.B \\-\\-version\nShow the version.\n.SH EXIT STATUS\n")
        + roffStatuses(QString::fromUtf8(commonExitStatus)) + u'\n'
        + QStringLiteral(".SH FILES\n.TP\n.I ~/.local/share/Pellamy\nThe installed game, its HD pictures and saved games.\n"
                         ".SH SEE ALSO\nThe Pellamy window: \\fBpellamy\\fR.\n");
    return page;
}

} // namespace pellamy::cli::Help
