// The engine's HD compositor on small frames whose every output pixel can be
// worked out by hand.

#include "neverhood/hd/compositor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Neverhood::Hd;

// The first three values put red at bit 16, green at bit 8 and blue at bit 0; the ABGR layout
// further down swaps red and blue. Every packed colour has 0xFF000000 set.
constexpr PixelLayout xrgb{16, 8, 0, 0xFF000000u, 24};

// A palette of 4-byte entries (r, g, b, unused).
struct Palette {
    // 256 entries of 4 bytes each. All start at zero, so any entry left unset is black.
    std::array<uint8_t, 1024> bytes{};
    // Leaves the entry's fourth byte as it was.
    void set(int index, uint8_t r, uint8_t g, uint8_t b)
    {
        bytes[4 * index] = r;
        bytes[4 * index + 1] = g;
        bytes[4 * index + 2] = b;
    }
    // Packs every entry through layout, so a test that changes the output layout must rebuild its
    // colours through this call.
    std::vector<uint32_t> colors(const PixelLayout &layout = xrgb) const
    {
        std::vector<uint32_t> out(256);
        for (int i = 0; i < 256; ++i)
            out[i] = layout.pack(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]);
        return out;
    }
};

// A w x h screen of indices and sources, composed into a 2w x 2h frame.
struct Screen {
    int w, h;
    // One palette index per screen pixel, row-major with a row length of w.
    std::vector<uint8_t> indices;
    // For each screen pixel, the index into layers of the layer that drew it.
    std::vector<uint16_t> sources;
    std::vector<uint16_t> below; // empty: none known
    std::vector<Layer> layers{Layer{}}; // id 0: none
    std::vector<uint32_t> colors;
    // The 2w x 2h output, prefilled with 0xDEADBEEF so that any pixel compose leaves alone can be
    // told apart.
    std::vector<uint32_t> out;
    bool smooth = false;
    PixelLayout layout = xrgb;

    Screen(int width, int height, const Palette &palette)
        : w(width), h(height), indices(w * h), sources(w * h), colors(palette.colors()),
          out(4 * w * h, 0xDEADBEEF)
    {
    }
    Frame frame() const
    {
        // below is passed as null when no layer beneath is known.
        return Frame{indices.data(), sources.data(), w, h, w, w,
                     layers.data(), layers.size(), colors.data(), layout, smooth,
                     below.empty() ? nullptr : below.data()};
    }
    // area is in screen pixels as left, top, right and bottom, with right and bottom excluded. For
    // example, Rect{1, 2, 3, 9} on a 4x4 screen covers columns 1 and 2 from row 2 down, clipped to
    // the last row; that is output columns 2 to 5 from row 4.
    void compose(Rect area) { Neverhood::Hd::compose(frame(), area, out.data(), 2 * w); }
    void compose() { compose(Rect{0, 0, w, h}); }
    // Output pixels are addressed with a row length of 2w.
    uint32_t at(int x, int y) const { return out[y * 2 * w + x]; }
};

// An HD picture whose every pixel is distinct: 0xFF000000 | x << 12 | y.
struct TestPicture {
    std::vector<uint32_t> pixels;
    Picture picture;
    TestPicture(int width, int height) : pixels(width * height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[y * width + x] = 0xFF000000u | uint32_t(x) << 12 | uint32_t(y);
        picture = Picture{pixels.data(), width, height, width};
    }
    uint32_t at(int x, int y) const { return pixels[y * picture.pitch + x]; }
};

// Only indices 1 and 2 are set, so they differ from each other and from every other entry, which
// stays black.
Palette twoColours()
{
    Palette p;
    p.set(1, 200, 100, 50);
    p.set(2, 10, 20, 30);
    return p;
}

TEST(HdCompositor, WithoutLayersEachPixelIsATwoByTwoBlockOfItsColour)
{
    const Palette palette = twoColours();
    Screen s(3, 2, palette);
    s.indices = {1, 2, 1, 2, 1, 2};
    s.compose();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(s.at(x, y), s.colors[s.indices[(y / 2) * 3 + x / 2]]) << x << "," << y;

    std::vector<uint32_t> plain(s.out.size(), 0);
    // doubleSharp on a zeroed buffer must match the whole prefilled buffer, so it writes every
    // pixel of the area, just as compose does without layers.
    doubleSharp(s.frame(), Rect{0, 0, 3, 2}, plain.data(), 6);
    EXPECT_EQ(plain, s.out);
}

