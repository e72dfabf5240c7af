#pragma once

#include <cstdint>
#include <string>

// The fixed texts of the CSV data log: file name, frequency lines, time
// columns and value lists. Times are wall-clock milliseconds shown in local
// time.
class DataLogText {
public:
    // Header kinds of a spectrum header block.
    enum HeaderKind { Kind2_4GHz = 0, Kind5GHz = 1, KindSub1GHz = 2, Kind6GHz = 3 };

    // "Trevalo_" + yyyymmdd_hhmmss + ".csv" (no folder).
    static std::string fileName(int64_t nowMs);
    // The frequency line of a spectrum header with its line feed, or an
    // empty text when the band has none (2.4 GHz of an unknown product, a
    // region outside 0..7, an unknown kind).
    static std::string frequencyLine(int headerKind, int product, int region);
    // "yyyy-mm-dd hh:mm:ss.000," of the local time.
    static std::string wallClockColumn(int64_t nowMs);
    // "%0.3f," of whole milliseconds as seconds.
    static std::string secondsColumn(int64_t elapsedMs);
    // The values in fixed notation, comma-separated, ending with a line
    // feed; the line feed alone for no values.
    static std::string formatValueList(const float* values, unsigned count, int precision);

    static const char* const kSpectrumModeLine;
};
