/*
 * Implements the scene-graph node: each node holds its children and its own position, anchor,
 * scale, rotation, opacity and colour, and uses the director's scheduler, action manager and event
 * dispatcher fetched at construction. Adding a child sets its parent, z order and arrival order,
 * pushes down cascaded opacity and colour, and starts it if this node is running; removing
 * reverses this. Transforms are cached per node and rebuilt only when marked dirty. Visit walks
 * the tree each frame, drawing negative-z children before the node and the rest after, and visible
 * changes call noteChange to request a redraw.
 */
#include "cocos2d/Node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/Action.h"
#include "cocos2d/ActionManager.h"
#include "cocos2d/Director.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/Scene.h"
#include "cocos2d/Scheduler.h"
#include "cocos2d/Touch.h"

namespace cocos2d {

namespace {
// Shared counter stamped on a child whenever it is added or reordered; it breaks ties between
// equal z orders, so later arrivals draw later.
unsigned int s_globalOrderOfArrival = 0;

// Multiplies two 0..255 channels as fractions and rounds down: 128 with 128 gives 16384 / 255 =
// 64, and 255 leaves the other value as it is.
uint8_t scaleChannel(uint8_t own, uint8_t parent)
{
    return static_cast<uint8_t>(static_cast<unsigned int>(own) * parent / 255u);
}
} // namespace

Node::Node()
{
    // The three managers are fetched once and used for the node's whole life, including the
    // destructor.
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _actionManager = director->getActionManager();
    _eventDispatcher = director->getEventDispatcher();
}

Node::~Node()
{
    // Nothing may call into a destroyed node: drop what refers to it.
    _actionManager->removeAllActionsFromTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    _eventDispatcher->removeEventListenersForTarget(this);
    // Clearing each child's parent stops noteChange, getScene and world transforms from walking up
    // into this destroyed node.
    for (Node* child : _children)
        child->_parent = nullptr;
}

Node* Node::create()
{
    Node* node = new (std::nothrow) Node();
    return autoreleaseOnInit(node, node && node->init());
}

bool Node::init()
{
    return true;
}

// --- children -------------------------------------------------------------

void Node::addChild(Node* child)
{
    // A null child passes placeholder z and tag so that the three-argument overload's assert and
    // check can reject it.
    addChild(child, child ? child->_localZOrder : 0, child ? child->_tag : INVALID_TAG);
}

void Node::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->_tag : INVALID_TAG);
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    assert(child && "addChild: null child");
    assert(!child->_parent && "addChild: child already has a parent");
    // With asserts disabled, a null child, one that already has a parent, or this node itself is
    // silently ignored.
    if (!child || child->_parent || child == this)
        return;
    child->_tag = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    assert(child && "addChild: null child");
    assert(!child->_parent && "addChild: child already has a parent");
    if (!child || child->_parent || child == this)
        return;
    child->_name = name;
    insertChild(child, localZOrder);
}

// Asks the director for a redraw only when it matters: nothing is done if one is already pending,
// if this node is not running, or if it or any ancestor is hidden.
void Node::noteChange() const
{
    Director* director = Director::getInstance();
    if (director->needsRedraw() || !_running)
        return;
    for (const Node* node = this; node; node = node->_parent)
        if (!node->_visible)
            return;
    director->noteChange();
}

void Node::insertChild(Node* child, int localZOrder)
{
    _children.pushBack(child);
    child->_localZOrder = localZOrder;
    // A fresh arrival number puts the child after its siblings of the same z order once the
    // children are next sorted.
    child->_orderOfArrival = ++s_globalOrderOfArrival;
    _reorderChildDirty = true;
    child->setParent(this);
    child->markTransformDirty();
    // Without cascading the child sees a neutral 255 and white parent, so its displayed values
    // equal its own.
    child->updateDisplayedOpacity(_cascadeOpacityEnabled ? _displayedOpacity : 255);
    child->updateDisplayedColor(_cascadeColorEnabled ? _displayedColor : Color3B::WHITE);
    // Entering only when this node is running keeps onEnter and onExit paired; a child added to a
    // tree that is not running is entered later, along with its parent.
    if (_running)
        child->onEnter();
    noteChange();
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children)
        if (child->_tag == tag)
            return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    for (Node* child : _children)
        if (child->_name == name)
            return child;
    return nullptr;
}

