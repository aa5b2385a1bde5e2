#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File names as the system gives them. Linux names are bytes, not text: a
// name that is not valid UTF-8 (a disc image copied from an old Windows
// machine, say) must still open. Such bytes are held in a QString as lone
// surrogates (U+DC80 + byte, as Python's "surrogateescape"), which no valid
// UTF-8 decodes to, so that every path survives the round trip. Qt's own
// file classes cannot open those paths: code that may meet one goes through
// toBytes().
namespace pellamy::SystemPath {

QString fromBytes(const QByteArray &bytes);
QByteArray toBytes(const QString &path);

// `path` made absolute against the working directory, "." and ".."
// resolved as text (as QFileInfo would, which loses such bytes); an empty
// path stays empty.
QString absolute(const QString &path);

// A file URL of the path, and the path of a file URL, with every byte kept
// (percent-encoded in the URL).
QUrl toUrl(const QString &path);
QString fromUrl(const QUrl &url);

// True when the path's bytes are no valid UTF-8, so Qt's file classes would
// name another file.
bool needsBytes(const QString &path);

// A path for a message: bytes that are no text shown as "�", and a path too
// long to read shortened in its middle with "…".
QString forMessage(const QString &path);

// A text of the system's or a library's (it may quote `path` byte for byte)
// for a message: the path in it shown as forMessage() shows it, the rest
// trimmed and as readable.
QString messageText(const QByteArray &text, const QString &path);

} // namespace pellamy::SystemPath
