#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CommonSettings.h"
#include "CursorSettings.h"
#include "DemoSettings.h"
#include "PowerChannel.h"
#include "PowerSettings.h"
#include "SpectrumSettings.h"

// The byte images of the settings records as the configuration slots store
// them: field by field at fixed offsets, host (little-endian) byte order,
// reserved bytes written as 0 and ignored when read. Decoding takes the
// stored layout version into account and accepts the older layouts; a value
// shorter than its layout needs changes nothing and returns false.
class SettingsCodec {
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr std::size_t kCursorsSize = 52;
    static constexpr std::size_t kCursorsOldSize = 44;    // layout versions up to 5
    static constexpr std::size_t kCommonSize = 12;
    static constexpr std::size_t kCommonOldSize = 16;     // layout versions up to 3
    static constexpr std::size_t kSpectrumSize = 100;
    static constexpr std::size_t kPowerSize = 44;
    static constexpr std::size_t kChannelSize = 12;
    static constexpr std::size_t kDemoSize = 4;
    static constexpr std::size_t kDemoOldSize = 3;        // layout versions up to 4

    static Bytes encodeCursors(const CursorSettings& cursors);
    static bool decodeCursors(const Bytes& value, int version, CursorSettings& cursors);

    static Bytes encodeCommon(const CommonSettings& common);
    static bool decodeCommon(const Bytes& value, int version, CommonSettings& common);

    static Bytes encodeSpectrum(const SpectrumSettings& spectrum);
    // The size of the "spectrum_settings" layout of a version (0 for a
    // version without one).
    static std::size_t spectrumLayoutSize(int version);
    static bool decodeSpectrum(const Bytes& value, int version, SpectrumSettings& spectrum);

    static Bytes encodePower(const PowerSettings& power);
    static bool decodePower(const Bytes& value, PowerSettings& power);

    static Bytes encodeChannel(const PowerChannel& channel);
    static bool decodeChannel(const Bytes& value, PowerChannel& channel);

    static Bytes encodeDemo(const DemoSettings& demo);
    static bool decodeDemo(const Bytes& value, int version, DemoSettings& demo);

    // A float list: the floats back to back (an empty list is an empty value).
    static Bytes encodeFloats(const std::vector<float>& values);
    // size ÷ 4 floats; trailing bytes are ignored.
    static std::vector<float> decodeFloats(const Bytes& value);

    // A list of float lists: per inner list a uint32 count n, then n floats.
    static Bytes encodeFloatLists(const std::vector<std::vector<float>>& lists);
    // Parses record by record from the start and stops at the end, when
    // fewer than 4 bytes remain for a count, or when a count runs past the end.
    static std::vector<std::vector<float>> decodeFloatLists(const Bytes& value);
};
