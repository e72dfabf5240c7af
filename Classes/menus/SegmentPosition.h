#pragma once

// Where a segment sits in a segmented control: a control is one Start, any
// number of Middle and one End segment side by side, or one Single segment.
// The value picks the segment's images ("SegmentedControl" + word + state).
enum class SegmentPosition : int { Start = 0, Middle = 1, End = 2, Single = 3 };
