/*
 * Messages arrive through log(), which formats printf-style text into a shared buffer, or through
 * write(). Both run under the recursive mutex and pass the level mask, and append() stamps each
 * message with the clock at the end of an oldest-first list. The per-frame update scheduled at
 * construction builds labels for new messages and moves older lines up, then rebuilds changed
 * labels in place. It then walks from newest to oldest, deleting messages that are past their
 * lifetime or beyond the newest kMaxOlderMessages + 1. The destructor stops the update before it
 * frees the messages.
 */
#include "ScreenLog.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <utility>

using namespace cocos2d;

namespace {

// Per-frame callbacks of ordinary nodes run before this one.
constexpr int kUpdatePriority = 10000;

// One format buffer for every log call, used only under a log's mutex.
char formatBuffer[ScreenLog::kMaxTextLength + 1];

// Whole seconds and the microsecond remainder are converted separately. For example, 12,345,678 µs
// gives 12 × 1000 + 345.678 = 12345.678 ms.
float monotonicMilliseconds()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<float>(micros / 1000000) * 1000.0f + static_cast<float>(micros % 1000000) / 1000.0f;
}

} // namespace

ScreenLog::Message::Message(ScreenLog* log, int32_t level, std::string text, float time)
    : _log(log), _level(level), _text(std::move(text)), _time(time)
{
}

ScreenLog* ScreenLog::create()
{
    auto* log = new (std::nothrow) ScreenLog();
    return autoreleaseOnInit(log, log && log->init());
}

ScreenLog::ScreenLog() : _clock(monotonicMilliseconds)
{
    Director::getInstance()->getScheduler()->scheduleUpdate(
        [this](float delta) { update(delta); }, this, kUpdatePriority, false);
}

// Unscheduling comes first, so no later frame walks a list whose messages are being freed.
ScreenLog::~ScreenLog()
{
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    for (Message* message : _messages)
        delete message;
    _messages.clear();
}

void ScreenLog::setLevelMask(int32_t mask)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _levelMask = mask;
}

void ScreenLog::setMessageLifetime(float seconds)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _lifetimeMs = seconds * 1000.0f;
}

void ScreenLog::setFontFile(const std::string& fontFile)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _fontFile = fontFile;
}

void ScreenLog::setClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _clock = std::move(clock);
}

ScreenLog::Message* ScreenLog::log(int32_t level, const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!format || (level & _levelMask) == 0)
        return nullptr;
    va_list args;
    va_start(args, format);
    // vsnprintf keeps at most kMaxTextLength characters plus the terminator. An encoding error
    // still appends a message, with an empty line.
    const int written = std::vsnprintf(formatBuffer, sizeof formatBuffer, format, args);
    va_end(args);
    if (written < 0)
        formatBuffer[0] = '\0';
    // append() copies the shared buffer into the message's own string before the lock is released.
    return append(level, formatBuffer);
}

void ScreenLog::write(int32_t level, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if ((level & _levelMask) != 0)
        append(level, text.substr(0, kMaxTextLength));
}

ScreenLog::Message* ScreenLog::append(int32_t level, std::string text)
{
    auto* message = new Message(this, level, std::move(text), _clock());
    _messages.push_back(message);
    return message;
}

size_t ScreenLog::messageCount()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _messages.size();
}

float ScreenLog::lineHeight()
{
    // Example: a visible height of 720 gives 720 / 50 - 1 = 13.4 points.
    return Director::getInstance()->getVisibleSize().height / 50.0f - 1.0f;
}

Color3B ScreenLog::colorForLevel(int32_t level)
{
    switch (level) {
    case 4:
        return Color3B(255, 127, 32);
    case 8:
        return Color3B(32, 255, 32);
    case 16:
    case 32:
        return Color3B(255, 255, 255);
    default:
        return Color3B(255, 32, 32);
    }
}

Label* ScreenLog::buildLabel(const Message& message)
{
    const float size = lineHeight();
    Label* label = nullptr;
    // The TTF file is used only when it exists. Otherwise the system font is tried under the same
    // name, and an empty name means the default face.
    if (!_fontFile.empty() && FileUtils::getInstance()->isFileExist(_fontFile))
        label = Label::createWithTTF(message.text(), _fontFile, size, Size::ZERO, TextHAlignment::LEFT,
                                     TextVAlignment::TOP);
    if (!label)
        label = Label::createWithSystemFont(message.text(), _fontFile, size, Size::ZERO, TextHAlignment::LEFT,
                                            TextVAlignment::TOP);
    if (!label)
        return nullptr;
    label->setAnchorPoint(Vec2(0.0f, 0.0f));
    label->setColor(colorForLevel(message.level()));
    // Every new label starts at this spot, 20% up the window; the update loop then moves older
    // lines above it.
    label->setPosition(Vec2(2.0f, 0.2f * Director::getInstance()->getVisibleSize().height));
    addChild(label);
    return label;
}

void ScreenLog::update(float)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const float line = lineHeight();

    for (auto it = _messages.begin(); it != _messages.end(); ++it) {
        Message* message = *it;
        if (!message->_label) {
            message->_label = buildLabel(*message);
            // The list runs oldest first, so every label before the new one climbs one line each
            // time a newer message gets its label.
            message->_changed = false;
            // The newest line sits at the bottom; every older one climbs.
            for (auto older = _messages.begin(); older != it; ++older)
                if ((*older)->_label)
                    (*older)->_label->setPositionY((*older)->_label->getPositionY() + line);
        } else if (message->_changed) {
            // A changed message is rebuilt in its old place, so the lines around it keep their
            // positions.
            const Vec2 position = message->_label->getPosition();
            message->_label->removeFromParentAndCleanup(true);
            message->_label = buildLabel(*message);
            if (message->_label)
                message->_label->setPosition(position);
            message->_changed = false;
        }
    }

    const float now = _clock();
    // newer counts the messages already visited from the newest end, deleted ones included. With
    // 103 messages, the two oldest see 101 and 102 and go, so only the newest 101 stay.
    int newer = 0;
    for (auto it = _messages.end(); it != _messages.begin();) {
        --it;
        Message* message = *it;
        if (now - message->_time > _lifetimeMs || newer > kMaxOlderMessages) {
            if (message->_label)
                message->_label->removeFromParentAndCleanup(true);
            delete message;
            // erase returns the next element, which the decrement at the top of the loop turns
            // back into the next older message.
            it = _messages.erase(it);
        }
        ++newer;
    }
}
