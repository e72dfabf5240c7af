#pragma once

#include <cstdint>

// The replay bar's time axis, without any node: which stretch of the
// recording the track shows, how times and track positions map onto each
// other, how the markers follow a drag and what a release commits.
//
// The window always ends at the newest recorded time E. A recording shorter
// than 3 hours is shown in the smallest table window longer than it, one of
// 3 to 6 hours in a 6-hour window, and a longer one whole.
//
// Timeline stamps may come from an opened capture file, so any int64 value
// is taken: the window and both mappings are computed in double precision,
// and a time computed from a position saturates to the int64 range. A track
// of length 0 or less (a bar narrower than its margins) maps nothing.
class ReplayTrack {
public:
    // The longest table window is 3 hours; longer recordings get at least
    // this 6-hour window.
    static constexpr int64_t kLongWindowMs = 21'600'000;
    // Releases within this fraction of a track end pin the marker there.
    static constexpr float kPinFraction = 0.01f;

    // Drag modes of the replay bar.
    enum DragMode : uint8_t { None = 0, FromMarker = 1, AtMarker = 2, ToMarker = 3, Range = 4 };

    // The x positions of the three markers, in the bar's space.
    struct Markers {
        float from = 0.0f;
        float at = 0.0f;
        float to = 0.0f;
    };

    // What a release writes into the timeline.
    struct Commit {
        int64_t from = 0;
        int64_t to = 0;
        int64_t at = 0;
        // Which pins the release sets (from and to pins, or the at pin) and
        // their values.
        bool setsRangePins = false;
        bool fromPinned = false;
        bool toPinned = false;
        bool setsAtPin = false;
        bool atPinned = false;
    };

    // The table window (ms) for a recording of `durationMs`: the first of
    // 1, 2, 3, 5, 10, 15, 30 and 45 minutes and 1, 2 and 3 hours longer than
    // its whole seconds; -1 for a negative duration or 3 hours and more.
    static int64_t windowLength(int64_t durationMs);
    // later - earlier, saturating at the int64 ends instead of overflowing.
    static int64_t difference(int64_t later, int64_t earlier);
    // The start of the window showing start..end (ms, as a double).
    static double windowStart(int64_t start, int64_t end);

    // A track from leftMargin, `length` points long, showing the window of
    // the recording start..end.
    ReplayTrack(float leftMargin, float length, int64_t start, int64_t end);

    float leftMargin() const { return _left; }
    float length() const { return _length; }
    float rightEnd() const { return _left + _length; }
    double windowStart() const { return _windowStart; }
    int64_t windowEnd() const { return _end; }
    // The window's length in milliseconds.
    int64_t windowSpan() const;
    // Whether the track has room to show and take markers.
    bool usable() const { return _length > 0.0f; }

    // Position of a time (leftMargin when the track or the window is empty).
    double x(int64_t t) const;
    // Time of a position, truncated to whole milliseconds.
    int64_t t(double x) const;
    // Milliseconds that `width` points of track stand for, truncated.
    int64_t duration(double width) const;

    // Whether px lies over the track, ends included.
    bool over(float px) const { return px >= _left && px <= rightEnd(); }
    float clamp(float x) const;

    // One move of a drag by dx, with the touch at px: the from marker
    // pushes the to marker and the to marker the from marker; the at marker
    // moves alone; each moves only while the touch is over the track. The
    // whole range moves by dx with each end clamped to the track; against
    // an end it narrows, and the end pinned there stays until the range is
    // as wide again as `rangeWidthAtTouch`.
    void drag(DragMode mode, Markers& markers, float px, float dx, float rangeWidthAtTouch) const;

    // The times and pins a release of a drag commits; timelineStart and
    // timelineEnd are the current recorded range, which the from and to
    // times do not leave. Nothing for DragMode None.
    Commit commit(DragMode mode, const Markers& markers, int64_t timelineStart, int64_t timelineEnd) const;

private:
    float _left;
    float _length;
    int64_t _end;
    double _windowStart;
};