Scene* Node::getScene() const
{
    const Node* node = this;
    while (node->_parent)
        node = node->_parent;
    // Returns null when the root of the tree is not a Scene, e.g. a node that was never added to
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    // Children of other nodes and repeated removals are ignored, so removing twice does nothing.
    if (!child || !_children.contains(child))
        return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup)
{
    // Keep the child alive until it is fully detached, whatever its
    // onExit or cleanup do.
    child->retain();
    // onExit runs only for a running parent, matching the onEnter in insertChild.
    if (_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    // With no parent, the displayed opacity and colour fall back to the node's own values.
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
    _children.eraseObject(child);
    child->release();
    noteChange();
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    // Iterates a copy since each detach erases from _children; the parent check skips a child that
    // an earlier child's onExit or cleanup already removed.
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this)
            detachChild(child, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child || child->_parent != this)
        return;
    child->_localZOrder = localZOrder;
    // Reordering also renews the arrival number, so the child moves behind the siblings that share
    // its new z order.
    child->_orderOfArrival = ++s_globalOrderOfArrival;
    _reorderChildDirty = true;
    noteChange();
}

void Node::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    // Orders by z, then by arrival; arrival numbers are unique, so the unstable std::sort still
    // gives one fixed order.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder)
            return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
}

void Node::setLocalZOrder(int localZOrder)
{
    if (_localZOrder == localZOrder)
        return;
    // With a parent the change goes through reorderChild, so the siblings get resorted and a frame
    // is requested.
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    else
        _localZOrder = localZOrder;
}

// --- geometry -------------------------------------------------------------

void Node::setPosition(const Vec2& position)
{
    if (_position == position)
        return;
    _position = position;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint == anchorPoint)
        return;
    _anchorPoint = anchorPoint;
    // The anchor in points is the fraction times the size: anchor (0.5, 0.5) on 100x50 gives (50,
    // 25); setContentSize keeps it in step.
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize == contentSize)
        return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
    _contentSizeDirty = true;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (_ignoreAnchorPointForPosition == ignore)
        return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX)
{
    setScale(scaleX, _scaleY);
}

void Node::setScaleY(float scaleY)
{
    setScale(_scaleX, scaleY);
}

void Node::setRotation(float rotation)
{
    if (_rotation == rotation)
        return;
    _rotation = rotation;
    markTransformDirty();
}

const Mat4& Node::getNodeToParentTransform() const
{
    // Rebuilt lazily on read; the setters only mark it dirty, so several changes in a row cost one
    // rebuild.
    if (_transformDirty) {
        Vec2 origin = _position;
        // With the anchor ignored, the position places the node's bottom-left corner; otherwise it
        // places the anchor. E.g. anchor (50, 25), position (200, 100), no rotation, scale 1:
        // local (0, 0) lands on (200, 100) when ignored, else on (150, 75).
        if (_ignoreAnchorPointForPosition)
            origin += _anchorPointInPoints;
        // translate(origin) * rotate * scale * translate(-anchor); the
        // rotation is clockwise in degrees.
        float radians = -CC_DEGREES_TO_RADIANS(_rotation);
        float c = std::cos(radians);
        float s = std::sin(radians);
        float ax = _anchorPointInPoints.x;
        float ay = _anchorPointInPoints.y;
        Mat4& t = _transform;
        t.setIdentity();
        t.m[0] = c * _scaleX;
        t.m[1] = s * _scaleX;
        t.m[4] = -s * _scaleY;
        t.m[5] = c * _scaleY;
        // Shifts the result so the local anchor lands on origin: m[12] is origin.x minus the
        // rotated, scaled anchor's x.
        t.m[12] = origin.x - (t.m[0] * ax + t.m[4] * ay);
        t.m[13] = origin.y - (t.m[1] * ax + t.m[5] * ay);
        _transformDirty = false;
    }
    return _transform;
}

Mat4 Node::getParentToNodeTransform() const
{
    return getNodeToParentTransform().getInversed();
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 transform = getNodeToParentTransform();
    // Each ancestor's matrix goes on the left, so the node's own transform applies first and the
    // root's last.
    for (const Node* p = _parent; p; p = p->_parent)
        transform = p->getNodeToParentTransform() * transform;
    return transform;
}

Mat4 Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // The AR variants measure from the anchor point instead of from the node's bottom-left corner.
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    return convertToNodeSpaceAR(touch->getLocation());
}

Rect Node::getBoundingBox() const
{
    // The content rectangle in the parent's space, widened to an axis-aligned box when the node is
    // rotated.
    return getNodeToParentTransform().transformRect(Rect(Vec2::ZERO, _contentSize));
}

