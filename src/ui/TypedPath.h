#pragma once

#include <QString>

namespace pellamy::ui {

// The absolute, clean path a person means by `text` typed or pasted into the
// open panel while it shows the folder `base`: "~" is the home folder, a
// relative path is taken from `base`, a pasted "file://" link or a path in
// quotes (as file managers copy them) is unwrapped. Empty for blank text.
QString typedPath(const QString &text, const QString &base);

} // namespace pellamy::ui
