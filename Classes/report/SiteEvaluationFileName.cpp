/*
 * Builds the report's PDF file name and its date text, and fills a report's file fields from them.
 * nameReportFile is the entry point: reportFileName makes the account name and SSID safe with
 * safeFileNamePart, adds the band suffix, the caller's stamp and ".pdf", and then trims only the
 * name part with cutAtCharacter. The local time drives both the stamp and the date text.
 */
#include "SiteEvaluationFileName.h"

#include <cstdio>

#include "FileStamp.h"
#include "Utf8Text.h"

namespace {

// Also the snprintf bound in reportDateText, so a longer date format needs a larger value here.
constexpr std::size_t kTextBuffer = 31; // 30 characters and the terminator

// The longest prefix of a safe part (valid UTF-8 throughout) that ends on a
// character boundary within `limit` bytes.
std::string cutAtCharacter(const std::string& part, std::size_t limit)
{
    if (part.size() <= limit)
        return part;
    std::size_t end = limit;
    // Steps back over continuation bytes (10xxxxxx) so the cut never splits a character; for
    // "abcé" with limit 4, byte 4 is é's second byte, so end becomes 3 and "abc" is kept.
    while (end > 0 && (static_cast<unsigned char>(part[end]) & 0xC0) == 0x80)
        --end;
    return part.substr(0, end);
}

} // namespace

std::string reportDateText(const std::tm& local)
{
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[kTextBuffer];
    const int n = std::snprintf(text, sizeof text, "%d/%d/%d %d:%.2d:%.2d %s", local.tm_mon + 1, local.tm_mday,
                                local.tm_year + 1900, hour12, local.tm_min, local.tm_sec,
                                local.tm_hour < 12 ? "AM" : "PM");
    // snprintf returns the length it wanted; a negative value or one of 31 or more means an error
    // or cut-off text, and the result is empty rather than a partial date.
    return n < 0 || static_cast<std::size_t>(n) >= sizeof text ? std::string() : std::string(text, n);
}

std::string safeFileNamePart(const std::string& text)
{
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length =
            utf8CharacterLength(reinterpret_cast<const uint8_t*>(text.data()) + i, text.size() - i, nullptr);
        const auto byte = static_cast<unsigned char>(text[i]);
        // A zero length means no valid character starts here; only that one byte is replaced, so
        // the next byte is examined on its own.
        if (length == 0 || byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' || (i == 0 && byte == '.')) {
            safe += '_';
            ++i;
            continue;
        }
        safe.append(text, i, length);
        i += length;
    }
    return safe;
}

const char* reportBandSuffix(bool is2_4GHz)
{
    return is2_4GHz ? "_2p4GHz" : "_5GHz";
}

std::string reportFileName(const std::string& accountName, const std::string& ssid, bool is2_4GHz,
                           const std::string& stamp)
{
    const std::string namePart = accountName.empty() ? std::string("Name") : safeFileNamePart(accountName);
    const std::string rest = "_" + (ssid.empty() ? std::string("[HIDDEN]") : safeFileNamePart(ssid)) +
                             reportBandSuffix(is2_4GHz) + "_" + stamp + ".pdf";
    // When the fixed part alone reaches the limit, room is 0, the name part vanishes and the
    // result is that fixed part alone.
    const std::size_t room = rest.size() < kMaxFileNameBytes ? kMaxFileNameBytes - rest.size() : 0;
    return cutAtCharacter(namePart, room) + rest;
}

void nameReportFile(SiteEvaluationReport& report, const std::string& dataFolder, const std::string& ssid,
                    bool is2_4GHz, const std::tm& local)
{
    const std::string name = reportFileName(report.accountName, ssid, is2_4GHz, fileStamp(local));
    report.filePath = dataFolder + name;
    report.displayFileName = " " + name;
    report.createdDate = reportDateText(local);
}
