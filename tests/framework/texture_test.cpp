// Images, textures, the texture cache and the renderer configuration,
// without a display: pixels are checked in the copies kept for upload.
#include "support/DrawingTestSupport.h"

#include "cocos2d/Configuration.h"
#include "cocos2d/Device.h"
#include "cocos2d/Director.h"
#include "cocos2d/Image.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/TextureCache.h"
#include "cocos2d/backend/TextureBackend.h"

#include <hpdf.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace cocos2d;

namespace {

// Builds width × height RGBA pixels, four bytes each, row by row; a 3 × 2 image gives 24 bytes,
// with pixel i at offset 4i.
std::vector<unsigned char> solid(int width, int height, Color4B colour)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    return pixels;
}

// Reads the pixel at column x, row y of tightly packed RGBA rows, starting at byte (y × width + x)
// × 4; for example (4,1) in an 8-wide image starts at byte 48. The cast makes the product a size_t
// rather than an int.
Color4B pixelOf(const std::vector<unsigned char>& rgba, int width, int x, int y)
{
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Checks that libharu, a second reader, accepts the PNG. The size is written out only when the
// image loads, and it is read before HPDF_Free frees the document along with the image it loaded.
bool harulLoads(const std::string& path, unsigned* width, unsigned* height)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_Image image = HPDF_LoadPngImageFromFile(pdf, path.c_str());
    // A non-null image alone is not taken as success; the document's error code must also be
    // clear.
    const bool loaded = image != nullptr && HPDF_GetError(pdf) == HPDF_OK;
    if (loaded) {
        *width = HPDF_Image_GetWidth(image);
        *height = HPDF_Image_GetHeight(image);
    }
    HPDF_Free(pdf);
    return loaded;
}

} // namespace

TEST(ImageTest, PngRoundTripsStraightAlphaAndWritesRgbThatLibharuLoads)
{
    // Alpha 128 makes every pixel half transparent, so a reader that premultiplied alpha would
    // change the red values.
    std::vector<unsigned char> pixels = solid(3, 2, Color4B(255, 0, 0, 128));
    // Byte 4 is the red of pixel 1, at (1,0), and byte 20 is the red of pixel 5, at (2,1); these
    // distinct values show that pixels keep their places.
    pixels[4] = 10; // second pixel's red
    pixels[20] = 7; // last pixel's red
    const std::string rgba = drawtest::scratchPath("rgba.png");
    drawtest::writeRgbaPng(rgba, 3, 2, pixels);
    Image read;
    ASSERT_TRUE(read.initWithImageFile(rgba)) << read.getError();
    ASSERT_EQ(read.getWidth(), 3);
    ASSERT_EQ(read.getHeight(), 2);
    // Equality with the bytes written means alpha stays straight: red 255 at alpha 128 reads back
    // as 255, not about 128.
    EXPECT_EQ(std::vector<unsigned char>(read.getData(), read.getData() + read.getDataLen()), pixels);

    const std::string rgb = drawtest::scratchPath("rgb.png");
    // Saved with the flag set to true, the file reads back with alpha 255 where it was 128, while
    // the red at (1,0) stays 10 instead of being scaled by the alpha that was dropped.
    ASSERT_TRUE(read.saveToFile(rgb, true));
    Image opaque;
    ASSERT_TRUE(opaque.initWithImageFile(rgb));
    EXPECT_EQ(pixelOf({opaque.getData(), opaque.getData() + opaque.getDataLen()}, 3, 1, 0), Color4B(10, 0, 0, 255));
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(harulLoads(rgb, &width, &height));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
}

TEST(ImageTest, BrokenOrMissingFilesFailWithAMessage)
{
    Image image;
    // A missing file must fail and leave a message for getError.
    EXPECT_FALSE(image.initWithImageFile(drawtest::scratchPath("missing.png")));
    EXPECT_FALSE(image.getError().empty());
    const std::string broken = drawtest::scratchPath("broken.png");
    // The bytes open like a PNG file but hold only text after that opening, so decoding cannot
    // succeed.
    std::ofstream(broken) << "\x89PNG\r\n\x1a\n not really";
    EXPECT_FALSE(image.initWithImageFile(broken));
    // After a failure, no pixel buffer is left behind.
    EXPECT_EQ(image.getData(), nullptr);
    // A failed write leaves nothing behind.
    Image pixels;
    ASSERT_TRUE(pixels.initWithRawData(solid(1, 1, Color4B::WHITE).data(), 4, 1, 1));
    // The folder does not exist, so the write cannot create its file and returns false.
    EXPECT_FALSE(pixels.saveToFile(drawtest::scratchPath("no/such/folder/x.png")));
}

