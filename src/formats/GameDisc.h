#pragma once

#include <QString>

#include <optional>

// Recognition of the game's data folder: the folder that directly holds the
// archives "hd.blb" and "i.blb", in any letter case (a CD's ISO level-1 names
// are upper case).
namespace pellamy::GameDisc {

// The first entry of `folder` (hidden ones included, in listing order) whose
// name equals `named` when both are lower-cased; empty if there is none or the
// folder cannot be listed.
std::optional<QString> file(const QString &named, const QString &folder);

bool hasGameFiles(const QString &folder);

// `folder` itself if it holds the game files, else its first direct entry
// called "data" (any case) that does; only one level is searched.
std::optional<QString> dataFolder(const QString &folder);

} // namespace pellamy::GameDisc
