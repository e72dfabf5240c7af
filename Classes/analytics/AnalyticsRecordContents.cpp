/*
 * Serialises the gathered contents of one usage record into a record slot. toRecord writes the
 * header, the text fields, the counter blocks and the dates at fixed offsets through RecordWriter,
 * which stores little-endian integers and stores floats by their bit pattern. writeHardwareBlocks
 * adds the calibration blocks only when an accessory is connected. Offsets that are not written
 * stay zero because the record starts all zero.
 */
#include "AnalyticsRecordContents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

class RecordWriter {
public:
    explicit RecordWriter(uint8_t* bytes) : _bytes(bytes) {}

    void u8(std::size_t offset, uint8_t value) { _bytes[offset] = value; }
    // Low byte first, so 263 is written as 07 01.
    void u16(std::size_t offset, uint16_t value)
    {
        _bytes[offset] = static_cast<uint8_t>(value);
        _bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
    void u32(std::size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            _bytes[offset + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    void f32(std::size_t offset, float value)
    {
        uint32_t bits;
        // memcpy keeps the float's bit pattern without treating a float as an integer through a
        // cast.
        std::memcpy(&bits, &value, sizeof bits);
        u32(offset, bits);
    }
    // At most width - 1 bytes of `text`; the field's last byte stays 0.
    void text(std::size_t offset, std::size_t width, const std::string& text)
    {
        // The terminating NUL comes from the slot being zeroed beforehand; width must be at least
        // 1.
        std::memcpy(_bytes + offset, text.data(), std::min(text.size(), width - 1));
    }
    // The counters first .. first + count - 1, one 16-bit field each.
    void counters(std::size_t offset, const uint16_t* values, int first, int count)
    {
        for (int i = 0; i < count; ++i)
            u16(offset + 2 * static_cast<std::size_t>(i), values[first + i]);
    }
    // year - 2000, month 0-11, day, hour, minute, second, 0, 0 in local
    // time; eight 255 bytes when there is no time (0 or less).
    void date(std::size_t offset, int64_t seconds)
    {
        std::tm local {};
        const std::time_t t = static_cast<std::time_t>(seconds);
        // localtime_r converts in the local time zone; a failed conversion is handled like no
        // time.
        if (seconds <= 0 || !localtime_r(&t, &local)) {
            std::memset(_bytes + offset, 0xFF, 8);
            return;
        }
        // tm_year counts from 1900, so subtracting 100 gives years since 2000: 2024 becomes 24.
        // Bytes 6 and 7 keep the slot's zero.
        u8(offset, static_cast<uint8_t>(local.tm_year - 100));
        u8(offset + 1, static_cast<uint8_t>(local.tm_mon));
        u8(offset + 2, static_cast<uint8_t>(local.tm_mday));
        u8(offset + 3, static_cast<uint8_t>(local.tm_hour));
        u8(offset + 4, static_cast<uint8_t>(local.tm_min));
        u8(offset + 5, static_cast<uint8_t>(local.tm_sec));
    }

private:
    uint8_t* _bytes;
};

bool hasNumber(const HardwareInfo::Calibration& calibration)
{
    // A NaN multiplier means the calibration is not written.
    return !std::isnan(calibration.multiplier);
}

// One calibration pair at `offset`, and its noise-floor byte at
// `noiseOffset`, when `present` and the multiplier is a number.
void writeCalibration(RecordWriter& w, std::size_t offset, std::size_t noiseOffset,
                      const HardwareInfo::Calibration& calibration, uint8_t noiseFloor, bool present)
{
    if (!present || !hasNumber(calibration))
        return;
    w.f32(offset, calibration.multiplier);
    w.f32(offset + 4, calibration.offset);
    // An offset of 0 means the calibration has no noise-floor byte, as for the power set.
    if (noiseOffset)
        w.u8(noiseOffset, noiseFloor);
}

void writeHardwareBlocks(RecordWriter& w, const HardwareInfo& hw)
{
    const HardwareInfo::Calibration* cal = hw.calibration;
    writeCalibration(w, 176, 0, cal[HardwareInfo::CalPower], 0, true);
    writeCalibration(w, 184, 216, cal[HardwareInfo::Cal2_4GHz], hw.noiseFloor[HardwareInfo::Band2_4GHz], true);
    writeCalibration(w, 192, 217, cal[HardwareInfo::Cal5GHz], hw.noiseFloor[HardwareInfo::Band5GHz], true);
    // The one sub-1-GHz set, in the slot of the regions the accessory covers.
    const uint8_t sub1Noise = hw.noiseFloor[HardwareInfo::Sub1GHz];
    // The same sub-1-GHz calibration and noise floor fill slot 200 for 315/433 MHz support and
    // slot 208 for 900 MHz support, so both slots may be written.
    writeCalibration(w, 200, 218, cal[HardwareInfo::CalSub1GHz], sub1Noise, hw.support_315MHz || hw.support_433MHz);
    writeCalibration(w, 208, 219, cal[HardwareInfo::CalSub1GHz], sub1Noise, hw.support_900MHz);
    if (hw.supportsAttenuation) {
        for (int i = 0; i < 8; ++i)
            w.f32(224 + 4 * static_cast<std::size_t>(i), hw.calib_attenuation[i]);
    }
    w.u32(256, hw.discoveryWord);
}

} // namespace

void AnalyticsRecordContents::copyCounters(const UsageCounters& usage)
{
    for (int i = 0; i < UsageCounters::kCounterCount; ++i)
        counters[i] = usage.value(i);
    for (int hour = 0; hour < 24; ++hour)
        hours[hour] = usage.hourValue(hour);
}

AnalyticsRecord AnalyticsRecordContents::toRecord() const
{
    AnalyticsRecord record;
    RecordWriter w(record.data());
    w.u16(0, AnalyticsRecord::kTag);
    // The length is written high byte first, unlike every other field, so 616 gives bytes 02 68.
    w.u8(2, AnalyticsRecord::kBuiltLength >> 8);
    w.u8(3, AnalyticsRecord::kBuiltLength & 0xFF);
    w.text(4, 12, appVersion);
    w.text(16, 12, platformName);
    w.text(28, 24, osVersion);
    w.text(52, 4, languageCode);
    w.text(56, 4, countryCode);
    w.text(60, 24, architecture);
    w.text(84, 41, uuid);
    w.u8(125, hardware.product);
    w.u8(126, hardware.version);
    w.u8(127, hardware.candidate);
    // Counters 1 to 3 fill bytes 128-133.
    w.counters(128, counters, 1, 3);
    w.text(134, 40, hardware.silicon_id);
    if (connected)
        writeHardwareBlocks(w, hardware);
    // This is written even when no accessory is connected, so byte 220 always carries counter 170.
    w.u16(220, counters[170]);

    w.date(260, builtAt);
    w.date(268, demoFirstRun);
    w.date(276, hardwareFirstConnect);
    w.u32(284, counters[0]);
    // Whole days are written only when both dates exist; integer division truncates, so 1.9 days
    // gives 1.
    if (demoFirstRun > 0 && hardwareFirstConnect > 0)
        w.u16(288, static_cast<uint16_t>((hardwareFirstConnect - demoFirstRun) / 86400));

    w.counters(290, counters, 4, 23);   // 4..26
    w.counters(336, counters, 28, 12);  // 28..39
    w.u16(360, counters[40]);
    // Counters 41 and 42 are swapped here: 42 goes to byte 362 and 41 to byte 364.
    w.u16(362, counters[42]);
    w.u16(364, counters[41]);
    w.u16(366, counters[43]);
    w.counters(368, counters, 44, 30);  // 44..73, the time-scale histogram last
    w.counters(428, counters, 88, 63);  // 88..150
    w.counters(554, counters, 152, 4);  // 152..155
    w.u16(562, counters[160]);
    w.counters(564, counters, 156, 4);  // 156..159
    w.u16(572, counters[161]);
    w.u16(574, counters[UsageCounters::SettingsChange]);
    w.counters(576, counters, 162, 8);  // 162..169
    // Each hour counter takes one byte, filling bytes 592-615, which ends at the last of the 616
    // bytes sent.
    for (int hour = 0; hour < 24; ++hour)
        w.u8(592 + static_cast<std::size_t>(hour), hours[hour]);
    return record;
}
