// The built images: every manifest entry exists, every image is an 8-bit
// non-interlaced RGBA PNG that keeps the geometry rules its manifest line
// names, and every ".png" literal of the code names a manifest entry.
#include "support/AssetTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace assettest;

namespace {

// Header fields are kept apart from the pixels because libpng's simplified API converts everything
// to RGBA, so the decoded pixels no longer show the file's own format.
struct Png {
    unsigned width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<unsigned char> rgba;
    // Four bytes per pixel in row-major order; x and y are not range-checked.
    const unsigned char* at(unsigned x, unsigned y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Header fields straight from the IHDR chunk, pixels through libpng.
bool loadPng(const std::string& path, Png& png, std::string& error)
{
    std::string bytes;
    // 33 bytes is the 8-byte PNG signature plus the IHDR chunk's 4-byte length, 4-byte type, 13
    // bytes of data and 4-byte CRC; IHDR must be the first chunk, so its type sits at offset 12.
    if (!readFile(path, bytes) || bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0
        || bytes.compare(12, 4, "IHDR") != 0) {
        error = "not a PNG file";
        return false;
    }
    auto u8 = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // IHDR data starts at offset 16 with width and height (4 bytes each), so bit depth is at 24,
    // colour type at 25 and, after compression and filter, interlace at 28.
    png.bitDepth = u8(24);
    png.colourType = u8(25);
    png.interlace = u8(28);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return false;
    }
    // The requested format is set after the header is read and before decoding, so any input is
    // converted to 8-bit RGBA and PNG_IMAGE_SIZE gives width times height times 4 bytes.
    image.format = PNG_FORMAT_RGBA;
    png.width = image.width;
    png.height = image.height;
    png.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 asks for tightly packed rows, which is what at() assumes.
    if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    return true;
}

bool samePixel(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, 4) == 0; }

// Keeps only entries of the given kind, in manifest order.
std::vector<ManifestEntry> entriesOfKind(const std::string& kind)
{
    std::vector<ManifestEntry> out;
    for (ManifestEntry& e : readManifest())
        if (e.kind == kind)
            out.push_back(std::move(e));
    return out;
}

TEST(AssetManifest, EveryEntryExistsAfterTheBuild)
{
    const std::vector<ManifestEntry> entries = readManifest();
    // A manifest that reads as empty or nearly empty fails here instead of letting the loop pass
    // trivially.
    ASSERT_GT(entries.size(), 80u);
    for (const ManifestEntry& e : entries) {
        const fs::path path = fs::path(resourceRoot()) / e.path;
        if (e.kind == "image" || e.kind == "font" || e.kind == "text") {
            EXPECT_TRUE(fs::is_regular_file(path) && fs::file_size(path) > 0) << e.path;
        } else if (e.kind == "folder") {
            EXPECT_TRUE(fs::is_directory(path)) << e.path;
        } else {
            // Fragment and runtime entries have no file of their own to check.
            EXPECT_TRUE(e.kind == "fragment" || e.kind == "runtime") << "unknown kind " << e.kind;
        }
    }
}

TEST(AssetManifest, EverySvgSourceIsListed)
{
    std::set<std::string> listed;
    for (const ManifestEntry& e : entriesOfKind("image"))
        listed.insert(e.path);
    const fs::path art = fs::path(sourceRoot()) / "Resources/art";
    for (const auto& f : fs::recursive_directory_iterator(art)) {
        if (f.path().extension() != ".svg") {
            continue;
        }
        // For example art/a/b.svg becomes "a/b.png", which must be listed as "res/a/b.png".
        const std::string name = fs::relative(f.path(), art).replace_extension(".png").generic_string();
        EXPECT_EQ(listed.count("res/" + name), 1u) << f.path() << " is built by nobody: add it to assets.manifest";
    }
}

TEST(AssetManifest, EveryPngLiteralOfTheCodeIsListed)
{
    std::set<std::string> known;
    for (const ManifestEntry& e : readManifest()) {
        if (e.kind == "image") {
            known.insert(e.path);                                  // "res/pdf/kestrova_logo.png"
            // "res/x/y.png" is also known as "x/y.png"; a path with no slash yields npos plus 1,
            // which is 0, so the whole path is inserted again.
            known.insert(e.path.substr(e.path.find('/') + 1));     // found through the search paths
        } else if (e.kind == "fragment" || e.kind == "runtime") {
            known.insert(e.path);
        }
    }
    for (const Literal& literal : codeLiterals({"Classes", "platform", "framework/src", "framework/include"})) {
        const std::string& s = literal.text;
        // Only literals of at least four characters ending in ".png" are checked; the set holds
        // each name once, so the count is 0 or 1.
        if (s.size() >= 4 && s.compare(s.size() - 4, 4, ".png") == 0) {
            EXPECT_EQ(known.count(s), 1u) << literal.file << ": \"" << s << "\" is not in assets.manifest";
        }
    }
}

TEST(AssetManifest, FragmentsAreEndingsOfListedImages)
{
    const std::vector<ManifestEntry> images = entriesOfKind("image");
    for (const ManifestEntry& fragment : entriesOfKind("fragment")) {
        const std::string& f = fragment.path;
        // An image uses a fragment when its path ends with the fragment and is strictly longer
        // than it.
        const size_t uses = std::count_if(images.begin(), images.end(), [&](const ManifestEntry& e) {
            return e.path.size() > f.size() && e.path.compare(e.path.size() - f.size(), f.size(), f) == 0;
        });
        EXPECT_GT(uses, 0u) << f;
    }
}

class BuiltImage : public ::testing::TestWithParam<ManifestEntry> {};

TEST_P(BuiltImage, IsEightBitRgbaAndKeepsItsGeometryRules)
{
    const ManifestEntry& e = GetParam();
    Png png;
    std::string error;
    ASSERT_TRUE(loadPng(resourceRoot() + "/" + e.path, png, error)) << e.path << ": " << error;
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 6) << "not RGBA";
    EXPECT_EQ(png.interlace, 0);
    const unsigned w = png.width, h = png.height;
    const auto& c = e.checks;

