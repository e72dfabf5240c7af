/*
 * Converts the settings records to and from fixed-layout byte values, and float vectors to and
 * from raw bytes. Each record has one visit function giving its field offsets; encode runs it with
 * a Writer over a zero-filled buffer of the record's size, decode runs it with a Reader once the
 * input is known to be long enough. Fields are copied with memcpy in the host's byte order. Older
 * versions take their own paths: a layout table for spectrum settings, explicit offsets for the
 * common and demo values, and a re-encode of the record for cursors; fields an old layout lacks
 * get fixed values or keep the caller's.
 */
#include "SettingsCodec.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = SettingsCodec::Bytes;

// memcpy rather than a cast, so an unaligned offset reads correctly; the caller must make sure
// offset + sizeof(T) lies within the value.
template <typename T>
T get(const Bytes& in, std::size_t offset)
{
    T value;
    std::memcpy(&value, in.data() + offset, sizeof(T));
    return value;
}

// Writes fields into a zero-filled value (reserved bytes stay 0).
class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}
    template <typename T>
    void scalar(std::size_t offset, const T& value)
    {
        // No bounds check: encode sizes the buffer to the whole record before visiting it.
        std::memcpy(out_.data() + offset, &value, sizeof(T));
    }
    void u8(std::size_t offset, const uint8_t& value) { out_[offset] = value; }
    // Stored as 0 or 1; Reader::flag takes any non-zero byte as true.
    void flag(std::size_t offset, const bool& value) { out_[offset] = value ? 1 : 0; }
    void i32(std::size_t offset, const int32_t& value) { scalar(offset, value); }
    void f32(std::size_t offset, const float& value) { scalar(offset, value); }
    void bytes(std::size_t offset, const uint8_t* values, std::size_t count)
    {
        std::memcpy(out_.data() + offset, values, count);
    }

private:
    Bytes& out_;
};

// Reads fields from a value already checked to be long enough.
class Reader {
public:
    explicit Reader(const Bytes& in) : in_(in) {}
    void u8(std::size_t offset, uint8_t& value) { value = in_[offset]; }
    void flag(std::size_t offset, bool& value) { value = in_[offset] != 0; }
    void i32(std::size_t offset, int32_t& value) { value = get<int32_t>(in_, offset); }
    void f32(std::size_t offset, float& value) { value = get<float>(in_, offset); }
    void bytes(std::size_t offset, uint8_t* values, std::size_t count)
    {
        std::memcpy(values, in_.data() + offset, count);
    }

private:
    const Bytes& in_;
};

// One description per record of where each field lies; the same
// description writes (IO = Writer, R = const record) and reads (IO = Reader).
template <typename IO, typename R>
void visitCursors(IO& io, R& c)
{
    // Twelve one-byte fields at 0..11 (the colour at 8..10), then five position pairs of two
    // floats at 12..51.
    io.u8(0, c.on);
    io.u8(1, c.tracking);
    io.u8(2, c.verticalPair);
    io.u8(3, c.horizontalPair);
    io.u8(4, c.verticalUnitType);
    io.u8(5, c.verticalUnitOption);
    io.u8(6, c.horizontalUnitType);
    io.u8(7, c.horizontalUnitOption);
    io.bytes(8, c.cursorColor, 3);
    io.u8(11, c.selected);
    for (std::size_t i = 0; i < 5; ++i) {
        io.f32(12 + 8 * i, c.positions[i].first);
        io.f32(16 + 8 * i, c.positions[i].second);
    }
}

template <typename IO, typename R>
void visitCommon(IO& io, R& s)
{
    // Bytes 5 and 6 are skipped: left 0 when writing, never read.
    io.f32(0, s.external_atten);
    io.u8(4, s.internal_atten_index);
    io.u8(7, s.traceStyle);
    io.u8(8, s.display_mode);
    io.u8(9, s.unitsWatts);
    io.u8(10, s.axisLegends);
}