TEST(HdCompositor, SmoothDoublingWeighsTheNearestPixelsNineThreeThreeOne)
{
    Palette palette;
    palette.set(1, 0, 0, 0);
    palette.set(2, 160, 80, 16);
    Screen s(2, 1, palette);
    s.indices = {1, 2};
    s.smooth = true;
    s.compose();
    // Left half: 9 parts black, 3 parts of the right pixel; rows are
    // clamped at the frame's edge, so the vertical neighbour is itself.
    const auto mix = [&](int partsOfColour2) {
        // Sixteen parts in all, rounded by adding 8 before the shift. For 4 parts, red is (160 * 4
        // + 8) >> 4 = 40.
        const auto channel = [&](int c) { return uint8_t((c * partsOfColour2 + 8) >> 4); };
        return xrgb.pack(channel(160), channel(80), channel(16));
    };
    EXPECT_EQ(s.at(0, 0), mix(0));  // outer quarter: only the black pixel and its clamped copies
    EXPECT_EQ(s.at(1, 0), mix(4));  // inner quarter: 12 black + 4 of colour 2
    // The right pixel's inner quarter: 9 parts of itself plus 3 of its clamped vertical copy make
    // 12 parts of colour 2. Red comes out as (160 * 12 + 8) >> 4 = 120.
    EXPECT_EQ(s.at(2, 0), mix(12));
    // The right pixel's outer quarter sees no black, so it keeps colour 2 exactly.
    EXPECT_EQ(s.at(3, 0), mix(16));
    // The frame has one row, so the second output row repeats the first.
    EXPECT_EQ(s.at(1, 1), s.at(1, 0));

    // A flat area stays its own colour.
    Screen flat(3, 3, palette);
    std::fill(flat.indices.begin(), flat.indices.end(), 2);
    flat.smooth = true;
    flat.compose();
    // All 16 parts are one colour, and (c * 16 + 8) >> 4 gives c back exactly.
    for (uint32_t pixel : flat.out)
        EXPECT_EQ(pixel, flat.colors[2]);
}

// A 4x2 background drawn with its column 1 at screen column 0 (scrolled by one).
struct Background {
    std::vector<uint8_t> original{1, 1, 2, 2,
                                  2, 2, 1, 1};
    TestPicture hd{8, 4};
    Layer layer() const
    {
        // Offset 1 makes screen column 0 show original column 1, so output column x shows the
        // picture's column x + 2.
        return Layer{original.data(), 4, 2, 4, 1, 0, &hd.picture, nullptr};
    }
};

TEST(HdCompositor, PixelsStillShowingTheirLayerComeFromItsPicture)
{
    const Palette palette = twoColours();
    const Background bg;
    Screen s(3, 2, palette);
    // These indices equal the original's columns 1 to 3 in both rows, so every pixel still shows
    // the layer.
    s.indices = {1, 2, 2,
                 2, 1, 1};
    s.sources = {1, 1, 1,
                 1, 1, 1};
    s.layers.push_back(bg.layer());
    s.compose();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(s.at(x, y), bg.hd.at(x + 2, y)) << x << "," << y;
}

