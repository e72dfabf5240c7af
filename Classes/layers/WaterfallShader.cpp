/*
 * Reads the waterfall program's vertex and fragment sources from their two files and makes a
 * program state of them; null when reading fails.
 */
#include "WaterfallShader.h"

#include <new>
#include <string>

#include "cocos2d/backend/ProgramState.h"

#include "ShaderSources.h"

cocos2d::backend::ProgramState* WaterfallShader::createProgramState()
{
    std::string vertexSource;
    std::string fragmentSource;
    if (!readShaderSources(kVertexShaderFile, kFragmentShaderFile, vertexSource, fragmentSource))
        return nullptr;
    return new (std::nothrow) cocos2d::backend::ProgramState(vertexSource, fragmentSource);
}
