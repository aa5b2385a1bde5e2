/*
 * Checks the user-facing text of each PellError factory, that what() gives the same text as
 * message(), and that these are not system errors. An error made from errno instead carries the
 * path and the system's own text.
 */
#include "base/PellError.h"

#include <gtest/gtest.h>

using pellamy::PellError;

TEST(PellError, MessagesAreTheDesignedTexts)
{
    struct Row {
        PellError error;
        const char *message;
    };
    const Row rows[] = {
        {PellError::mountFailed(QStringLiteral("not an image")), "Couldn’t open the disc image. not an image"},
        {PellError::mountFailed({}), "Couldn’t open the disc image. "},
        {PellError::toolMissing(QStringLiteral("upscaler")),
         "A part of Pellamy is missing (upscaler). Please reinstall the app."},
        {PellError::badData(), "Some game data could not be read."},
        {PellError::notTheGame(),
         "This doesn’t look like a disc of The Neverhood. Pellamy needs the original Windows CD "
         "(or an ISO made from it)."},
        {PellError::imageWrite(), "Couldn’t save an image."},
    };
    for (const Row &row : rows) {
        // message() is compared as a QString, so the curly apostrophes in the literals are read as
        // UTF-8.
        EXPECT_EQ(row.error.message(), QString::fromUtf8(row.message));
        EXPECT_STREQ(row.error.what(), row.message);
        EXPECT_FALSE(row.error.isSystem());
    }
}

TEST(PellError, SystemErrorsKeepTheSystemsTextAndAreDistinguishable)
{
    const PellError error = PellError::fromErrno(ENOENT, QStringLiteral("/x/i.blb"));
    EXPECT_TRUE(error.isSystem());
    EXPECT_EQ(error.message(), QStringLiteral("/x/i.blb: No such file or directory"));
    // A system error does not compare equal to a model error.
    EXPECT_NE(error, PellError::badData());
}