// --- opacity and colour -----------------------------------------------------

void Node::setOpacity(uint8_t opacity)
{
    _realOpacity = opacity;
    // Only a cascading parent contributes; otherwise the parent counts as fully opaque.
    uint8_t parentOpacity = (_parent && _parent->isCascadeOpacityEnabled()) ? _parent->getDisplayedOpacity() : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // E.g. an own opacity of 128 under a cascading parent shown at 128 displays as 64.
    const uint8_t displayed = scaleChannel(_realOpacity, parentOpacity);
    // Unchanged, it changes nothing below either (their own changes come
    // through their own setters): setting the same opacity costs no work
    // and no frame.
    if (displayed == _displayedOpacity)
        return;
    noteChange();
    _displayedOpacity = displayed;
    updateColor();
    // Children are refreshed only while cascading, and each one stops where its own displayed
    // value does not change.
    if (_cascadeOpacityEnabled)
        for (Node* child : _children)
            child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (_cascadeOpacityEnabled == enabled)
        return;
    _cascadeOpacityEnabled = enabled;
    // Turning cascade off gives the children a neutral 255 parent, so they show their own opacity
    // again.
    for (Node* child : _children)
        child->updateDisplayedOpacity(enabled ? _displayedOpacity : 255);
}

void Node::setColor(const Color3B& color)
{
    _realColor = color;
    Color3B parentColor = (_parent && _parent->isCascadeColorEnabled()) ? _parent->getDisplayedColor() : Color3B::WHITE;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    const Color3B displayed(scaleChannel(_realColor.r, parentColor.r), scaleChannel(_realColor.g, parentColor.g),
                            scaleChannel(_realColor.b, parentColor.b));
    if (displayed == _displayedColor)
        return;
    noteChange();
    _displayedColor = displayed;
    updateColor();
    if (_cascadeColorEnabled)
        for (Node* child : _children)
            child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (_cascadeColorEnabled == enabled)
        return;
    _cascadeColorEnabled = enabled;
    // As with opacity, children recompute against this node's colour or against white.
    for (Node* child : _children)
        child->updateDisplayedColor(enabled ? _displayedColor : Color3B::WHITE);
}

// --- lifecycle --------------------------------------------------------------

void Node::onEnter()
{
    _running = true;
    // Works on a copy since a child's onEnter may add or remove siblings; the checks skip removed
    // children and ones already started.
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this && !child->_running)
            child->onEnter();
    // Scheduled callbacks, actions and listeners resume only after the whole subtree is running.
    resume();
}

void Node::onExit()
{
    // Pauses before clearing the running flag and before the children exit.
    pause();
    _running = false;
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this && child->_running)
            child->onExit();
}

void Node::cleanup()
{
    // Unlike onExit, this drops the node's actions, callbacks and listeners rather than pausing
    // them, and does so through the whole subtree.
    stopAllActions();
    unscheduleAllCallbacks();
    _eventDispatcher->removeEventListenersForTarget(this);
    Vector<Node*> children = _children;
    for (Node* child : children)
        child->cleanup();
}

void Node::pause()
{
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::resume()
{
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

// --- drawing ----------------------------------------------------------------

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    // A parent's dirty flags pass to every descendant, since a moved parent moves all of them.
    uint32_t flags = parentFlags;
    if (_transformUpdated)
        flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // The model-view matrix is rebuilt on every visit from the parent's matrix and this node's
    // cached local transform.
    _modelViewTransform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    std::size_t i = 0;
    // Children are sorted by z, so those below zero form a prefix drawn under this node and the
    // rest are drawn above it.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->_localZOrder >= 0)
            break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i)
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

// --- scheduling -------------------------------------------------------------

void Node::update(float) {}

void Node::scheduleUpdateWithPriority(int priority)
{
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    _scheduler->unscheduleUpdate(this);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key)
{
    schedule(callback, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key)
{
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                    float delay, const std::string& key)
{
    _scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key)
{
    _scheduler->schedule(callback, this, 0.0f, 0, delay, !_running, key);
}

void Node::unschedule(const std::string& key)
{
    _scheduler->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const
{
    return _scheduler->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks()
{
    _scheduler->unscheduleAllForTarget(this);
}

// --- actions ----------------------------------------------------------------

Action* Node::runAction(Action* action)
{
    assert(action && "runAction: null action");
    // With asserts disabled a null action is returned as it is and nothing is added.
    if (action)
        _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const
{
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

} // namespace cocos2d
