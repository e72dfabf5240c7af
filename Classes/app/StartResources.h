#pragma once
// The resources the start cannot go without: the two fonts every label is
// drawn with, the texts of the user's language, the graphs' shaders, and
// the images that the menu bar, its replay bar, the main scene, its graph
// layers and popovers and an alert (the start may show one) make as they
// first appear, in any view the settings restore. A sprite or a label
// whose file is missing would be null where the start uses it; one whose
// file is cut short or damaged would draw nothing, a label without glyphs
// blank, texts that do not parse every label as its key, a shader that
// does not compile no graph. So the start decodes each of them whole
// before it changes anything and ends, naming the one it could not use;
// and keeps what it decoded where the drawing takes it from, so that each
// is read and decoded once.
#include <string>
#include <vector>

#include "cocos2d.h"

namespace cocos2d {
namespace backend {
class Program;
}
} // namespace cocos2d

class StartResources {
public:
    // A resource that cannot be used, by its full path, with the system's
    // reason (or why its content is not what it should be).
    struct Unreadable {
        std::string path;
        std::string reason;
    };

    StartResources() = default;
    // Lets go of the programs it holds.
    ~StartResources();
    StartResources(const StartResources&) = delete;
    StartResources& operator=(const StartResources&) = delete;

    // The files, relative to the resource root, for the user's `language`.
    static std::vector<std::string> files(cocos2d::LanguageType language);

    // Reads each of `files` under `root` (ending with '/') whole and decodes
    // it, keeping what it decoded where the start takes it from: an image's
    // texture in the texture cache, a font's bytes for every size its
    // labels open (FontFreeType::keepFontFile), the texts for the
    // localization (Localization::adopt), a shader's text for the graphs'
    // layers (keepShaderSource). Returns those that cannot be read whole,
    // are empty, or do not decode whole: an image to its last chunk, a font
    // with all its tables and the glyphs of the texts and of printable
    // ASCII, the texts into a table; in the order of `files`.
    static std::vector<Unreadable> load(const std::string& root, const std::vector<std::string>& files);

    // Compiles and links the graphs' programs in the current GL context,
    // from the shaders `load` kept under `root`, and holds each, compiled,
    // in the program cache for as long as this object lives: every layer
    // that draws with it takes it from there. Returns the shaders that do
    // not compile, with the compiler's message (both where a program does
    // not link).
    std::vector<Unreadable> compilePrograms(const std::string& root);

private:
    std::vector<cocos2d::backend::Program*> _programs; // retained
};
