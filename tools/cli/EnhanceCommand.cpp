#include "Commands.h"

namespace pellamy::cli {

int enhance(const QStringList &)
{
    return fail(QStringLiteral("this command is not available yet"));
}

} // namespace pellamy::cli