// The 23 bytes from traceColors to waterfallPeakCounts.
template <typename IO, typename R>
void visitColoursAndPeaks(IO& io, std::size_t at, R& s)
{
    // Fifteen colour bytes (five rows of three), peak mode at +15, five peak counts at +16..+20,
    // two waterfall peak counts at +21..+22.
    io.bytes(at, &s.traceColors[0][0], 15);
    io.u8(at + 15, s.peakMode);
    io.bytes(at + 16, s.peakCounts, 5);
    io.bytes(at + 21, s.waterfallPeakCounts, 2);
}

template <typename IO, typename R>
void visitSortBytes(IO& io, std::size_t at, R& s)
{
    io.u8(at, s.ssidSortColumn);
    io.u8(at + 1, s.ssidSortDescending);
    io.u8(at + 2, s.utilizationSortColumn);
    io.u8(at + 3, s.utilizationSortDescending);
}

template <typename IO, typename R>
void visitSpectrum(IO& io, R& s)
{
    // In this layout bytes 14..15, 71 and 86..87 are never written and stay 0; the 23-byte block
    // fills 48..70.
    io.u8(0, s.paneLayout);
    io.i32(4, s.band);
    io.u8(8, s.subBand);
    io.flag(9, s.ssidScanOn);
    io.flag(10, s.utilizationOn);
    io.bytes(11, s.traceKinds, 3);
    io.f32(16, s.holdTime);
    io.f32(20, s.decayAmount);
    io.f32(24, s.averageTime);
    io.i32(28, s.colorMap);
    io.i32(32, s.waterfallColorMap);
    io.i32(36, s.reserved);
    io.f32(40, s.waterfallTop);
    io.f32(44, s.waterfallBottom);
    visitColoursAndPeaks(io, 48, s);
    io.i32(72, s.guide2_4GHz);
    io.i32(76, s.guide5GHz);
    io.i32(80, s.guide6GHz);
    io.flag(84, s.guideVisible);
    io.flag(85, s.autoScale);
    io.f32(88, s.ssidScanInterval);
    visitSortBytes(io, 92, s);
    io.u8(96, s.ssidInfoMode);
}

template <typename IO, typename R>
void visitPower(IO& io, R& p)
{
    // Forty-four bytes in all, ending with the six measurement slots at 38..43; byte 27 stays 0.
    io.i32(0, p.cursorChannel);
    io.f32(4, p.persistenceSeconds);
    io.i32(8, p.timeScaleIndex);
    io.i32(12, p.amplitudeScaleIndex);
    io.f32(16, p.triggerPosition);
    io.f32(20, p.triggerHoldoff);
    io.u8(24, p.triggerAuto);
    io.u8(25, p.triggerPower);
    io.u8(26, p.triggerByte);
    io.f32(28, p.analogLevel);
    io.u8(32, p.analogSlope);
    io.u8(33, p.digitalType);
    io.u8(34, p.digitalSource1);
    io.u8(35, p.digitalSource2);
    io.u8(36, p.digitalSlope1);
    io.u8(37, p.digitalSlope2);
    io.bytes(38, p.measurementSlots, 6);
}

template <typename IO, typename R>
void visitChannel(IO& io, R& c)
{
    // Bytes 1..3 and 11 are never written and stay 0; the colour fills 8..10.
    io.flag(0, c.visible);
    io.f32(4, c.groundOffset);
    io.bytes(8, c.color, 3);
}

// `visit` is a visit function instantiated for Writer and a const record, so encoding only reads
// the record.
template <typename R, typename Visit>
Bytes encode(std::size_t size, const R& record, Visit visit)
{
    // Starts as all zeros, so every byte the visit does not write comes out 0.
    Bytes out(size, 0);
    Writer io(out);
    visit(io, record);
    return out;
}

