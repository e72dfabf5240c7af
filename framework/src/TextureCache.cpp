/*
 * Caches one Texture2D per resolved image path. addImage resolves the path, then either returns
 * the cached texture or decodes the file and keeps a new one; the remove functions drop the
 * cache's reference. The cache holds the reference that new gives each texture, so callers that
 * keep a texture must retain it.
 */
#include "cocos2d/TextureCache.h"

#include "cocos2d/Director.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/Image.h"
#include "cocos2d/Macros.h"
#include "cocos2d/Texture2D.h"

namespace cocos2d {

TextureCache* Director::getTextureCache() const
{
    // Lives as long as the process: textures must stay valid for nodes that
    // outlive a director reset in tests.
    static TextureCache* cache = new TextureCache();
    return cache;
}

TextureCache::~TextureCache()
{
    removeAllTextures();
}

std::string TextureCache::keyFor(const std::string& path) const
{
    // An empty path stays empty, which addImage refuses.
    if (path.empty())
        return path;
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    // A path the file utilities cannot resolve is its own key.
    return full.empty() ? path : full;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string key = keyFor(path);
    if (key.empty())
        return nullptr;
    if (Texture2D* cached = getTextureForKey(key))
        return cached;
    Image image;
    if (!image.initWithImageFile(key)) {
        CCLOG("TextureCache: %s", image.getError().c_str());
        return nullptr;
    }
    return addImage(&image, key);
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (!image || key.empty())
        return nullptr;
    if (Texture2D* cached = getTextureForKey(key))
        return cached;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    // The count left by new is the cache's reference.
    _textures[key] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto found = _textures.find(key);
    // A key given unresolved is also looked up in its resolved form.
    if (found == _textures.end())
        found = _textures.find(keyFor(key));
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto found = _textures.find(key);
    if (found == _textures.end())
        found = _textures.find(keyFor(key));
    if (found == _textures.end())
        return;
    found->second->release();
    _textures.erase(found);
}

void TextureCache::removeTexture(Texture2D* texture)
{
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeAllTextures()
{
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of one is the cache's own reference: nothing else holds the texture.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            // erase returns the next entry, so the loop moves on without using the erased
            // iterator.
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace cocos2d
