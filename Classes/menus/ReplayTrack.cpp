/*
 * Computes the replay bar's window and maps between times and track positions. windowStart picks
 * the window from the table or the 6-hour rule, and the constructor stores it with the track
 * geometry. x and t are inverse linear maps over that window. drag moves the marker positions, and
 * commit turns them back into times and pins. Every conversion to int64 goes through
 * truncatedMilliseconds.
 */
#include "ReplayTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Window lengths of the table, in seconds.
constexpr int64_t kWindowSeconds[] = {60, 120, 180, 300, 600, 900, 1800, 2700, 3600, 7200, 10800};

// Truncates towards zero into the int64 range; NaN gives 0.
int64_t truncatedMilliseconds(double value)
{
    // Casting NaN or a double outside the int64 range to int64 is undefined, so both cases are
    // settled before the cast.
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; everything at or above it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

int64_t ReplayTrack::difference(int64_t later, int64_t earlier)
{
    int64_t result;
    // The builtin returns true on overflow; the true difference then lies beyond the end on the
    // side of the larger operand, e.g. later = max, earlier = -1 gives max.
    if (!__builtin_sub_overflow(later, earlier, &result))
        return result;
    return later > earlier ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t ReplayTrack::windowLength(int64_t durationMs)
{
    if (durationMs < 0)
        return -1;
    // Whole seconds decide: 59999 ms is 59 s and gets the 60 s window, while 60000 ms is 60 s and
    // gets the 120 s window.
    const int64_t seconds = durationMs / 1000;
    for (int64_t length : kWindowSeconds)
        if (length > seconds)
            return length * 1000;
    return -1;
}

double ReplayTrack::windowStart(int64_t start, int64_t end)
{
    const double e = static_cast<double>(end);
    double result = static_cast<double>(start);
    // E.g. start 0, end 14,400,000 (4 h): start + 6 h passes end, so the start becomes end -
    // 21,600,000; windowLength gives -1 and leaves it. A 1-hour recording instead gets end -
    // 7,200,000 from the table, and a 10-hour one keeps its own start.
    if (result + kLongWindowMs > e)
        result = e - kLongWindowMs;
    const int64_t length = windowLength(difference(end, start));
    if (length > 0)
        result = e - static_cast<double>(length);
    return result;
}

ReplayTrack::ReplayTrack(float leftMargin, float length, int64_t start, int64_t end)
    : _left(leftMargin), _length(length), _end(end), _windowStart(windowStart(start, end))
{
}

int64_t ReplayTrack::windowSpan() const
{
    return truncatedMilliseconds(static_cast<double>(_end) - _windowStart);
}

double ReplayTrack::x(int64_t t) const
{
    const double span = static_cast<double>(_end) - _windowStart;
    // Linear in t: windowStart lands on _left and _end on rightEnd. E.g. left 10, length 200,
    // window 0..60000: t = 30000 gives 110.
    if (!usable() || !(span > 0.0))
        return _left;
    return _left + (static_cast<double>(t) - _windowStart) * _length / span;
}

int64_t ReplayTrack::t(double x) const
{
    if (!usable())
        return truncatedMilliseconds(_windowStart);
    const double span = static_cast<double>(_end) - _windowStart;
    // The inverse of x: with the numbers above, x = 110 gives 30000.
    return truncatedMilliseconds(_windowStart + (x - _left) * span / _length);
}

int64_t ReplayTrack::duration(double width) const
{
    if (!usable())
        return 0;
    const double span = static_cast<double>(_end) - _windowStart;
    return truncatedMilliseconds(width * span / _length);
}

float ReplayTrack::clamp(float x) const
{
    return std::min(std::max(x, _left), rightEnd());
}

void ReplayTrack::drag(DragMode mode, Markers& markers, float px, float dx, float rangeWidthAtTouch) const
{
    switch (mode) {
    case FromMarker:
        if (!over(px))
            return;
        markers.from = clamp(markers.from + dx);
        if (markers.to < markers.from)
            markers.to = markers.from;
        return;
    case AtMarker:
        if (over(px))
            markers.at = clamp(markers.at + dx);
        return;
    case ToMarker:
        if (!over(px))
            return;
        markers.to = clamp(markers.to + dx);
        if (markers.from > markers.to)
            markers.from = markers.to;
        return;
    case Range: {
        float from = clamp(markers.from + dx);
        float to = clamp(markers.to + dx);
        // Moving right, a range that was narrowed against the left end keeps its from at _left
        // until to is rangeWidthAtTouch past it. E.g. left 0, width 50, range 0..20, dx 10: to
        // becomes 30, 30 - 50 < 0, so from stays 0.
        if (dx > 0.0f && to - rangeWidthAtTouch < _left)
            from = _left;
        // The mirror case: moving left, to stays at rightEnd until from is rangeWidthAtTouch short
        // of it.
        if (dx <= 0.0f && from + rangeWidthAtTouch > rightEnd())
            to = rightEnd();
        markers.from = from;
        markers.to = to;
        return;
    }
    case None:
        return;
    }
}

ReplayTrack::Commit ReplayTrack::commit(DragMode mode, const Markers& markers, int64_t timelineStart,
                                        int64_t timelineEnd) const
{
    Commit result;
    if (mode == None)
        return result;
    // from and to are kept inside the recorded range; at is not clamped.
    result.from = std::max(t(markers.from), timelineStart);
    result.to = std::min(t(markers.to), timelineEnd);
    result.at = t(markers.at);
    if (mode == AtMarker) {
        result.setsAtPin = true;
        // Pinned within the last 1% of the track: with length 200, at must be at least _left +
        // 198.
        result.atPinned = markers.at >= _left + (1.0f - kPinFraction) * _length;
    } else {
        result.setsRangePins = true;
        result.fromPinned = markers.from <= _left + kPinFraction * _length;
        result.toPinned = markers.to >= _left + (1.0f - kPinFraction) * _length;
    }
    return result;
}
