#pragma once

#include "formats/Bytes.h"
#include "support/BlbBuilder.h"
#include "support/SmackerWriter.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

// A game of our own making that the engine can run: no data of the real game
// exists on our machines, so tests write the archives the engine opens with
// just the resources one scene needs, from pictures the test chooses.
namespace pellamy::test {

// The archives the engine requires at start; every one must be a valid BLB
// file, even when it holds nothing.
inline const QStringList engineArchives = {
    QStringLiteral("a.blb"), QStringLiteral("c.blb"), QStringLiteral("hd.blb"), QStringLiteral("i.blb"),
    QStringLiteral("m.blb"), QStringLiteral("s.blb"), QStringLiteral("t.blb"),
};

// Resource types as the engine tells them apart.
namespace ResourceType {
constexpr std::uint8_t bitmap = 2;
constexpr std::uint8_t palette = 3;
constexpr std::uint8_t animation = 4;
constexpr std::uint8_t sound = 7;
constexpr std::uint8_t music = 8;
constexpr std::uint8_t video = 10;
} // namespace ResourceType

// A picture as the game stores it: one palette index per pixel and a palette
// of 256 colours (red, green, blue, unused).
struct IndexedPicture {
    int width = 0;
    int height = 0;
    Bytes indices;
    Bytes palette = Bytes(1024);

    // The picture in its palette's colours (opaque RGB32).
    QImage toImage() const;
    // Any picture reduced to 256 colours (a picture that already has at most
    // 256 colours keeps them exactly).
    static IndexedPicture fromImage(const QImage &image);
};

// A picture in which neighbouring pixels differ and every 2x2 block of the
// doubled picture can be told from its neighbours, so that a shifted,
// mirrored or wrongly scaled frame cannot pass for it. Different seeds give
// different indices and colours.
IndexedPicture testPattern(int width, int height, std::uint32_t seed);

// The palette of `picture` with every colour changed, for a picture whose
// palette must not be mistaken for another's.
Bytes shiftedPalette(const Bytes &palette, int by);

// The seven archives and what they hold. Entries go to the archive named;
// archives nobody adds to are written empty.
class SyntheticGame {
public:
    // A bitmap resource with its own palette (run-length coded, as the game's
    // backgrounds are).
    SyntheticGame &addBitmap(std::uint32_t hash, const IndexedPicture &picture,
                             const QString &archive = QStringLiteral("i.blb"), std::uint32_t timeStamp = 0);
    // A bitmap resource without a palette of its own, as most small pictures
    // are: the engine shows it in the palette in force.
    SyntheticGame &addBitmapWithoutPalette(std::uint32_t hash, const IndexedPicture &picture,
                                           const QString &archive = QStringLiteral("i.blb"));
    // An animation resource (its frames' index 0 transparent), with a palette
    // of its own when `palette` is not empty, and the size of its largest
    // frame in the entry's extra data, where the engine looks for it.
    SyntheticGame &addAnimation(std::uint32_t hash, const std::vector<AnimationFrame> &frames,
                                const Bytes &palette = {}, const QString &archive = QStringLiteral("i.blb"));
    // A video (stored as it is: the engine streams videos straight from the archive).
    SyntheticGame &addVideo(std::uint32_t hash, const SmackerVideo &video,
                            const QString &archive = QStringLiteral("c.blb"));
    // A palette resource (1024 bytes).
    SyntheticGame &addPalette(std::uint32_t hash, const Bytes &palette,
                              const QString &archive = QStringLiteral("i.blb"));
    // An entry that stands for `target`.
    SyntheticGame &addAlias(std::uint32_t hash, std::uint32_t target, std::uint8_t type,
                            const QString &archive = QStringLiteral("i.blb"), std::uint32_t timeStamp = 0);
    // Anything else, as the archive stores it.
    SyntheticGame &add(const QString &archive, const BlbBuilder::Entry &entry);

    // Writes the seven archives into `dataFolder` (created when missing).
    // Throws std::runtime_error when a file cannot be written.
    void write(const QString &dataFolder) const;

private:
    std::map<QString, BlbBuilder> m_archives;
};

// A scene that the engine can be started at on a synthetic game
// (pellamy_test_start=<module>,<scene>).
struct SceneRecipe {
    int module;
    int scene;
    std::uint32_t background; // shown full screen with its own palette; 0 for none
};

// The first logo of the game's start: its background with its own palette,
// faded in from black over 12 frames (each frame's palette a step of 22 per
// channel nearer the picture's), then shown unchanged until frame 110, then
// faded out; no sound. The logos after it follow without a restart, so the
// game holds their pictures too and keeps running for about 400 frames.
inline constexpr SceneRecipe logoScene{1500, 3, 0x0CA04202};
// The backgrounds the game shows after the first logo, in order.
inline constexpr std::uint32_t followingLogos[] = {0x8420221D, 0x30050A0A};

// The game's intro video, where the logos lead: 320x240, shown doubled.
inline constexpr SceneRecipe introScene{1500, 2, 0};
inline constexpr std::uint32_t introVideo = 0x001A0005;

// A game that starts at `scene` and shows `background` there, the logos after
// it showing test patterns of their own.
SyntheticGame sceneGame(const SceneRecipe &scene, const IndexedPicture &background);

// The file name of the HD picture of the resource `hash`: 8 upper-case
// hexadecimal digits and ".png".
QString hdPictureName(std::uint32_t hash);

// The configuration lines that start the engine on a synthetic game at
// `scene`: accept archives no detection entry knows, start at the scene.
QString sceneKeys(const SceneRecipe &scene);

} // namespace pellamy::test
