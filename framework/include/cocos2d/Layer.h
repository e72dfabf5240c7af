#pragma once
// A full-window container. It takes no touches of its own.
#include "cocos2d/Node.h"

namespace cocos2d {

class Layer : public Node {
public:
    static Layer* create();

    bool init() override;

protected:
    Layer();
    ~Layer() override = default;
};

} // namespace cocos2d
