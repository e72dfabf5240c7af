#pragma once
// Per-frame updates ordered by priority (lower first, equal priorities in
// order of scheduling), keyed timer callbacks (repeating or once), pausing by
// target, and a thread-safe queue of functions run on the main thread.
//
// Time comes only from update(dt): the director passes the frame delta,
// tests pass whatever clock they like.
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cocos2d {

class Scheduler {
public:
    // Priority of the action manager: before every other update.
    static const int PRIORITY_SYSTEM = INT_MIN;
    static const int PRIORITY_NON_SYSTEM_MIN = INT_MIN + 1;
    static const unsigned int REPEAT_FOREVER = UINT_MAX - 1;

    using Callback = std::function<void(float)>;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // One frame: updates by priority, then timers, then the functions posted
    // from other threads.
    void update(float dt);

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    // Calls target->update(dt) every frame.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        scheduleUpdate([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // A per-frame callback for the target; scheduling again replaces it.
    void scheduleUpdate(const Callback& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // Calls callback every interval seconds (0: every frame), repeat + 1
    // times (REPEAT_FOREVER: until unscheduled), after an initial delay.
    // Scheduling an existing key for the same target replaces its timing.
    void schedule(const Callback& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const Callback& callback, void* target, float interval, bool paused,
                  const std::string& key);
    // Calls callback once, delay seconds from now.
    void scheduleOnce(const Callback& callback, void* target, float delay, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Thread-safe: runs the function on the main thread during the next
    // update, in posting order.
    void performFunctionInCocosThread(std::function<void()> function);
    void removeAllFunctionsToBePerformedInCocosThread();

private:
    struct UpdateEntry;
    struct TimerEntry;

    void runPostedFunctions();
    void setTargetPaused(void* target, bool paused);

    float _timeScale = 1.0f;
    std::vector<std::shared_ptr<UpdateEntry>> _updates;
    std::vector<std::shared_ptr<TimerEntry>> _timers;
    unsigned long long _sequence = 0;

    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
};

} // namespace cocos2d
