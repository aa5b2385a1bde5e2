#pragma once

#include "engine/Bundle.h"
#include "enhance/HeadlessEngine.h"

#include <QString>
#include <QStringList>

namespace pellamy::test {

// The stand-in engine (tests/enhance/fake-engine) built beside the tests.
inline QString fakeEngine() { return QStringLiteral(PELLAMY_FAKE_ENGINE); }

// fakeBundle() with the stand-in engine as its pellamy-engine.
Bundle fakeBundleWithEngine(const QString &folder);

// A play configuration as the model makes it: full screen, OpenGL.
QString defaultConfigText();

// The stand-in engine with its files in `folder`: "engine.ini", "engine.log".
HeadlessEngine fakeHeadlessEngine(const QString &folder, const QString &configText = defaultConfigText());

// The names of `folder`'s entries, sorted; for comparing folder contents.
QStringList sortedEntries(const QString &folder);

} // namespace pellamy::test
