/*
 * Helpers over the data folder and the alerts on a scene. The folder is emptied except for TEMP,
 * files are written and read whole in binary, and listings come back sorted. Alert buttons and
 * widgets are tapped at their middle through clickAt.
 */
#include "FileMenuSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AlertViewLayer.h"
#include "DataFolders.h"
#include "MenuFixture.h"

namespace fs = std::filesystem;
using namespace cocos2d;

namespace menutest {

std::string freshDataFolder()
{
    const std::string folder = dataFolderPath();
    // Every top-level entry except TEMP is removed recursively; the folder itself stays.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "TEMP")
            fs::remove_all(entry.path());
    return folder;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads to the end in binary; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The names are sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<AlertViewLayer*> alertsIn(Node* scene)
{
    std::vector<AlertViewLayer*> out;
    // A null scene gives an empty list.
    if (scene)
        for (Node* child : scene->getChildren())
            if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
                out.push_back(alert);
    return out;
}

ui::Button* alertButton(AlertViewLayer* alert, int index)
{
    Node* panel = alert ? alert->getChildByTag(AlertViewLayer::kContentTag) : nullptr;
    if (!panel)
        return nullptr;
    // By scanning: the cancel button's tag -1 is the framework's "no tag".
    for (Node* child : panel->getChildren())
        if (auto* button = dynamic_cast<ui::Button*>(child); button && button->getTag() == index)
            return button;
    return nullptr;
}

void tap(Node* node)
{
    // A null node taps nothing, so a missing widget causes no click anywhere.
    if (!node)
        return;
    const Size& size = node->getContentSize();
    clickAt(node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
}

} // namespace menutest
