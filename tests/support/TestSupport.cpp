/*
 * File helpers for tests: a temporary folder that reports when it cannot be made, plus whole-file
 * write and read, where write failures fail the test.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pellamy::test {

TempDir::TempDir()
{
    EXPECT_TRUE(m_dir.isValid()) << qPrintable(m_dir.errorString());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_ returns from writeFile only; the calling test continues unless it checks for a fatal
    // failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(file.errorString());
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, just as an empty file does.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace pellamy::test