// A PNG is an image only whole: cut short anywhere, or with a chunk's
// checksum wrong, it is none and says why, also where every pixel came
// through (all that is lost lies after the last image data).
TEST(ImageTest, APngThatIsNotWholeIsNoImage)
{
    const std::string path = drawtest::scratchPath("whole.png");
    drawtest::writeRgbaPng(path, 3, 2, solid(3, 2, Color4B(255, 0, 0, 128)));
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string endDamaged = whole;
    // XOR with 0x55 changes the last byte, which belongs to the checksum of the closing chunk, so
    // the pixel data itself stays intact.
    endDamaged.back() = static_cast<char>(endDamaged.back() ^ 0x55); // the closing chunk's checksum
    struct Damage {
        const char* name;
        std::string bytes;
        const char* said;
    };
    // The IEND chunk is 12 bytes (length, type and checksum), so cutting 12 bytes removes exactly
    // that chunk, and cutting 20 also takes the 8 bytes before it. Each case pairs damaged bytes
    // with a fragment the error message must contain.
    const Damage damages[] = {
        {"cut in its image data", whole.substr(0, whole.size() - 20), "broken PNG: "},
        {"cut before its closing chunk", whole.substr(0, whole.size() - 12), "ends before its IEND chunk"},
        {"with the closing chunk's checksum wrong", endDamaged, "checksum of its IEND chunk does not match"},
    };
    Image image;
    // The undamaged bytes must load, so each failure below comes from its own damage alone.
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const unsigned char*>(whole.data()), whole.size()))
        << image.getError();
    for (const Damage& damage : damages) {
        Image damaged;
        EXPECT_FALSE(
            damaged.initWithImageData(reinterpret_cast<const unsigned char*>(damage.bytes.data()), damage.bytes.size()))
            << damage.name;
        // A rejected image keeps no data, even when every pixel was decoded before the damage was
        // found.
        EXPECT_EQ(damaged.getData(), nullptr) << damage.name;
        EXPECT_NE(damaged.getError().find(damage.said), std::string::npos) << damage.name << ": " << damaged.getError();
    }
}

TEST(Texture2DTest, KeepsPixelsUntilDrawnAndUpdatesSubRectangles)
{
    auto* texture = new Texture2D();
    const std::vector<unsigned char> zero(8 * 4 * 4, 0);
    // 8 × 4 pixels of 4 bytes each need 128 bytes, which the all-zero buffer gives exactly.
    ASSERT_TRUE(texture->initWithData(zero.data(), static_cast<ssize_t>(zero.size()), backend::PixelFormat::RGBA8888,
                                      8, 4, Size(8, 4)));
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->getPixelsHigh(), 4);
    EXPECT_EQ(texture->getContentSize(), Size(8, 4));
    EXPECT_EQ(texture->getMaxS(), 1);
    texture->setMaxS(0.25f);
    texture->setMaxT(0);
    EXPECT_EQ(texture->getMaxS(), 0.25f);
    EXPECT_EQ(texture->getMaxT(), 0);
    // An all-zero texture holds no copy of its pixels.
    EXPECT_TRUE(texture->getBackendTexture()->getPendingPixels().empty());

    const std::vector<unsigned char> blue = solid(3, 2, Color4B(0, 0, 255, 255));
    // Writes a 3 × 2 block at (4,1), covering columns 4 to 6 of rows 1 and 2. The pending pixels
    // then hold a full 128-byte copy with the block placed inside it.
    ASSERT_TRUE(texture->updateWithData(blue.data(), 4, 1, 3, 2));
    const auto& pending = texture->getBackendTexture()->getPendingPixels();
    ASSERT_EQ(pending.size(), 8u * 4 * 4);
    EXPECT_EQ(pixelOf(pending, 8, 4, 1), Color4B(0, 0, 255, 255));
    EXPECT_EQ(pixelOf(pending, 8, 6, 2), Color4B(0, 0, 255, 255));
    // This pixel and the next two lie one step left of, right of and below the block, and must
    // stay zero.
    EXPECT_EQ(pixelOf(pending, 8, 3, 1), Color4B(0, 0, 0, 0));
    EXPECT_EQ(pixelOf(pending, 8, 7, 1), Color4B(0, 0, 0, 0));
    EXPECT_EQ(pixelOf(pending, 8, 4, 3), Color4B(0, 0, 0, 0));
    // Rectangles outside the texture are refused.
    EXPECT_FALSE(texture->updateWithData(blue.data(), 6, 0, 3, 2));
    EXPECT_FALSE(texture->updateWithData(blue.data(), 0, 3, 3, 2));
    EXPECT_FALSE(texture->updateWithData(nullptr, 0, 0, 1, 1));
    // Too little data for the size is refused.
    EXPECT_FALSE(texture->initWithData(zero.data(), 10, backend::PixelFormat::RGBA8888, 8, 4, Size(8, 4)));
    texture->release();
}

