#pragma once

#include <string>

namespace cocos2d {

// Where a widget's image came from: its file (and a plist, unused here);
// type 0 is a local file. An empty file means no image.
struct ResourceData {
    int type = 0;
    std::string file;
    std::string plist;

    ResourceData() = default;
    ResourceData(int iType, const std::string& sFile, const std::string& sPlist)
        : type(iType), file(sFile), plist(sPlist)
    {
    }
};

} // namespace cocos2d
