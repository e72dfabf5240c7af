#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "cocos2d.h"

#include "MessageLog.h"

// The application's log: a transparent layer over the window on which
// printf-style messages appear as coloured lines at the lower left, newest at
// the bottom, and disappear after their lifetime.
//
// Any thread may log; a message only gets its label (and is aged) in the
// per-frame update on the main thread. The message list is guarded by a
// recursive mutex, so a thread that logs while logging does not deadlock.
class ScreenLog : public cocos2d::Layer, public MessageLog {
public:
    // Level colours: 4 orange, 8 green, 16 and 32 white, anything else red.
    static constexpr int kMaxTextLength = 8190;
    // Messages kept besides the newest one.
    static constexpr int kMaxOlderMessages = 100;

    // One logged line and the label that shows it.
    class Message {
    public:
        Message(ScreenLog* log, int32_t level, std::string text, float time);
        virtual ~Message() = default;

        int32_t level() const { return _level; }
        const std::string& text() const { return _text; }
        float time() const { return _time; }
        cocos2d::Label* label() const { return _label; }
        bool changed() const { return _changed; }

    private:
        friend class ScreenLog;

        ScreenLog* _log;
        int32_t _level;
        std::string _text;
        float _time;                        // milliseconds of the log's clock
        cocos2d::Label* _label = nullptr;   // owned through the log's children
        bool _changed = true;
    };

    // Milliseconds of a monotonic clock.
    using Clock = std::function<float()>;

    // An autoreleased log; null when the layer fails to initialise.
    static ScreenLog* create();

    ScreenLog();
    ~ScreenLog() override;

    // Levels that pass from now on (bit set; 0 after construction).
    void setLevelMask(int32_t mask);
    // Lifetime of a message in seconds (5 after construction).
    void setMessageLifetime(float seconds);
    // Font file of the labels; empty (the default) uses the system font.
    void setFontFile(const std::string& fontFile);

    // Appends a message when `format` is given and `level` passes the mask;
    // the message (owned by the log) or null. At most kMaxTextLength
    // characters are kept.
    Message* log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same for a finished line.
    void write(int32_t level, const std::string& text) override;

    // Builds the labels of new messages, moves older lines up and removes
    // messages that expired or fell out of the newest 101.
    void update(float delta) override;

    // Number of messages held.
    size_t messageCount();
    // The height of one line (also the font size) for the current window.
    static float lineHeight();

    // Replaces the monotonic clock (tests).
    void setClock(Clock clock);

private:
    // Appends under the mutex, once the level passed the mask.
    Message* append(int32_t level, std::string text);
    cocos2d::Label* buildLabel(const Message& message);
    static cocos2d::Color3B colorForLevel(int32_t level);

    std::string _fontFile;
    int32_t _levelMask = 0;
    float _lifetimeMs = 5000.0f;
    std::list<Message*> _messages; // oldest first
    std::recursive_mutex _mutex;
    Clock _clock;
};
