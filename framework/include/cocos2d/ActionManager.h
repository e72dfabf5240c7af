#pragma once
// Runs actions on their target nodes. The director schedules it before every
// other update. Actions of a paused target keep their progress.
#include <cstddef>
#include <vector>

namespace cocos2d {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains the action; it starts on the target at once and first steps on
    // the next update.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Element {
        Node* target = nullptr;
        std::vector<Action*> actions;
        bool paused = false;
    };

    Element* findElement(const Node* target);
    const Element* findElement(const Node* target) const;
    void removeActionAt(Element& element, std::size_t index);
    void purgeEmptyElements();

    std::vector<Element> _elements;
    int _updating = 0;
};

} // namespace cocos2d
