#pragma once
// Textures loaded from image files, shared and kept by full path.
#include "cocos2d/Ref.h"

#include <string>
#include <unordered_map>

namespace cocos2d {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    TextureCache() = default;
    ~TextureCache() override;

    // The texture of an image file (a name the file utilities resolve, or a
    // full path), read on first use; null when the file is missing or is not
    // a readable PNG.
    Texture2D* addImage(const std::string& path);
    // Caches a texture made from decoded pixels under the given key.
    Texture2D* addImage(Image* image, const std::string& key);
    Texture2D* getTextureForKey(const std::string& key) const;

    // Forgets a texture, so the next addImage reads the file again (a file
    // rewritten in place). The key may be the name or the full path.
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    // Drops the textures no one but the cache holds.
    void removeUnusedTextures();

    std::size_t getTextureCount() const { return _textures.size(); }

private:
    std::string keyFor(const std::string& path) const;
    std::unordered_map<std::string, Texture2D*> _textures;
};

} // namespace cocos2d
