#pragma once

#include <QString>

#include <optional>

class QSettings;

// The keys of the per-user defaults store and how the five switches are read
// back from it.
namespace pellamy::Settings {

inline constexpr char hdEnabled[] = "hdEnabled";
inline constexpr char smoothPicture[] = "smoothPicture";
inline constexpr char fullScreen[] = "fullScreen";
inline constexpr char hdVideos[] = "hdVideos";
inline constexpr char hdSprites[] = "hdSprites";
inline constexpr char discName[] = "discName";
inline constexpr char hdComplete[] = "hdComplete";
inline constexpr char videoComplete[] = "videoComplete";
inline constexpr char spritesComplete[] = "spritesComplete";
inline constexpr char spritesVersion[] = "spritesVersion";
// The name of the graphics device the player chose for the upscaler.
inline constexpr char gpuDevice[] = "gpuDevice";

// The stored value of a switch when it is a boolean. The INI backend hands
// booleans back as the texts "true" and "false"; any other stored value
// (another text, a number, a list) is treated as if nothing were stored.
std::optional<bool> storedSwitch(const QSettings &defaults, const char *key);

// The store's plain boolean getter: false for a missing key.
bool flag(const QSettings &defaults, const char *key);

} // namespace pellamy::Settings
