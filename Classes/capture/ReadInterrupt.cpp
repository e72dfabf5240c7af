#include "ReadInterrupt.h"

#include <sqlite3.h>

namespace {

// Virtual-machine steps between two looks at the flag: a few microseconds
// of work.
constexpr int kStepsBetweenLooks = 1000;

} // namespace

ReadInterrupt::~ReadInterrupt()
{
    detach();
}

void ReadInterrupt::raise()
{
    raised_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    // Ends what runs now, including steps that never return to the
    // progress handler (a count walks the whole table in one step).
    if (connection_)
        sqlite3_interrupt(connection_);
}

bool ReadInterrupt::attach(sqlite3* connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection_ || !connection)
        return false;
    connection_ = connection;
    sqlite3_progress_handler(connection_, kStepsBetweenLooks, &ReadInterrupt::progress, this);
    // Without memory for it, a raise between two statements is still seen
    // by the progress handler of the next one that runs long.
    if (sqlite3_prepare_v2(connection_, "SELECT 1;", -1, &running_, nullptr) != SQLITE_OK ||
        sqlite3_step(running_) != SQLITE_ROW) {
        sqlite3_finalize(running_);
        running_ = nullptr;
    }
    // Raised before the attachment: what runs from now on stops.
    if (raised_.load())
        sqlite3_interrupt(connection_);
    return true;
}

void ReadInterrupt::detach()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_)
        return;
    sqlite3_finalize(running_);
    running_ = nullptr;
    sqlite3_progress_handler(connection_, 0, nullptr, nullptr);
    connection_ = nullptr;
}

int ReadInterrupt::progress(void* self) noexcept
{
    return static_cast<ReadInterrupt*>(self)->raised() ? 1 : 0;
}

ReadInterrupt::Attachment::Attachment(ReadInterrupt* interrupt, sqlite3* connection)
    : interrupt_(interrupt && interrupt->attach(connection) ? interrupt : nullptr)
{
}

void ReadInterrupt::Attachment::end()
{
    if (interrupt_)
        interrupt_->detach();
    interrupt_ = nullptr;
}