TEST(Texture2DTest, OneBytePixelsOfAnIntensityTexture)
{
    auto* texture = new Texture2D();
    const std::vector<unsigned char> one(5 * 3, 0);
    // I8 holds one byte per pixel, so 5 × 3 pixels need 15 bytes, and 14 are refused.
    EXPECT_FALSE(texture->initWithData(one.data(), 14, backend::PixelFormat::I8, 5, 3, Size(5, 3)));
    ASSERT_TRUE(texture->initWithData(one.data(), 15, backend::PixelFormat::I8, 5, 3, Size(5, 3)));
    EXPECT_EQ(texture->getPixelFormat(), backend::PixelFormat::I8);
    const unsigned char codes[] = {7, 8, 9, 10};
    // The 2 × 2 block at (3,1) fills row 1 at offsets 5 + 3 = 8 and 9 with 7 and 8, and row 2 at
    // offsets 13 and 14 with 9 and 10, as the expected list shows.
    ASSERT_TRUE(texture->updateWithData(codes, 3, 1, 2, 2));
    // 4 + 2 = 6 passes the width of 5; the comparison below shows the refused call changed
    // nothing.
    EXPECT_FALSE(texture->updateWithData(codes, 4, 1, 2, 2)) << "past the right edge";
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 0, 0, 0, 9, 10};
    EXPECT_EQ(texture->getBackendTexture()->getPendingPixels(), expected);
    texture->release();
}

TEST(Texture2DTest, TransparentPixelsOfAnImageTakeTheirNeighboursColour)
{
    // Opaque red at (1,1) in a transparent black 3 x 3 image.
    std::vector<unsigned char> pixels = solid(3, 3, Color4B(0, 0, 0, 0));
    // Offset (1 × 3 + 1) × 4 = 16 is the centre pixel; bytes 16 and 19 set its red and its alpha.
    pixels[(1 * 3 + 1) * 4 + 0] = 255;
    pixels[(1 * 3 + 1) * 4 + 3] = 255;
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), pixels.size(), 3, 3));
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(&image));
    const auto& pending = texture->getBackendTexture()->getPendingPixels();
    // The transparent corner takes the red of the opaque pixel next to it, while its own alpha
    // stays 0.
    EXPECT_EQ(pixelOf(pending, 3, 0, 0), Color4B(255, 0, 0, 0));
    EXPECT_EQ(pixelOf(pending, 3, 1, 1), Color4B(255, 0, 0, 255));
    texture->release();
}

TEST(TextureCacheTest, KeysByFullPathAndRereadsAfterRemoval)
{
    // The cache belongs to the shared Director, so the test removes its entry at the end for the
    // tests that follow.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::string path = drawtest::scratchPath("cached.png");
    drawtest::writeRgbaPng(path, 2, 2, solid(2, 2, Color4B(255, 0, 0, 255)));
    Texture2D* first = cache->addImage(path);
    ASSERT_NE(first, nullptr);
    // The same path returns the same texture rather than a second load.
    EXPECT_EQ(cache->addImage(path), first);
    EXPECT_EQ(cache->getTextureForKey(path), first);
    EXPECT_EQ(pixelOf(first->getBackendTexture()->getPendingPixels(), 2, 0, 0), Color4B(255, 0, 0, 255));

    // The screenshot case: the file is rewritten, the old texture dropped.
    drawtest::writeRgbaPng(path, 2, 2, solid(2, 2, Color4B(0, 255, 0, 255)));
    // Without this removal, addImage would return the red texture even though the file now holds
    // green.
    cache->removeTextureForKey(path);
    EXPECT_EQ(cache->getTextureForKey(path), nullptr);
    Texture2D* second = cache->addImage(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pixelOf(second->getBackendTexture()->getPendingPixels(), 2, 1, 1), Color4B(0, 255, 0, 255));
    // A file that cannot be read gives nullptr.
    EXPECT_EQ(cache->addImage(drawtest::scratchPath("missing.png")), nullptr);
    cache->removeTextureForKey(path);
}

TEST(ConfigurationTest, MaxTextureSizeComesFromTestsThenEnvironment)
{
    // Each destroyInstance makes the next getInstance build the configuration again, reading the
    // environment at that point.
    Configuration::destroyInstance();
    unsetenv("TREVALO_MAX_TEXTURE_SIZE");
    // No window, no GL context: nothing known.
    EXPECT_EQ(Configuration::getInstance()->getValue("max_texture_size").asInt(), 0);

    Configuration::destroyInstance();
    setenv("TREVALO_MAX_TEXTURE_SIZE", "1024", 1);
    EXPECT_EQ(Configuration::getInstance()->getValue("max_texture_size").asInt(), 1024);
    // A value set in the configuration wins over the 1024 taken from the environment.
    Configuration::getInstance()->setValue("max_texture_size", Value(512));
    EXPECT_EQ(Configuration::getInstance()->getMaxTextureSize(), 512);

    Configuration::destroyInstance();
    // A value that is not a number gives 0, just as having no variable does.
    setenv("TREVALO_MAX_TEXTURE_SIZE", "lots", 1);
    EXPECT_EQ(Configuration::getInstance()->getValue("max_texture_size").asInt(), 0);
    // The variable and the instance are cleared so later tests start without them.
    unsetenv("TREVALO_MAX_TEXTURE_SIZE");
    Configuration::destroyInstance();
}

TEST(DeviceTest, DpiWithoutADisplayIsTheDefault)
{
    // With no display to ask, the device reports the default of 96.
    EXPECT_EQ(Device::getDPI(), 96);
}
