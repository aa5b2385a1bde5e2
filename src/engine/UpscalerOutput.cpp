/*
 * Reads the upscaler's standard error one line at a time. Progress lines become a share of the
 * current picture, bracketed device lines are collected once each, and any other non-empty line
 * becomes the latest complaint.
 */
#include "engine/UpscalerOutput.h"

#include <algorithm>
#include <cctype>

namespace pellamy {

std::optional<double> UpscalerOutput::progress(QByteArrayView line)
{
    const QByteArrayView text = line.trimmed();
    // At least one character must come before the '%'. "12.50%" gives 0.125, "150%" is clamped to
    // 1, and "-5%" or "1.2.3%" give nothing.
    if (!text.endsWith('%') || text.size() < 2)
        return std::nullopt;
    const QByteArrayView number = text.chopped(1);
    const bool plain = std::all_of(number.begin(), number.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
    bool ok = false;
    const double percent = plain ? number.toByteArray().toDouble(&ok) : 0.0;
    if (!ok)
        return std::nullopt;
    return std::clamp(percent / 100.0, 0.0, 1.0);
}

std::optional<double> UpscalerOutput::take(const QByteArray &line)
{
    if (const auto share = progress(line))
        return share;
    const QByteArray text = line.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith('[')) {
        // "[<index> <name>]  <facts>": the device, once.
        const qsizetype end = text.indexOf(']');
        // The first ']' closes the device name; "[]" or a line with no ']' falls through and
        // becomes a complaint.
        if (end > 1) {
            const QString device = QString::fromUtf8(text.mid(1, end - 1)).simplified();
            if (!m_devices.contains(device))
                m_devices.append(device);
            return std::nullopt;
        }
    }
    m_complaint = QString::fromUtf8(text).simplified();
    // A path in the line may be long; the player needs the gist.
    constexpr qsizetype longest = 200;
    // A 250-character line, for example, becomes its first 199 characters and an ellipsis, 200 in
    // all.
    if (m_complaint.size() > longest)
        m_complaint = m_complaint.left(longest - 1) + u'…';
    return std::nullopt;
}

} // namespace pellamy
