/*
 * Runs per-frame update callbacks and interval timers for opaque target pointers, plus functions
 * posted from other threads. Update entries stay sorted by priority, with at most one per target;
 * timers are keyed by target and string key, at most one per pair. Entries are held by shared_ptr
 * and flagged removed when unscheduled, so update() can walk snapshot copies while callbacks add
 * or remove entries. update() scales dt, runs updates, then timers, then posted functions, in that
 * order.
 */
#include "cocos2d/Scheduler.h"

#include <algorithm>

namespace cocos2d {

// removed lets a snapshot held by update() skip an entry that was unscheduled mid-frame.
struct Scheduler::UpdateEntry {
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool removed = false;
    Callback callback;
};

// repeat counts the runs after the first, so repeat 0 runs once. elapsed carries time between
// frames, and useDelay marks the first wait as the delay rather than an interval.
struct Scheduler::TimerEntry {
    void* target = nullptr;
    std::string key;
    Callback callback;
    float interval = 0.0f;
    unsigned int repeat = 0;
    float delay = 0.0f;
    float elapsed = 0.0f;
    unsigned int timesExecuted = 0;
    bool useDelay = false;
    bool paused = false;
    bool removed = false;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(const Callback& callback, void* target, int priority, bool paused)
{
    // Replaces any earlier update for this target, keeping one per target.
    unscheduleUpdate(target);
    auto entry = std::make_shared<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->callback = callback;
    // After every entry of the same or a lower priority.
    auto position = std::upper_bound(_updates.begin(), _updates.end(), priority,
                                     [](int p, const std::shared_ptr<UpdateEntry>& e) { return p < e->priority; });
    // Example: priority 0 inserted into 0, 0, 5 lands third, so equal priorities run in the order
    // they were scheduled.
    _updates.insert(position, entry);
}

void Scheduler::unscheduleUpdate(void* target)
{
    for (auto it = _updates.begin(); it != _updates.end(); ++it) {
        // Flagged before erasing because a snapshot in update() may still hold the entry.
        if ((*it)->target == target) {
            (*it)->removed = true;
            _updates.erase(it);
            return;
        }
    }
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, unsigned int repeat, float delay,
                         bool paused, const std::string& key)
{
    // A new entry replaces the old one, so a callback may reschedule its
    // own key while it runs.
    unschedule(key, target);
    auto entry = std::make_shared<TimerEntry>();
    entry->target = target;
    entry->key = key;
    entry->callback = callback;
    // Negative interval and delay are clamped to 0. An interval of 0 fires on every update.
    entry->interval = std::max(0.0f, interval);
    entry->repeat = repeat;
    entry->delay = std::max(0.0f, delay);
    entry->useDelay = delay > 0.0f;
    entry->paused = paused;
    _timers.push_back(entry);
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, bool paused, const std::string& key)
{
    // Repeats until unscheduled, first firing one interval after scheduling.
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::scheduleOnce(const Callback& callback, void* target, float delay, const std::string& key)
{
    // Interval 0 with repeat 0 fires once after the delay, or on the next update when the delay is
    // 0.
    schedule(callback, target, 0.0f, 0, delay, false, key);
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    for (auto it = _timers.begin(); it != _timers.end(); ++it) {
        if ((*it)->target == target && (*it)->key == key) {
            (*it)->removed = true;
            _timers.erase(it);
            return;
        }
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    return std::any_of(_timers.begin(), _timers.end(),
                       [&](const std::shared_ptr<TimerEntry>& e) { return e->target == target && e->key == key; });
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    unscheduleUpdate(target);
    for (auto it = _timers.begin(); it != _timers.end();) {
        if ((*it)->target == target) {
            (*it)->removed = true;
            it = _timers.erase(it);
        } else {
            ++it;
        }
    }
}

void Scheduler::unscheduleAll()
{
    // The system entries (the action manager) stay.
    for (auto it = _updates.begin(); it != _updates.end();) {
        if ((*it)->priority != PRIORITY_SYSTEM) {
            (*it)->removed = true;
            it = _updates.erase(it);
        } else {
            ++it;
        }
    }
    // Every timer goes, unlike the system update entries above.
    for (auto& timer : _timers)
        timer->removed = true;
    _timers.clear();
}

void Scheduler::pauseTarget(void* target)
{
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(void* target)
{
    setTargetPaused(target, false);
}

void Scheduler::setTargetPaused(void* target, bool paused)
{
    for (auto& entry : _updates)
        if (entry->target == target)
            entry->paused = paused;
    for (auto& timer : _timers)
        if (timer->target == target)
            timer->paused = paused;
}

// Reports the first matching entry's state, update entries before timers, and false for an unknown
// target.
bool Scheduler::isTargetPaused(void* target) const
{
    for (const auto& entry : _updates)
        if (entry->target == target)
            return entry->paused;
    for (const auto& timer : _timers)
        if (timer->target == target)
            return timer->paused;
    return false;
}

void Scheduler::update(float dt)
{
    // The time scale applies to both updates and timers, and to the time handed to callbacks.
    dt *= _timeScale;

    // Snapshots: callbacks may schedule and unschedule freely; entries added
    // now run from the next frame, removed ones are skipped.
    std::vector<std::shared_ptr<UpdateEntry>> updates = _updates;
    for (const auto& entry : updates)
        if (!entry->removed && !entry->paused)
            entry->callback(dt);

    std::vector<std::shared_ptr<TimerEntry>> timers = _timers;
    for (const auto& timer : timers) {
        if (timer->removed || timer->paused)
            continue;
        timer->elapsed += dt;
        float passed = 0.0f;
        if (timer->useDelay) {
            // Example: delay 1 with frames of 0.6: the first frame waits; the second reaches 1.2,
            // fires with passed 1.2 and keeps 0.2 toward the first interval.
            if (timer->elapsed < timer->delay)
                continue;
            passed = timer->elapsed;
            timer->elapsed -= timer->delay;
            timer->useDelay = false;
        } else {
            if (timer->elapsed < timer->interval)
                continue;
            passed = timer->elapsed;
            // Leftover time is kept but capped at one interval, so a long frame fires once rather
            // than in a burst: interval 0.5 with 1.7 elapsed fires, keeps 0.5 and fires again next
            // frame.
            timer->elapsed = timer->interval > 0.0f ? std::min(timer->elapsed - timer->interval, timer->interval) : 0.0f;
        }
        ++timer->timesExecuted;
        // Example: repeat 2 finishes on the third run, when timesExecuted becomes 3.
        bool finished = timer->repeat != REPEAT_FOREVER && timer->timesExecuted > timer->repeat;
        if (finished) {
            // Remove before the call: a once-callback may schedule its key again.
            timer->removed = true;
            _timers.erase(std::remove(_timers.begin(), _timers.end(), timer), _timers.end());
        }
        timer->callback(passed);
    }

    // Posted functions run last, on the thread calling update.
    runPostedFunctions();
}

void Scheduler::performFunctionInCocosThread(std::function<void()> function)
{
    // The mutex lets other threads post while the update thread swaps the list out.
    std::lock_guard<std::mutex> lock(_postedMutex);
    _posted.push_back(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInCocosThread()
{
    std::lock_guard<std::mutex> lock(_postedMutex);
    // Discards posted functions that have not run yet.
    _posted.clear();
}

void Scheduler::runPostedFunctions()
{
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        // Swapped out under the lock and run outside it, so a function may post more without
        // deadlock; those run on the next update.
        functions.swap(_posted);
    }
    for (auto& function : functions)
        function();
}

} // namespace cocos2d
