#include "CubicSpline.h"

#include <cmath>

std::vector<CubicSegment> fitCubicSpline(const std::vector<SplinePoint>& points)
{
    const std::size_t n = points.size();
    std::vector<CubicSegment> segments;
    if (n < 2)
        return segments;

    // Chord lengths: h[k] between points k-1 and k.
    std::vector<float> h(n, 0.0f);
    for (std::size_t k = 1; k < n; ++k) {
        const float dx = points[k].x - points[k - 1].x;
        const float dy = points[k].y - points[k - 1].y;
        h[k] = std::sqrt(dx * dx + dy * dy);
    }

    // Rows of the system for the second derivatives M: the ends are natural
    // (M = 0), row k in between is mu·M[k-1] + 2·M[k] + lambda·M[k+1] = r.
    std::vector<float> sub(n, 0.0f), diag(n, 1.0f), super(n, 0.0f), rhs(n, 0.0f);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const float lambda = h[k + 1] / (h[k] + h[k + 1]);
        const float mu = 1.0f - lambda;
        sub[k] = mu;
        diag[k] = 2.0f;
        super[k] = lambda;
        rhs[k] = 6.0f * ((points[k + 1].y - points[k].y) / (h[k + 1] * h[k + 1]) * lambda -
                         (points[k].y - points[k - 1].y) / (h[k] * h[k]) * mu);
    }

    // Forward elimination, then back substitution; the system is
    // diagonally dominant, so no pivoting is needed.
    for (std::size_t k = 1; k < n; ++k) {
        const float f = sub[k] / diag[k - 1];
        diag[k] -= f * super[k - 1];
        rhs[k] -= f * rhs[k - 1];
    }
    std::vector<float> m(n, 0.0f);
    m[n - 1] = rhs[n - 1] / diag[n - 1];
    for (std::size_t k = n - 1; k-- > 0;)
        m[k] = (rhs[k] - super[k] * m[k + 1]) / diag[k];

    segments.resize(n - 1);
    for (std::size_t j = 1; j < n; ++j) {
        const float h2 = h[j] * h[j];
        const float y0 = points[j - 1].y;
        const float y1 = points[j].y;
        const float m0 = h2 * m[j - 1];
        const float m1 = h2 * m[j];
        segments[j - 1] = {y0, (y1 - y0) - (2.0f * m0 + m1) / 6.0f, m0 / 2.0f, (m1 - m0) / 6.0f};
    }
    return segments;
}