template <typename R, typename Visit>
bool decode(const Bytes& in, std::size_t size, R& record, Visit visit)
{
    // A short value fails with the record untouched; bytes past `size` are ignored, so a longer
    // value still decodes.
    if (in.size() < size)
        return false;
    Reader io(in);
    visit(io, record);
    return true;
}

// Offsets of the fields of one "spectrum_settings" layout; -1 where the
// layout has no such field.
struct SpectrumLayout {
    // The byte count an old value must at least have.
    std::size_t size;
    // The offsets are int rather than size_t so that -1 can mark a field the layout lacks.
    int utilizationOn;
    int traceKinds;       // the first two trace kinds
    int colorMap;         // then waterfallColorMap, reserved, top and bottom at +4 each
    int traceColors;      // 23 bytes: colours, peak mode, peak counts, waterfall peak counts
    int guide2_4GHz;
    int guide5GHz;
    int guideVisible;
    int autoScale;
    int ssidScanInterval;
    int sortBytes;
    int ssidInfoMode;
};

const SpectrumLayout* spectrumLayout(int version)
{
    // Columns in member order. From v0 to v1 the 5 GHz guide enters at 72 and the later fields
    // move by four; v2 adds utilizationOn at 9, moving the trace kinds to 10 and the rest by four;
    // v3 puts autoScale in byte 81; v4 adds ssidInfoMode at 92.
    static const SpectrumLayout v0{84, -1, 9, 24, 44, 68, -1, 72, -1, 76, 80, -1};
    static const SpectrumLayout v1{88, -1, 9, 24, 44, 68, 72, 76, -1, 80, 84, -1};
    static const SpectrumLayout v2{92, 9, 10, 28, 48, 72, 76, 80, -1, 84, 88, -1};
    static const SpectrumLayout v3{92, 9, 10, 28, 48, 72, 76, 80, 81, 84, 88, -1};
    static const SpectrumLayout v4{96, 9, 10, 28, 48, 72, 76, 80, 81, 84, 88, 92};
    // Versions 4 to 6 share one layout; version 7, the current one, is not in this table, and any
    // other version has none.
    switch (version) {
    case 0: return &v0;
    case 1: return &v1;
    case 2: return &v2;
    case 3: return &v3;
    case 4:
    case 5:
    case 6: return &v4;
    default: return nullptr;
    }
}

} // namespace

Bytes SettingsCodec::encodeCursors(const CursorSettings& c)
{
    return encode(kCursorsSize, c, visitCursors<Writer, const CursorSettings>);
}

bool SettingsCodec::decodeCursors(const Bytes& in, int version, CursorSettings& c)
{
    // Version 6 and later store the current layout.
    if (version > 5)
        return decode(in, kCursorsSize, c, visitCursors<Reader, CursorSettings>);
    if (in.size() < kCursorsOldSize)
        return false;
    // The older layout had no time pair: its first twelve bytes are taken,
    // its floats are not, and every pair but the time pair starts again from
    // the default.
    const float time[2] = {c.positions[CursorSettings::Time].first, c.positions[CursorSettings::Time].second};
    // Encoding the caller's record gives a value of the current size to patch, so the current
    // decoder can read the twelve byte fields of the old value; the time pair was saved just
    // before because the loop below overwrites every pair.
    Bytes current = encodeCursors(c);
    std::copy(in.begin(), in.begin() + 12, current.begin());
    // Cannot fail: `current` holds exactly kCursorsSize bytes.
    decode(current, kCursorsSize, c, visitCursors<Reader, CursorSettings>);
    for (CursorSettings::Pair& pair : c.positions)
        pair = {0.25f, 0.75f};
    c.positions[CursorSettings::Time] = {time[0], time[1]};
    return true;
}

Bytes SettingsCodec::encodeCommon(const CommonSettings& s)
{
    return encode(kCommonSize, s, visitCommon<Writer, const CommonSettings>);
}

