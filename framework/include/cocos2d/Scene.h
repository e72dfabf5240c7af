#pragma once
// The root of a drawn scene graph. Its content size is the window size.
#include "cocos2d/Node.h"

namespace cocos2d {

class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    Scene();
    ~Scene() override = default;
};

} // namespace cocos2d
