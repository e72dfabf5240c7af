#pragma once
// The resources the start cannot go without: the two fonts every label is
// drawn with, the texts of the user's language, the graphs' shaders, and
// the images that the menu bar, its replay bar, the main scene, its graph
// layers and popovers and an alert (the start may show one) make as they
// first appear, in any view the settings restore. A sprite or a label
// whose file is missing would be null where the start uses it, or the
// window would show no text, so the start reads each of them before it
// changes anything and ends, naming the one it could not read, where one
// is missing or damaged.
#include <string>
#include <vector>

#include "cocos2d.h"

class StartResources {
public:
    // A resource that cannot be used, by its full path, with the system's
    // reason (or why its content is not what it should be).
    struct Unreadable {
        std::string path;
        std::string reason;
    };

    // The files, relative to the resource root, for the user's `language`.
    static std::vector<std::string> files(cocos2d::LanguageType language);

    // Those of `files` under `root` (ending with '/') that cannot be read
    // whole, are empty, or, for an image or a font, do not read as one (a
    // PNG's signature and header, a font's tables and Unicode map); in the
    // order of `files`.
    static std::vector<Unreadable> unreadable(const std::string& root, const std::vector<std::string>& files);
};