bool SettingsCodec::decodeCommon(const Bytes& in, int version, CommonSettings& s)
{
    // Version 4 and later store the current layout, which leaves `reserved` as it was.
    if (version > 3)
        return decode(in, kCommonSize, s, visitCommon<Reader, CommonSettings>);
    if (in.size() < kCommonOldSize)
        return false;
    // Old layout: bytes 8 and 9 go to `reserved`, and trace style, display mode and units lie at
    // 10..12 instead of 7..9; axisLegends is absent and keeps the caller's value.
    s.external_atten = get<float>(in, 0);
    s.internal_atten_index = in[4];
    s.reserved[0] = in[8];
    s.reserved[1] = in[9];
    s.traceStyle = in[10];
    s.display_mode = in[11];
    s.unitsWatts = in[12];
    return true;
}

Bytes SettingsCodec::encodeSpectrum(const SpectrumSettings& s)
{
    return encode(kSpectrumSize, s, visitSpectrum<Writer, const SpectrumSettings>);
}

std::size_t SettingsCodec::spectrumLayoutSize(int version)
{
    // Zero marks a version with no known layout, which decodeSpectrum rejects: version 5 gives 96,
    // version 8 gives 0.
    if (version == 7)
        return kSpectrumSize;
    const SpectrumLayout* layout = spectrumLayout(version);
    return layout ? layout->size : 0;
}

bool SettingsCodec::decodeSpectrum(const Bytes& in, int version, SpectrumSettings& s)
{
    const std::size_t size = spectrumLayoutSize(version);
    // An unknown version or a short value returns false with the record untouched.
    if (size == 0 || in.size() < size)
        return false;
    if (version == 7)
        return decode(in, kSpectrumSize, s, visitSpectrum<Reader, SpectrumSettings>);

    // An older layout. Hold, decay and average times, the sub-band, the
    // 6 GHz guide and the third trace kind are never taken from it.
    const SpectrumLayout& l = *spectrumLayout(version);
    Reader io(in);
    io.u8(0, s.paneLayout);
    io.i32(4, s.band);
    // Old layouts hold ssidScanOn at byte 8, where the current one has the sub-band, so subBand
    // keeps the caller's value.
    io.flag(8, s.ssidScanOn);
    // Fields an old layout lacks get fixed values (utilizationOn false, guide5GHz 0, autoScale
    // false, ssidInfoMode 1), which the reads overwrite where the layout has the field.
    s.utilizationOn = false;
    if (l.utilizationOn >= 0)
        io.flag(l.utilizationOn, s.utilizationOn);
    io.u8(l.traceKinds, s.traceKinds[0]);
    io.u8(l.traceKinds + 1, s.traceKinds[1]);
    // For version 2, colorMap at 28 puts waterfallColorMap at 32, reserved at 36, top at 40 and
    // bottom at 44, as in the current layout.
    io.i32(l.colorMap, s.colorMap);
    io.i32(l.colorMap + 4, s.waterfallColorMap);
    io.i32(l.colorMap + 8, s.reserved);
    io.f32(l.colorMap + 12, s.waterfallTop);
    io.f32(l.colorMap + 16, s.waterfallBottom);
    // The current layout's 23-byte block, read at 44 in v0 and v1 and at 48 from v2.
    visitColoursAndPeaks(io, l.traceColors, s);
    io.i32(l.guide2_4GHz, s.guide2_4GHz);
    s.guide5GHz = 0;
    if (l.guide5GHz >= 0)
        io.i32(l.guide5GHz, s.guide5GHz);
    io.flag(l.guideVisible, s.guideVisible);
    s.autoScale = false;
    if (l.autoScale >= 0)
        io.flag(l.autoScale, s.autoScale);
    io.f32(l.ssidScanInterval, s.ssidScanInterval);
    visitSortBytes(io, l.sortBytes, s);
    s.ssidInfoMode = 1;
    if (l.ssidInfoMode >= 0)
        io.u8(l.ssidInfoMode, s.ssidInfoMode);
    return true;
}

