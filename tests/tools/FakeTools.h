#pragma once

#include "engine/Bundle.h"

#include <QByteArray>
#include <QString>

namespace pellamy::test {

// The stand-in upscaler (tests/tools/fake-upscaler) built beside the tests.
inline QString fakeUpscaler() { return QStringLiteral(PELLAMY_FAKE_UPSCALER); }

// The staged install tree of this build, with the real upscaler and engine.
Bundle stagedBundle();

// A bundle under `folder`: executables folder "libexec" whose
// realesrgan-ncnn-vulkan is the stand-in, resources folder "share" with an
// (empty) upscaler/models and engine-data. Add a pellamy-engine with
// writeScript(bundle.engine(), ...) where a test needs one.
Bundle fakeBundle(const QString &folder);

// Writes an executable file (a shell script, say); fails the test on error.
void writeScript(const QString &path, const QByteArray &text);

} // namespace pellamy::test
