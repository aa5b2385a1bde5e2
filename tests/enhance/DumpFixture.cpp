#include "enhance/DumpFixture.h"

#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pellamy::test {

Bundle fakeBundleWithEngine(const QString &folder)
{
    const Bundle bundle = fakeBundle(folder);
    EXPECT_TRUE(QFile::link(fakeEngine(), bundle.engine()));
    return bundle;
}

HeadlessEngine fakeHeadlessEngine(const QString &folder, const QString &configText)
{
    return {fakeEngine(), configText, folder + QStringLiteral("/engine.ini"), folder + QStringLiteral("/engine.log")};
}

QString defaultConfigText()
{
    return QStringLiteral("[scummvm]\ngfx_mode=opengl\nfullscreen=true\nfiltering=true\n\n[neverhood]\n"
                          "gameid=neverhood\npellamy_hd=false\npellamy_smooth=true\n\n");
}

QStringList sortedEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace pellamy::test
