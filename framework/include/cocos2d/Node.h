#pragma once
// The scene-graph element: transform, children ordered by local z-order and
// order of addition, opacity and colour with optional cascade, lifecycle
// (onEnter/onExit/cleanup), per-frame updates and actions.
//
// Nodes make no GL call: draw() only queues render commands.
#include <cstdint>
#include <functional>
#include <string>

#include "cocos2d/Color3B.h"
#include "cocos2d/Macros.h"
#include "cocos2d/Mat4.h"
#include "cocos2d/Rect.h"
#include "cocos2d/Ref.h"
#include "cocos2d/Size.h"
#include "cocos2d/Vec2.h"
#include "cocos2d/Vector.h"

namespace cocos2d {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class Touch;

class Node : public Ref {
public:
    static const int INVALID_TAG = -1;

    // Flags passed down visit() and draw().
    enum {
        FLAGS_TRANSFORM_DIRTY = (1 << 0),
        FLAGS_CONTENT_SIZE_DIRTY = (1 << 1),
        FLAGS_DIRTY_MASK = (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY),
    };

    static Node* create();

    virtual bool init();

    // --- children -----------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::size_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent) { _parent = parent; }
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    // The scene this node is attached to, or null.
    Scene* getScene() const;

    // Detaching runs onExit when the node is running; with cleanup the node
    // also loses its actions, scheduled callbacks and event listeners.
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts by local z-order, then by order of addition.
    virtual void sortAllChildren();

    // --- ordering -----------------------------------------------------
    virtual void setLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual void setGlobalZOrder(float globalZOrder) { _globalZOrder = globalZOrder; }
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    unsigned int getOrderOfArrival() const { return _orderOfArrival; }

    // --- identity -----------------------------------------------------
    virtual void setTag(int tag) { _tag = tag; }
    virtual int getTag() const { return _tag; }
    virtual void setName(const std::string& name) { _name = name; }
    virtual const std::string& getName() const { return _name; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual void* getUserData() { return _userData; }

    // --- geometry -----------------------------------------------------
    virtual void setPosition(const Vec2& position);
    virtual void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    // When true the node's bottom-left corner sits at its position; the
    // anchor point then only centres rotation and scale.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual float getScale() const { return _scaleX; }
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    // Degrees, clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotation; }
    virtual void setVisible(bool visible)
    {
        if (_visible == visible)
            return;
        // Asked while the node is (or is about to be) shown.
        if (!visible)
            noteChange();
        _visible = visible;
        if (visible)
            noteChange();
    }
    virtual bool isVisible() const { return _visible; }

    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;

    virtual const Mat4& getNodeToParentTransform() const;
    virtual Mat4 getParentToNodeTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // --- opacity and colour ---------------------------------------------
    virtual void setOpacity(uint8_t opacity);
    virtual uint8_t getOpacity() const { return _realOpacity; }
    // Own opacity times the cascaded opacity of the parents.
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void setCascadeColorEnabled(bool enabled);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setOpacityModifyRGB(bool value) { _opacityModifyRGB = value; }
    virtual bool isOpacityModifyRGB() const { return _opacityModifyRGB; }

    // --- input --------------------------------------------------------
    // A modal node (a dialog, the dimmed layer under open menus) owns the
    // input that is not a touch it takes itself: while it runs and is
    // visible, keys, typed text and the desktop's wheel (its steps and its
    // pinch, GLView::handleMouseScroll) reach only the listeners of the
    // topmost modal node and of its descendants (a text entry or a list in
    // a menu), or none.
    void setModal(bool modal) { _modal = modal; }
    bool isModal() const { return _modal; }

    // --- lifecycle ----------------------------------------------------
    // Resumes this node's actions, scheduled callbacks and listeners.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish() {}
    // Pauses them.
    virtual void onExit();
    virtual void onExitTransitionDidStart() {}
    // Stops actions, unschedules callbacks and removes listeners, for this
    // node and its children.
    virtual void cleanup();
    virtual bool isRunning() const { return _running; }

    // --- drawing ------------------------------------------------------
    // Visits children with negative z, draws itself, then visits the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // Queues this node's own render commands.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // The last model-view transform computed by visit().
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // --- scheduling ---------------------------------------------------
    virtual void update(float delta);
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                  float delay, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pause or resume this node's actions, callbacks and listeners.
    virtual void pause();
    virtual void resume();

    // --- actions ------------------------------------------------------
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    std::size_t getNumberOfRunningActions() const;

    // --- services -----------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

protected:
    Node();
    ~Node() override;

    // Called whenever the displayed colour or opacity changed; drawing
    // nodes refresh their vertex colours here.
    virtual void updateColor() {}
    void markTransformDirty()
    {
        _transformDirty = true;
        _transformUpdated = true;
        noteChange();
    }
    // Something this node shows changed: the next frame is drawn
    // (Director::noteChange), unless the node is not on screen (not in the
    // running scene, or it or a parent hidden): a change there shows when
    // the node does, and showing it draws a frame.
    void noteChange() const;
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);

    Node* _parent = nullptr;
    Vector<Node*> _children;
    bool _reorderChildDirty = false;
    int _localZOrder = 0;
    unsigned int _orderOfArrival = 0;
    float _globalZOrder = 0.0f;
    int _tag = INVALID_TAG;
    std::string _name;
    void* _userData = nullptr;

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    bool _contentSizeDirty = true;
    bool _ignoreAnchorPointForPosition = false;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    bool _visible = true;

    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    // Changed since the last visit (reported to draw() as a flag).
    bool _transformUpdated = true;
    Mat4 _modelViewTransform;

    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
    Color3B _realColor = Color3B::WHITE;
    Color3B _displayedColor = Color3B::WHITE;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;
    bool _opacityModifyRGB = false;

    bool _running = false;
    bool _modal = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
};

} // namespace cocos2d
