// Replays every input that the fuzz targets once failed on, and their seeds.
#include "FuzzBodies.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Feeds every file in the regressions and seeds folders of a fuzz target to that target's body,
// and expects true from each one. Only files directly inside each folder are read, and a missing
// folder replays nothing.
void replay(const char *target, const std::function<bool(const std::uint8_t *, std::size_t)> &body)
{
    for (const char *kind : {"regressions", "seeds"}) {
        // The source directory macro joins the literal, giving for example fuzz/seeds/fuzz_dcl
        // under the source tree.
        const QString folder = QStringLiteral(PELLAMY_SOURCE_DIR "/fuzz/%1/%2").arg(QLatin1String(kind), QLatin1String(target));
        QDirIterator files(folder, QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            const QByteArray bytes = pellamy::test::readFile(path);
            // The file path is reported on failure, so the failing input can be found.
            EXPECT_TRUE(body(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())))
                << qPrintable(path);
        }
    }
}

} // namespace

// Each folder name is paired with the fuzz body of the same target.
TEST(FuzzRegressions, Dcl) { replay("fuzz_dcl", pellamy::fuzz::dcl); }
TEST(FuzzRegressions, Blb) { replay("fuzz_blb", pellamy::fuzz::blb); }
TEST(FuzzRegressions, Bitmap) { replay("fuzz_bitmap", pellamy::fuzz::bitmap); }
TEST(FuzzRegressions, Image) { replay("fuzz_image", pellamy::fuzz::image); }
