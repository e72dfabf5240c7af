#pragma once
// One unit of work for the renderer. Nodes own their commands and queue them
// during visit(); the renderer runs them, sorted by global z-order and in
// queue order within one z, when the frame is rendered. Subclasses put
// their GL work in execute(); each command binds the GL state it needs.
namespace cocos2d {

class Renderer;

class RenderCommand {
public:
    enum class Type { UNKNOWN_COMMAND, CALLBACK_COMMAND, CUSTOM_COMMAND, TRIANGLES_COMMAND, QUAD_COMMAND };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    void setGlobalOrder(float order) { _globalOrder = order; }

    virtual void execute(Renderer* renderer) = 0;

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type;
    float _globalOrder = 0.0f;
};

} // namespace cocos2d
