#pragma once
// What the tests of the file menus share: a clean data folder, files in it,
// the alerts on a scene and taps on their buttons and on widgets.
#include <string>
#include <vector>

#include "cocos2d.h"
#include "ui/CocosGUI.h"

class AlertViewLayer;

namespace menutest {

// The data folder emptied of everything but its TEMP folder (the live
// capture database); its path, ending with '/'.
std::string freshDataFolder();
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::string& folder);

// The alerts on `scene`, oldest first.
std::vector<AlertViewLayer*> alertsIn(cocos2d::Node* scene);
// The alert's button of an answer index (-1 the cancel button); null when
// it has none.
cocos2d::ui::Button* alertButton(AlertViewLayer* alert, int index);
// A click at the middle of a node, through the view's mouse input.
void tap(cocos2d::Node* node);

} // namespace menutest
