#include "WaterfallShader.h"

#include <new>
#include <string>

#include "cocos2d/FileUtils.h"
#include "cocos2d/backend/ProgramState.h"

cocos2d::backend::ProgramState* WaterfallShader::createProgramState()
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string vertexPath = files->fullPathForFilename("shaders/WaterfallShader.vsh");
    const std::string fragmentPath = files->fullPathForFilename("shaders/WaterfallShader.fsh");
    if (vertexPath.empty() || fragmentPath.empty())
        return nullptr;
    const std::string vertexSource = files->getStringFromFile(vertexPath);
    const std::string fragmentSource = files->getStringFromFile(fragmentPath);
    if (vertexSource.empty() || fragmentSource.empty())
        return nullptr;
    return new (std::nothrow) cocos2d::backend::ProgramState(vertexSource, fragmentSource);
}
