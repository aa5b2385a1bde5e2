// Writes pellamy-cli's manual page (roff) to standard output, from the same
// entries as its --help; run by the build.
#include "Help.h"

#include "Version.h"

#include <cstdio>

int main()
{
    const QByteArray page = pellamy::cli::Help::manualPage(QStringLiteral(PELLAMY_VERSION)).toUtf8();
    return std::fwrite(page.constData(), 1, size_t(page.size()), stdout) == size_t(page.size()) && std::fflush(stdout) == 0
        ? 0
        : 1;
}
