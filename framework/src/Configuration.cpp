/*
 * Holds a process-wide key/value map that is created on first use and reset by destroyInstance. A
 * lookup returns the stored value or the caller's default. The exception is max_texture_size: on
 * its first miss it is taken from an environment variable or, once a GL context is ready, from the
 * driver, and then cached in the map.
 */
#include "cocos2d/Configuration.h"

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

namespace cocos2d {

namespace {

const char* const MAX_TEXTURE_SIZE = "max_texture_size";

std::unique_ptr<Configuration>& instance()
{
    static std::unique_ptr<Configuration> configuration;
    return configuration;
}

// Returns 0 to mean unset. Empty text, trailing characters as in "4096px", zero, negatives and
// values above 1048576 are all rejected.
int maxTextureSizeFromEnvironment()
{
    const char* text = std::getenv("TREVALO_MAX_TEXTURE_SIZE");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= (1 << 20) ? static_cast<int>(value) : 0;
}

} // namespace

Configuration* Configuration::getInstance()
{
    auto& configuration = instance();
    if (!configuration)
        configuration.reset(new Configuration());
    return configuration.get();
}

void Configuration::destroyInstance()
{
    instance().reset();
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto found = _values.find(key);
    if (found != _values.end())
        return found->second;
    if (key == MAX_TEXTURE_SIZE) {
        // The cache is written from a const method. A default that is returned is not stored, so
        // later calls try again.
        auto& values = const_cast<ValueMap&>(_values);
        if (const int fromEnvironment = maxTextureSizeFromEnvironment())
            return values[key] = Value(fromEnvironment);
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view && view->isOpenGLReady()) {
            GLint size = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
            if (size > 0)
                return values[key] = Value(static_cast<int>(size));
        }
    }
    return defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value)
{
    _values[key] = value;
}

} // namespace cocos2d
