/*
 * Reads vertex and fragment shader text by full resource path, preferring text kept in a
 * process-wide map keyed by that path over a file read. keepShaderSource fills the map, and
 * readShaderSources resolves both names before fetching either, so a name that resolves to no path
 * fails before any text is read.
 */
#include "ShaderSources.h"

#include <map>
#include <utility>

#include "cocos2d/FileUtils.h"

namespace {

std::map<std::string, std::string>& keptSources()
{
    // A function-local static, built on first use, so the map exists before any caller touches it.
    static std::map<std::string, std::string> sources;
    return sources;
}

// The text of the shader file at `fullPath`, kept or read; empty when it
// cannot be read.
std::string sourceAt(const std::string& fullPath)
{
    if (const std::string* kept = keptShaderSource(fullPath))
        return *kept;
    return cocos2d::FileUtils::getInstance()->getStringFromFile(fullPath);
}

} // namespace

bool readShaderSources(const char* vertexFile, const char* fragmentFile, std::string& vertexSource,
                       std::string& fragmentSource)
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string vertexPath = files->fullPathForFilename(vertexFile);
    const std::string fragmentPath = files->fullPathForFilename(fragmentFile);
    if (vertexPath.empty() || fragmentPath.empty())
        return false;
    std::string vertex = sourceAt(vertexPath);
    std::string fragment = sourceAt(fragmentPath);
    if (vertex.empty() || fragment.empty())
        return false;
    vertexSource = std::move(vertex);
    fragmentSource = std::move(fragment);
    return true;
}

void keepShaderSource(const std::string& fullPath, std::string text)
{
    // A second call for the same path replaces the earlier text.
    keptSources()[fullPath] = std::move(text);
}

const std::string* keptShaderSource(const std::string& fullPath)
{
    const auto found = keptSources().find(fullPath);
    return found == keptSources().end() ? nullptr : &found->second;
}