TEST(HdCompositor, WhatTheGameDrewOverALayerAndWhatHasNoPictureShowTheOriginal)
{
    const Palette palette = twoColours();
    const Background bg;
    // Each case breaks one condition for taking the picture. In the first case, screen row 1, 1, 2
    // differs from the original's 1, 2, 2 in its middle pixel, and row 2, 1, 2 differs from 2, 1,
    // 1 in its last; only those two pixels fall back to the palette. With offset 2, screen column
    // 2 would read original column 4, which is past the original's width of 4.
    const struct {
        const char *why;
        Layer layer;
        std::vector<uint16_t> sources;
        std::vector<uint8_t> indices;
        std::vector<bool> fromPicture; // per screen pixel
    } cases[] = {
        {"an index the layer did not draw (text, an edit)", bg.layer(), {1, 1, 1, 1, 1, 1},
         {1, 1, 2, 2, 1, 2}, {true, false, true, true, true, false}},
        {"no source", bg.layer(), {0, 0, 1, 1, 1, 1}, {1, 2, 2, 2, 1, 1},
         {false, false, true, true, true, true}},
        {"a source id beyond the layer table", bg.layer(), {7, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 1, 1},
         {false, true, true, true, true, true}},
        {"no picture yet", Layer{bg.original.data(), 4, 2, 4, 1, 0, nullptr, nullptr},
         {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 1, 1}, {false, false, false, false, false, false}},
        {"a picture not read yet", Layer{bg.original.data(), 4, 2, 4, 1, 0, new Picture{nullptr, 8, 4, 8}, nullptr},
         {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 1, 1}, {false, false, false, false, false, false}},
        {"a picture smaller than twice the original",
         Layer{bg.original.data(), 4, 2, 4, 1, 0, new Picture{bg.hd.pixels.data(), 7, 4, 8}, nullptr},
         {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 1, 1}, {false, false, false, false, false, false}},
        {"offset beyond the original", Layer{bg.original.data(), 4, 2, 4, 2, 0, &bg.hd.picture, nullptr},
         {1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1}, {true, true, false, true, true, false}},
    };
    for (const auto &c : cases) {
        // Deletes the pictures made with new for a case when the iteration ends; the shared
        // picture and null are not owned.
        std::unique_ptr<const Picture> owned(c.layer.picture != &bg.hd.picture ? c.layer.picture : nullptr);
        Screen s(3, 2, palette);
        s.indices = c.indices;
        s.sources = c.sources;
        s.layers.push_back(c.layer);
        s.compose();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const int i = (y / 2) * 3 + x / 2;
                // The expected picture column is x shifted by twice the layer's offset, which is
                // the original-to-HD scale.
                const uint32_t expected = c.fromPicture[i] ? bg.hd.at(x + 2 * c.layer.offsetX, y)
                                                           : s.colors[c.indices[i]];
                EXPECT_EQ(s.at(x, y), expected) << c.why << " at " << x << "," << y;
            }
    }
}

TEST(HdCompositor, FadeRuleKnownAnswers)
{
    Palette original, current;
    // o is the original channel value, k the current value and h the HD value. Toward black the
    // result is h * k / o, truncated; toward white it is 255 - (255 - h) * (255 - k) / (255 - o).
    const struct {
        uint8_t o, k, h, expected;
    } cases[] = {
        {100, 100, 37, 37},   // unchanged colour: the HD value itself
        {100, 50, 200, 100},  // half way to black: h * k / o
        {100, 0, 255, 0},     // black
        {200, 199, 255, 253}, // 255 * 199 / 200 = 253.7, truncated
        {100, 200, 100, 200}, // towards white: 255 - 155 * 55 / 155
        {100, 255, 0, 255},   // white
        {0, 51, 0, 51},       // from black: 255 - 255 * 204 / 255
        {255, 0, 77, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The case on the red channel of index i, the others unchanged.
        original.set(int(i), cases[i].o, 9, 9);
        current.set(int(i), cases[i].k, 9, 9);
    }
    auto table = std::make_unique<FadeTable>();
    // The table is built from the raw 4-byte palettes, not from packed colours.
    buildFadeTable(original.bytes.data(), current.bytes.data(), *table);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        // channel is indexed by palette index, then by colour channel (0 for red), then by HD
        // value.
        EXPECT_EQ(table->channel[i][0][c.h], c.expected) << "o " << int(c.o) << " k " << int(c.k) << " h " << int(c.h);
        // identity marks indices whose colour did not change, such as the case o = k = 100.
        EXPECT_EQ(table->identity[i], c.o == c.k);
        for (int h : {0, 128, 255})
            EXPECT_EQ(table->channel[i][1][h], h);
    }
    // Index 200 is zero in both palettes, so it counts as unchanged.
    EXPECT_TRUE(table->identity[200]);
}

