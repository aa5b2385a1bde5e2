#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellamy {

// What the upscaler says on its standard error, line by line: first one line
// per fact about each Vulkan device ("[0 llvmpipe (LLVM 15.0.6, 256 bits)]
// queueC=0[1] ..."), then one "NN.NN%" line per finished tile of the picture
// it works on (never a 100% line; in folder mode the count starts again with
// each picture), and anything that went wrong in plain words ("invalid gpu
// device", "decode image in.png failed"). Its exit status cannot be trusted
// alone: it exits 0 when it could not write a picture.
class UpscalerOutput {
public:
    // Takes the next line; returns the share (0 to 1) of the current picture
    // that is done when the line is a progress line.
    std::optional<double> take(const QByteArray &line);

    // The devices the upscaler found, each once, as "<index> <name>".
    const QStringList &devices() const { return m_devices; }

    // Why it failed, in its own words: the last line that is neither about a
    // device nor progress; empty when it said nothing of the kind.
    const QString &complaint() const { return m_complaint; }

    // A progress line's share, or none for any other line.
    static std::optional<double> progress(QByteArrayView line);

private:
    QStringList m_devices;
    QString m_complaint;
};

} // namespace pellamy
