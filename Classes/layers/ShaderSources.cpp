#include "ShaderSources.h"

#include <utility>

#include "cocos2d/FileUtils.h"

bool readShaderSources(const char* vertexFile, const char* fragmentFile, std::string& vertexSource,
                       std::string& fragmentSource)
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string vertexPath = files->fullPathForFilename(vertexFile);
    const std::string fragmentPath = files->fullPathForFilename(fragmentFile);
    if (vertexPath.empty() || fragmentPath.empty())
        return false;
    std::string vertex = files->getStringFromFile(vertexPath);
    std::string fragment = files->getStringFromFile(fragmentPath);
    if (vertex.empty() || fragment.empty())
        return false;
    vertexSource = std::move(vertex);
    fragmentSource = std::move(fragment);
    return true;
}
