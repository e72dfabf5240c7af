#include "DataFolders.h"

#include "AppConstants.h"
#include "cocos2d.h"

namespace {

std::string ensureFolder(const std::string& path)
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isDirectoryExist(path))
        files->createDirectory(path);
    return path;
}

std::string writablePath()
{
    std::string path = cocos2d::FileUtils::getInstance()->getWritablePath();
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string dataFolderPath()
{
    return ensureFolder(writablePath() + AppConstants::kProductShortName + "/");
}

std::string tempFolderPath()
{
    return ensureFolder(writablePath() + AppConstants::kProductShortName + "/TEMP/");
}
