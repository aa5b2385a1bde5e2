/*
 * Tests how FolderEntries counts and names a folder's entries, and how FileTree::replaceFolder
 * moves one folder into another's place. Each test builds its files in its own temporary
 * directory. The sorted helper lists a folder's entries by name, hidden ones included, so results
 * can be compared with literal lists.
 */
#include "base/FolderEntries.h"
#include "tasks/FileTree.h"
#include "base/PellError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

QStringList sorted(const QString &folder)
{
    // Hidden makes dot-files show up, and NoDotAndDotDot drops the two self and parent links.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FolderEntries, countsAndNamesEveryEntryHiddenOnesIncluded)
{
    test::TempDir dir;
    test::writeFile(dir.file(QStringLiteral("a.png")), "");
    test::writeFile(dir.file(QStringLiteral(".hidden")), "");
    test::writeFile(dir.file(QStringLiteral("sub/x")), "");
    // The file inside sub adds only the folder sub to the count, so counting is not recursive.
    EXPECT_EQ(FolderEntries::count(dir.path()), 3);
    QStringList names = FolderEntries::names(dir.path());
    // The order of names is not relied on, so it is sorted before comparing.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".hidden"), QStringLiteral("a.png"), QStringLiteral("sub")}));
    // A folder that does not exist gives zero and an empty list rather than an error.
    EXPECT_EQ(FolderEntries::count(dir.file(QStringLiteral("missing"))), 0);
    EXPECT_TRUE(FolderEntries::names(dir.file(QStringLiteral("missing"))).isEmpty());
}

TEST(FolderEntries, replaceFolderPutsTheNewOneInPlaceOfTheOld)
{
    test::TempDir dir;
    const QString next = dir.file(QStringLiteral("next"));
    const QString result = dir.file(QStringLiteral("result"));

    test::writeFile(next + QStringLiteral("/a/1.png"), "first");
    FileTree::replaceFolder(next, result);
    EXPECT_EQ(sorted(result), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(QFileInfo::exists(next));

    // In this second round result already exists, so the replace must drop its old a folder as
    // well as move next in.
    test::writeFile(next + QStringLiteral("/b/2.png"), "second");
    FileTree::replaceFolder(next, result);
    EXPECT_EQ(sorted(result), QStringList{QStringLiteral("b")});
    EXPECT_EQ(test::readFile(result + QStringLiteral("/b/2.png")), "second");
    EXPECT_FALSE(QFileInfo::exists(next)) << "the old result was left behind";
    // The parent holds nothing but result, so no backup or temporary copy is left over.
    EXPECT_EQ(sorted(dir.path()), QStringList{QStringLiteral("result")});
}

TEST(FolderEntries, aFailedReplaceKeepsTheOldFolder)
{
    test::TempDir dir;
    const QString result = dir.file(QStringLiteral("result"));
    test::writeFile(result + QStringLiteral("/a/1.png"), "kept");
    try {
        // A missing source must raise a PellError flagged as a system error and leave the existing
        // result untouched.
        FileTree::replaceFolder(dir.file(QStringLiteral("missing")), result);
        ADD_FAILURE() << "no error";
    } catch (const PellError &error) {
        EXPECT_TRUE(error.isSystem());
    }
    EXPECT_EQ(test::readFile(result + QStringLiteral("/a/1.png")), "kept");
}

} // namespace
} // namespace pellamy
