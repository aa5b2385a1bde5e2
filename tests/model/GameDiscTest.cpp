/*
 * Checks how GameDisc finds the data folder and single files by name. HD.BLB and I.BLB must both
 * lie together, either in the chosen folder or in one folder directly below it. Names match
 * regardless of case, and a missing folder or a file standing where a folder should be gives
 * nothing.
 */
#include "formats/GameDisc.h"

#include "ModelTestSupport.h"

#include <QDir>

using namespace pellamy;
using namespace pellamy::test;

TEST(GameDisc, FindsTheDataFolderByTheCaseInsensitiveRules)
{
    struct Row {
        const char *what;
        std::vector<QString> files; // below the chosen folder
        const char *expected;       // relative data folder, or nullptr for none
    };
    const Row rows[] = {
        {"archives in the folder itself", {"hd.blb", "i.blb", "a.blb"}, ""},
        {"ISO level-1 upper-case names", {"HD.BLB", "I.BLB"}, ""},
        {"a DATA folder on a CD root", {"DATA/HD.BLB", "DATA/I.BLB", "SETUP.EXE"}, "DATA"},
        {"a data folder in another case", {"Data/hd.BLB", "Data/I.blb"}, "Data"},
        {"archives two levels down", {"CD/DATA/HD.BLB", "CD/DATA/I.BLB"}, nullptr},
        {"only hd.blb", {"DATA/HD.BLB", "HD.BLB"}, nullptr},
        {"only i.blb", {"I.BLB"}, nullptr},
        {"a data folder without i.blb", {"DATA/HD.BLB", "DATA/X.BLB"}, nullptr},
        {"nothing at all", {"README.TXT"}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QString &file : row.files)
            files.emplace_back(file, QByteArray("x"));
        writeTree(dir.path(), files);
        const std::optional<QString> found = GameDisc::dataFolder(dir.path());
        if (!row.expected) {
            EXPECT_FALSE(found.has_value()) << qPrintable(found.value_or(QString()));
            continue;
        }
        ASSERT_TRUE(found.has_value());
        // Both sides go through cleanPath, so the empty expected name, meaning the folder itself,
        // compares equal to the folder path whatever trailing separator it carries.
        EXPECT_EQ(QDir::cleanPath(*found), QDir::cleanPath(dir.file(QString::fromLatin1(row.expected))));
    }
}

TEST(GameDisc, AFileNamedDataOrAMissingFolderIsNoGame)
{
    TempDir dir;
    writeFile(dir.file(QStringLiteral("data")), "not a folder");
    EXPECT_FALSE(GameDisc::dataFolder(dir.path()));
    EXPECT_FALSE(GameDisc::dataFolder(dir.file(QStringLiteral("missing"))));
    // Looking up a single file in a missing folder gives nothing as well.
    EXPECT_FALSE(GameDisc::file(QStringLiteral("hd.blb"), dir.file(QStringLiteral("missing"))));
}

TEST(GameDisc, FileNamedMatchesHiddenEntriesAndIgnoresCase)
{
    TempDir dir;
    writeTree(dir.path(), {{".Hidden.BLB", "x"}, {"other", "y"}});
    EXPECT_EQ(GameDisc::file(QStringLiteral(".hidden.blb"), dir.path()), dir.file(QStringLiteral(".Hidden.BLB")));
    // The leading dot is part of the name, so "hidden.blb" does not match ".Hidden.BLB".
    EXPECT_FALSE(GameDisc::file(QStringLiteral("hidden.blb"), dir.path()));
}
