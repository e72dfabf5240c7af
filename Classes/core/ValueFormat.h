#pragma once

#include <cstdint>
#include <string>

// Power units and number, value and duration formatting. No state; safe on
// any thread.

// 10^(dBm / 10); NaN stays NaN.
float dbmToMilliwatt(float dbm);
// 10 × log10(mW); NaN stays NaN.
float milliwattToDbm(float milliwatt);

// printf "%.*f"; empty on a formatting error.
std::string formatFloat(float value, unsigned precision);

// The value scaled by a decimal prefix with 0 to 2 decimals by magnitude,
// as "%.*f %s" (number, one space, prefix; "0 " for zero). With truncate
// the scaled value is cut toward zero first. The micro prefix is U+03BC.
std::string formatValueAutoPrecision(float value, bool truncate);

// The value scaled by a decimal prefix with `precision` decimals, as
// "%.*f %s". The micro prefix is U+00B5.
std::string formatValueWithUnit(float value, unsigned precision);

// "45s", "2m 5s", "1hr 2m 5s", ...; "--:--" for a negative duration.
std::string formatDuration(int64_t seconds);

// printf-style formatting into a string; empty on a format error.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