TEST(HdCompositor, AFadedPaletteAppliesToHdPixelsChannelByChannel)
{
    Palette original;
    original.set(1, 200, 100, 50);
    Palette current;
    current.set(1, 100, 100, 150); // red halved, green kept, blue towards white
    std::vector<uint8_t> bitmap{1};
    const uint32_t hdValue = xrgb.pack(80, 60, 40);
    std::vector<uint32_t> hd(4, hdValue);
    const Picture picture{hd.data(), 2, 2, 2};
    auto fade = std::make_unique<FadeTable>();
    buildFadeTable(original.bytes.data(), current.bytes.data(), *fade);

    // The screen takes the current palette, while the fade table maps the HD picture from the
    // original palette to it.
    Screen s(1, 1, current);
    s.indices = {1};
    s.sources = {1};
    s.layers.push_back(Layer{bitmap.data(), 1, 1, 1, 0, 0, &picture, fade.get()});
    s.compose();
    // Red is 80 * 100 / 200 = 40, green stays 60, and blue is 255 - 215 * 105 / 205 = 255 - 110 =
    // 145.
    const uint32_t expected = xrgb.pack(80 * 100 / 200, 60, 255 - (255 - 40) * (255 - 150) / (255 - 50));
    // The 1x1 screen gives 4 output pixels, all taken from the uniform 2x2 picture.
    for (uint32_t pixel : s.out)
        EXPECT_EQ(pixel, expected);
}

TEST(HdCompositor, OutputFollowsTheBackendsLayoutAndOnlyTheAreaIsWritten)
{
    Palette palette;
    palette.set(3, 0x11, 0x22, 0x33);
    Screen s(4, 4, palette);
    s.layout = PixelLayout{0, 8, 16, 0xFF000000u, 24}; // ABGR8888
    // The colours are repacked in the new layout; without this they would stay in xrgb order.
    s.colors = palette.colors(s.layout);
    std::fill(s.indices.begin(), s.indices.end(), 3);
    s.compose(Rect{1, 2, 3, 9}); // clipped at the bottom
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 4;
            // Inside the area, red 0x11 at bit 0, green 0x22 at bit 8, blue 0x33 at bit 16 and
            // alpha 0xFF make 0xFF332211. Outside it, the prefill must survive.
            EXPECT_EQ(s.at(x, y), inside ? 0xFF332211u : 0xDEADBEEFu) << x << "," << y;
        }
}

// A 2x1 sprite drawn mirrored, flipped or both: each screen pixel takes the
// mirrored 2x2 block of the picture, itself mirrored.
TEST(HdCompositor, AMirroredLayerReadsItsPictureMirrored)
{
    const Palette palette = twoColours();
    const std::vector<uint8_t> drawn{1, 2}; // as drawn: mirrored or not, the test's indices are the screen's
    const TestPicture hd(4, 2);
    for (const bool flipX : {false, true})
        for (const bool flipY : {false, true}) {
            Screen s(2, 1, palette);
            s.indices = {1, 2};
            s.sources = {1, 1};
            // A 2x1 bitmap with pitch 2 and no offset. The flips are set after construction.
            Layer layer{drawn.data(), 2, 1, 2, 0, 0, &hd.picture, nullptr};
            layer.flipX = flipX;
            layer.flipY = flipY;
            s.layers.push_back(layer);
            s.compose();
            // A flip mirrors both which 2x2 block a screen pixel reads and the order inside that
            // block, so output (x, y) reads the picture at 3 - x and 1 - y on the flipped axes.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(s.at(x, y), hd.at(flipX ? 3 - x : x, flipY ? 1 - y : y))
                        << "flips " << flipX << flipY << " at " << x << "," << y;
        }
}

