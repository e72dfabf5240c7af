/*
 * Runs actions per target node. Each Element pairs a target with its retained actions and a paused
 * flag. addAction retains and starts an action, and removal stops and releases it. update steps
 * every unpaused target's actions once per frame while holding extra references. It looks the
 * element up again after each step, because a step may add or drop elements, and empty elements
 * are purged only when no update is running.
 */
#include "cocos2d/ActionManager.h"

#include <algorithm>
#include <cassert>

#include "cocos2d/Action.h"
#include "cocos2d/Node.h"

namespace cocos2d {

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::Element* ActionManager::findElement(const Node* target)
{
    for (Element& element : _elements)
        if (element.target == target)
            return &element;
    return nullptr;
}

const ActionManager::Element* ActionManager::findElement(const Node* target) const
{
    for (const Element& element : _elements)
        if (element.target == target)
            return &element;
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    // A null action or target is ignored without any report.
    if (!action || !target)
        return;
    Element* element = findElement(target);
    if (!element) {
        // A new target's element takes the given paused flag; for a target that already has one,
        // the argument is ignored.
        _elements.push_back(Element{target, {}, paused});
        element = &_elements.back();
    }
    // This check exists only in builds with assertions enabled.
    assert(std::find(element->actions.begin(), element->actions.end(), action) == element->actions.end() &&
           "action already running on this target");
    // The manager holds this reference until removeActionAt releases it.
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeActionAt(Element& element, std::size_t index)
{
    Action* action = element.actions[index];
    // The action is erased before stop and release, so code run by stop no longer finds it in the
    // list.
    element.actions.erase(element.actions.begin() + static_cast<std::ptrdiff_t>(index));
    // Stopping lets a running Sequence notice it was cut short.
    action->stop();
    action->release();
}

void ActionManager::purgeEmptyElements()
{
    // During update, empty elements stay in place; the purge at the end of update removes them.
    if (_updating > 0)
        return;
    _elements.erase(std::remove_if(_elements.begin(), _elements.end(),
                                   [](const Element& e) { return e.actions.empty(); }),
                    _elements.end());
}

void ActionManager::removeAllActions()
{
    // The size is checked again on each pass because code run by stop may change the lists.
    // Actions are removed from the back.
    for (std::size_t i = 0; i < _elements.size(); ++i) {
        while (i < _elements.size() && !_elements[i].actions.empty())
            removeActionAt(_elements[i], _elements[i].actions.size() - 1);
    }
    purgeEmptyElements();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Element* element = findElement(target);
    if (!element)
        return;
    while (true) {
        // The element is found again each pass because stopping an action may change the elements.
        element = findElement(target);
        if (!element || element->actions.empty())
            break;
        removeActionAt(*element, element->actions.size() - 1);
    }
    purgeEmptyElements();
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    // Only the first target found holding the action loses it.
    for (Element& element : _elements) {
        auto it = std::find(element.actions.begin(), element.actions.end(), action);
        if (it != element.actions.end()) {
            removeActionAt(element, static_cast<std::size_t>(it - element.actions.begin()));
            break;
        }
    }
    purgeEmptyElements();
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    if (Action* action = getActionByTag(tag, target))
        removeAction(action);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    // The lookup repeats until no action with this tag is left on the target.
    while (Action* action = getActionByTag(tag, target))
        removeAction(action);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    const Element* element = findElement(target);
    if (!element)
        return nullptr;
    // The first match in insertion order wins.
    for (Action* action : element->actions)
        if (action->getTag() == tag)
            return action;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const Element* element = findElement(target);
    return element ? element->actions.size() : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const
{
    std::size_t count = 0;
    for (const Element& element : _elements)
        count += element.actions.size();
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    // This has no effect on a target that has no element yet.
    if (Element* element = findElement(target))
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Element* element = findElement(target))
        element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const
{
    const Element* element = findElement(target);
    return element && element->paused;
}

void ActionManager::update(float dt)
{
    // While this counter is above zero, purgeEmptyElements does nothing.
    ++_updating;
    // Targets and actions are held for the duration of their step: an
    // action may remove, release or clean up its own node.
    std::vector<Node*> targets;
    targets.reserve(_elements.size());
    for (const Element& element : _elements) {
        // The retain keeps each target alive even if a step releases it.
        element.target->retain();
        targets.push_back(element.target);
    }
    for (Node* target : targets) {
        Element* element = findElement(target);
        if (!element || element->paused)
            continue;
        // Stepping works on a copy: actions added during a step wait for the next frame. Actions
        // removed meanwhile are skipped at 877.
        std::vector<Action*> actions = element->actions;
        for (Action* action : actions)
            action->retain();
        for (Action* action : actions) {
            element = findElement(target);
            // If a step pauses or clears its target, the rest of that target's actions are
            // skipped.
            if (!element || element->paused)
                break;
            if (std::find(element->actions.begin(), element->actions.end(), action) == element->actions.end())
                continue;
            action->step(dt);
            if (action->isDone()) {
                // The action may already have been removed during its own step; in that case
                // nothing is removed here.
                element = findElement(target);
                if (!element)
                    continue;
                auto it = std::find(element->actions.begin(), element->actions.end(), action);
                if (it != element->actions.end())
                    removeActionAt(*element, static_cast<std::size_t>(it - element->actions.begin()));
            }
        }
        for (Action* action : actions)
            action->release();
    }
    --_updating;
    // Empty elements are purged before the targets are released, so no element points to a freed
    // node.
    purgeEmptyElements();
    for (Node* target : targets)
        target->release();
}

} // namespace cocos2d
