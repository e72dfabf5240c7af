#pragma once

#include <cstdint>
#include <string>

// Where the system's messages go, so that code below the views can log
// without knowing how the lines are shown. Levels are bits; the log decides
// which pass.
class MessageLog {
public:
    virtual ~MessageLog() = default;
    // Appends one line at `level`, unless the log's level mask drops it.
    // Any thread.
    virtual void write(int32_t level, const std::string& text) = 0;
};