    // The checks map holds the options of this entry's manifest line; numeric values go through
    // stoul, which throws on text that is not a number.
    if (c.count("max-height")) {
        EXPECT_LE(h, static_cast<unsigned>(std::stoul(c.at("max-height"))));
    }
    if (c.count("height")) {
        EXPECT_EQ(h, static_cast<unsigned>(std::stoul(c.at("height"))));
    }
    if (c.count("even")) {
        EXPECT_EQ(w % 2, 0u);
        EXPECT_EQ(h % 2, 0u);
    }

    // Tinted artwork: transparent pixels white (no dark fringe when scaled);
    // visible pixels white, or grey shades where the manifest allows them.
    if (c.count("tint") || c.count("neutral-tint")) {
        size_t wrong = 0;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                const unsigned char* p = png.at(x, y);
                const bool grey = p[0] == p[1] && p[1] == p[2];
                // Transparent pixels must be pure white (sum 765, three times 255); visible pixels
                // must be white for "tint" and any grey for "neutral-tint", so (128, 128, 128,
                // 255) passes only the latter.
                if ((p[3] == 0 && p[0] + p[1] + p[2] != 765) || (p[3] != 0 && !(c.count("tint") ? p[0] == 255 && grey : grey)))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u) << "pixels that would not take the tint cleanly";
    }

    // Nine-slice with the default insets: the middle third of every row and
    // of every column is one colour, so stretching never distorts the corners.
    if (c.count("nine-slice")) {
        // With w = 30, x0 = 10 and x1 = 20, so columns 10 to 19 of each row must all equal column
        // 10; with w = 31, x1 is 21.
        const unsigned x0 = w / 3, x1 = w - w / 3, y0 = h / 3, y1 = h - h / 3;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = x0; x < x1; ++x) {
                ASSERT_TRUE(samePixel(png.at(x, y), png.at(x0, y))) << "row " << y << " varies in its middle third";
            }
        }
        for (unsigned x = 0; x < w; ++x) {
            for (unsigned y = y0; y < y1; ++y) {
                ASSERT_TRUE(samePixel(png.at(x, y), png.at(x, y0))) << "column " << x << " varies in its middle third";
            }
        }
    }

    // Menu-bar buttons: the title is drawn over the lower quarter, so the
    // lower part of the image stays plain (the last column may hold the
    // separator between neighbouring buttons).
    if (c.count("bar-title")) {
        // From 60% of the height down, e.g. rows 30 to 49 of a 50-row image, every pixel but the
        // last column must equal the bottom-left pixel.
        for (unsigned y = h * 6 / 10; y < h; ++y) {
            for (unsigned x = 0; x + 1 < w; ++x) {
                ASSERT_TRUE(samePixel(png.at(x, y), png.at(0, h - 1))) << "artwork at (" << x << ", " << y << ")";
            }
        }
        size_t ink = 0;
        // Above half the height, starting at row 4, more than 100 pixels must differ from that
        // background colour.
        for (unsigned y = 4; y < h / 2; ++y)
            for (unsigned x = 0; x + 1 < w; ++x)
                ink += !samePixel(png.at(x, y), png.at(0, h - 1));
        EXPECT_GT(ink, 100u) << "no icon in the upper part";
    }
}

std::string imageName(const ::testing::TestParamInfo<ManifestEntry>& info)
{
    // Drops the first four and the last four characters, e.g. "res/a/b-c.png" gives "a/b-c", then
    // turns every non-alphanumeric into an underscore, "a_b_c", since test names allow only
    // letters, digits and underscores.
    std::string name = info.param.path.substr(4, info.param.path.size() - 8);
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

// One test instance per image entry, with the manifest read when the instances are registered.
INSTANTIATE_TEST_SUITE_P(Manifest, BuiltImage, ::testing::ValuesIn(entriesOfKind("image")), imageName);

} // namespace
