#pragma once

#include <QMetaType>
#include <QString>

namespace pellamy {

// One imported game, as plain absolute paths. `mountPoint` is empty unless a
// disc image is unpacked for this record; the installed copy never has one.
struct Disc {
    Q_GADGET
    Q_PROPERTY(QString source MEMBER source CONSTANT)
    Q_PROPERTY(QString mountPoint MEMBER mountPoint CONSTANT)
    Q_PROPERTY(QString dataFolder MEMBER dataFolder CONSTANT)
    Q_PROPERTY(QString gameFolder MEMBER gameFolder CONSTANT)

public:
    QString source;     // what the user chose, or the installed game folder
    QString mountPoint; // where an image is unpacked while in use
    QString dataFolder; // the folder holding "hd.blb", "i.blb", ...
    QString gameFolder; // the root of the game

    friend bool operator==(const Disc &, const Disc &) = default;
};

} // namespace pellamy

Q_DECLARE_METATYPE(pellamy::Disc)