// A 2x1 video frame shown doubled from screen column 1: each original pixel
// covers 2x2 screen pixels, each picture pixel 2x2 output pixels.
TEST(HdCompositor, ADoubledLayerCoversTwiceTheScreen)
{
    const Palette palette = twoColours();
    const std::vector<uint8_t> frame{1, 2};
    const TestPicture hd(4, 2);
    Screen s(5, 2, palette);
    s.indices = {2, 1, 1, 2, 2,
                 2, 1, 1, 2, 2};
    s.sources = {0, 1, 1, 1, 1,
                 0, 1, 1, 1, 1};
    // With offset -1 and doubled, screen columns 1 and 2 show frame column 0, and columns 3 and 4
    // show column 1, as the expected (x - 2) / 2 shows.
    Layer layer{frame.data(), 2, 1, 2, -1, 0, &hd.picture, nullptr};
    layer.doubled = true;
    s.layers.push_back(layer);
    s.compose();
    for (int y = 0; y < 4; ++y) {
        // Screen column 0 has source 0, so its two output columns take palette colour 2.
        EXPECT_EQ(s.at(0, y), s.colors[2]);
        EXPECT_EQ(s.at(1, y), s.colors[2]);
        for (int x = 2; x < 10; ++x)
            EXPECT_EQ(s.at(x, y), hd.at((x - 2) / 2, y / 2)) << x << "," << y;
    }
}

// Premultiplied edges: c = top + beneath * (255 - a) / 255, rounded, where
// beneath is the covered layer's HD picture, else its original colour, else
// (nothing known) the pixel's own colour.
TEST(HdCompositor, TransparentEdgesBlendOverTheLayerBeneath)
{
    Palette palette = twoColours();
    palette.set(3, 90, 60, 30);
    const std::vector<uint8_t> background{3};
    const uint32_t under = xrgb.pack(200, 100, 0);
    // The background's HD picture is opaque: every pixel is under with full alpha.
    const std::vector<uint32_t> backgroundHd(4, under | 0xFF000000u);
    const Picture backgroundPicture{backgroundHd.data(), 2, 2, 2};
    const std::vector<uint8_t> sprite{1};
    // Alpha 255, 128, 0 and 64; colours premultiplied.
    const std::vector<uint32_t> spriteHd{0xFF102030u, 0x80406080u, 0x00000000u, 0x40101010u};
    // Unlike the other pictures, this one is built with a fifth value, true. With it the sprite's
    // alpha is blended, as the expectations below show.
    const Picture spritePicture{spriteHd.data(), 2, 2, 2, true};
    // Worked for the alpha-128 pixel over red 200: 0x40 + (200 * 127 + 127) / 255 = 64 + 100 =
    // 164. The +127 rounds, and any sum over 255 is clamped.
    const auto over = [](uint32_t top, uint32_t bottom) {
        const uint32_t a = top >> 24;
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const uint32_t c = ((top >> shift) & 0xFF) + (((bottom >> shift) & 0xFF) * (255 - a) + 127) / 255;
            out |= std::min<uint32_t>(c, 255) << shift;
        }
        return out;
    };

    // Layer 2 is the sprite and layer 1 the background. below names the layer beneath each pixel,
    // with 0 meaning none known.
    const struct {
        const char *beneath;
        const Picture *backgroundHd;
        // With the background's picture null, the blend uses palette index 3. With below 0, it
        // uses the sprite pixel's own index 1, which is (200, 100, 50).
        uint16_t below;
        uint32_t underColour;
    } cases[] = {
        {"the background's HD picture", &backgroundPicture, 1, under | 0xFF000000u},
        {"the background's original colour", nullptr, 1, xrgb.pack(90, 60, 30)},
        {"nothing known: the sprite pixel's own colour", &backgroundPicture, 0, xrgb.pack(200, 100, 50)},
    };
    for (const auto &c : cases) {
        Screen s(1, 1, palette);
        s.indices = {1};
        s.sources = {2};
        s.below = {c.below};
        s.layers.push_back(Layer{background.data(), 1, 1, 1, 0, 0, c.backgroundHd, nullptr});
        s.layers.push_back(Layer{sprite.data(), 1, 1, 1, 0, 0, &spritePicture, nullptr});
        s.compose();
        // At full alpha the sprite's pixel shows unchanged, whatever lies beneath.
        EXPECT_EQ(s.at(0, 0), 0xFF102030u) << c.beneath;
        // Sprite pixel i lies at output (i % 2, i / 2), row-major within the 2x2 block.
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(s.at(i % 2, i / 2), over(spriteHd[i], c.underColour)) << c.beneath << ", pixel " << i;
    }
}

} // namespace
