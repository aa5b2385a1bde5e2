#include "tools/FakeTools.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pellamy::test {

Bundle stagedBundle()
{
    return {QStringLiteral(PELLAMY_STAGE_DIR "/libexec/pellamy"),
            QStringLiteral(PELLAMY_STAGE_DIR "/share/pellamy")};
}

Bundle fakeBundle(const QString &folder)
{
    const Bundle bundle{folder + QStringLiteral("/libexec"), folder + QStringLiteral("/share")};
    EXPECT_TRUE(QDir().mkpath(bundle.executablesFolder));
    EXPECT_TRUE(QDir().mkpath(bundle.upscalerModels()));
    EXPECT_TRUE(QDir().mkpath(bundle.engineData()));
    // QFile::link returns false if the target name already exists, so calling fakeBundle twice on
    // one folder fails this check.
    EXPECT_TRUE(QFile::link(fakeUpscaler(), bundle.upscaler()));
    return bundle;
}

void writeScript(const QString &path, const QByteArray &text)
{
    writeFile(path, text);
    QFile file(path);
    // A failed ASSERT here only returns from this helper; the calling test carries on.
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

} // namespace pellamy::test
