#pragma once
// Renderer limits and settings, by key.
//
// "max_texture_size" is GL_MAX_TEXTURE_SIZE once a window (and so a GL
// context) exists. The environment variable TREVALO_MAX_TEXTURE_SIZE
// overrides it (end-to-end runs keep textures small), and setValue
// overrides both (tests). Without either and before a context exists the
// value is null, which reads as 0.
#include "cocos2d/Value.h"

#include <string>

namespace cocos2d {

class Configuration {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    int getMaxTextureSize() const { return getValue("max_texture_size").asInt(); }

private:
    Configuration() = default;
    ValueMap _values;
};

} // namespace cocos2d
