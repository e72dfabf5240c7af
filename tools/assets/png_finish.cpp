// Turns a PNG rendered from an SVG source into the form the program loads:
// non-interlaced 8-bit RGBA, with the colour of every fully transparent pixel
// "bled" from its nearest visible neighbour (or set to white with --white).
//
// Why: textures are sampled with linear filtering and sprites are scaled and
// tinted, so the colour channels of invisible pixels leak into the edges of
// the visible ones. A renderer leaves them black, which shows as a dark
// fringe; white (for artwork that is tinted at run time) or the neighbour's
// own colour keeps the edges clean.
//
// Usage: png_finish [--white] <input.png> <output.png>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Image {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba; // width * height * 4
};

bool readPng(const std::string& path, Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        std::fprintf(stderr, "png_finish: cannot read %s: %s\n", path.c_str(), png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "png_finish: cannot decode %s: %s\n", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA; // 8 bits per channel, never interlaced
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "png_finish: cannot write %s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}

// Breadth-first flood from every visible pixel: each transparent pixel takes
// the colour of the visible pixel nearest to it (4-neighbourhood distance).
void bleedFromNeighbours(Image& image)
{
    const unsigned w = image.width, h = image.height;
    std::vector<char> done(static_cast<size_t>(w) * h, 0);
    std::deque<size_t> queue;
    for (size_t i = 0; i < done.size(); ++i) {
        if (image.rgba[i * 4 + 3] != 0) {
            done[i] = 1;
            queue.push_back(i);
        }
    }
    while (!queue.empty()) {
        const size_t i = queue.front();
        queue.pop_front();
        const unsigned x = static_cast<unsigned>(i % w), y = static_cast<unsigned>(i / w);
        const size_t next[4] = {x > 0 ? i - 1 : i, x + 1 < w ? i + 1 : i, y > 0 ? i - w : i, y + 1 < h ? i + w : i};
        for (size_t n : next) {
            if (done[n])
                continue;
            done[n] = 1;
            std::memcpy(&image.rgba[n * 4], &image.rgba[i * 4], 3);
            queue.push_back(n);
        }
    }
    // A wholly transparent image has no neighbour to copy from.
    for (size_t i = 0; i < done.size(); ++i) {
        if (!done[i])
            std::memset(&image.rgba[i * 4], 255, 3);
    }
}

void bleedWhite(Image& image)
{
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] == 0)
            std::memset(&image.rgba[i], 255, 3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool white = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--white") == 0)
            white = true;
        else
            files.emplace_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: png_finish [--white] <input.png> <output.png>\n");
        return 2;
    }
    Image image;
    if (!readPng(files[0], image))
        return 1;
    if (white)
        bleedWhite(image);
    else
        bleedFromNeighbours(image);
    return writePng(files[1], image) ? 0 : 1;
}