Bytes SettingsCodec::encodePower(const PowerSettings& p)
{
    return encode(kPowerSize, p, visitPower<Writer, const PowerSettings>);
}

bool SettingsCodec::decodePower(const Bytes& in, PowerSettings& p)
{
    return decode(in, kPowerSize, p, visitPower<Reader, PowerSettings>);
}

Bytes SettingsCodec::encodeChannel(const PowerChannel& c)
{
    return encode(kChannelSize, c, visitChannel<Writer, const PowerChannel>);
}

bool SettingsCodec::decodeChannel(const Bytes& in, PowerChannel& c)
{
    return decode(in, kChannelSize, c, visitChannel<Reader, PowerChannel>);
}

Bytes SettingsCodec::encodeDemo(const DemoSettings& d)
{
    // Four bytes in field order: model, signal, SSID replay, internal hardware.
    return {d.demoModel, d.demoSignal, d.demoSsidReplay, d.demoInternalHardware};
}

bool SettingsCodec::decodeDemo(const Bytes& in, int version, DemoSettings& d)
{
    // From version 5 the value carries the internal-hardware byte; an older one leaves that field
    // as the caller had it.
    const bool current = version > 4;
    if (in.size() < (current ? kDemoSize : kDemoOldSize))
        return false;
    d.demoModel = in[0];
    d.demoSignal = in[1];
    d.demoSsidReplay = in[2];
    if (current)
        d.demoInternalHardware = in[3];
    return true;
}

Bytes SettingsCodec::encodeFloats(const std::vector<float>& values)
{
    // Raw floats in host byte order with no count: the value's length gives it.
    Bytes out(values.size() * sizeof(float));
    // Guards memcpy, because an empty vector's data() may be null.
    if (!values.empty())
        std::memcpy(out.data(), values.data(), out.size());
    return out;
}

std::vector<float> SettingsCodec::decodeFloats(const Bytes& value)
{
    // Trailing bytes short of a whole float are dropped: 10 bytes give 2 floats.
    std::vector<float> out(value.size() / sizeof(float));
    if (!out.empty())
        std::memcpy(out.data(), value.data(), out.size() * sizeof(float));
    return out;
}

Bytes SettingsCodec::encodeFloatLists(const std::vector<std::vector<float>>& lists)
{
    // Each list is a uint32 count followed by its floats: {{1, 2}, {}} encodes as 4 + 8 + 4 = 16
    // bytes.
    Bytes out;
    for (const std::vector<float>& list : lists) {
        const auto count = static_cast<uint32_t>(list.size());
        const std::size_t at = out.size();
        out.resize(at + sizeof(uint32_t) + count * sizeof(float));
        std::memcpy(out.data() + at, &count, sizeof(uint32_t));
        if (count)
            std::memcpy(out.data() + at + sizeof(uint32_t), list.data(), count * sizeof(float));
    }
    return out;
}

std::vector<std::vector<float>> SettingsCodec::decodeFloatLists(const Bytes& value)
{
    std::vector<std::vector<float>> lists;
    std::size_t at = 0;
    // `at` never passes value.size(), so the subtraction cannot wrap; fewer than four bytes left
    // ends the loop, and those bytes are ignored.
    while (value.size() - at >= sizeof(uint32_t)) {
        const uint32_t count = get<uint32_t>(value, at);
        at += sizeof(uint32_t);
        // Dividing keeps the check free of overflow for a huge count; a list running past the end
        // is dropped along with anything after it, while the lists before it are kept.
        if (count > (value.size() - at) / sizeof(float))
            break;
        std::vector<float> list(count);
        if (count)
            std::memcpy(list.data(), value.data() + at, count * sizeof(float));
        at += count * sizeof(float);
        lists.push_back(std::move(list));
    }
    return lists;
}
