#pragma once

#include <cstddef>
#include <vector>

// One interval of a fitted curve: y(w) = a + b·w + c·w² + d·w³ for w from 0
// at the interval's first point to 1 at its second.
struct CubicSegment {
    float a;
    float b;
    float c;
    float d;

    float at(float w) const { return a + w * (b + w * (c + w * d)); }
    float end() const { return a + b + c + d; }
};

struct SplinePoint {
    float x;
    float y;
};

// A natural cubic spline through `points` (at least two, consecutive points
// distinct), parameterised by the cumulative chord length between them;
// only y is interpolated. Returns one segment per interval, the interval
// from point j to point j + 1 at index j. The curve passes through every
// point, neighbouring segments meet, and the second derivative is zero at
// both ends. Nothing limits overshoot next to a sudden step: callers that
// must not ring straighten such intervals themselves. Fewer than two
// points give no segments.
//
// The tridiagonal system is solved in one forward and one backward sweep,
// so the work grows linearly with the point count.
std::vector<CubicSegment> fitCubicSpline(const std::vector<SplinePoint>& points);
