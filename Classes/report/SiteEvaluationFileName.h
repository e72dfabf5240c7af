#pragma once

#include <ctime>
#include <string>

#include "DataFileNames.h"
#include "SiteEvaluationReport.h"

// The report file's name and the report's date texts.
//
// The file name is name part + "_" + SSID part + band suffix + "_" + stamp
// + ".pdf". The name and SSID are outside text (typed by the user, heard
// over the air), so each part is made safe for a file name: "/", "\",
// NUL, the other control characters below 0x20, DEL, every byte that
// starts no valid UTF-8 character, and a leading "." become "_". An empty
// name part is "Name", an empty SSID part "[HIDDEN]". The name part is cut
// at a character boundary so that the whole name fits in kMaxFileNameBytes;
// suffix, stamp and extension stay whole.

constexpr std::size_t kMaxFileNameBytes = DataFileNames::kMaxNameBytes;

// "%d/%d/%d %d:%.2d:%.2d %s": month, day, year, the hour on a 12-hour clock
// (12 for 0 and 12), minute, second, "AM" before noon, else "PM"
// (4/3/2021 12:05:09 AM); empty when it would exceed 30 characters.
std::string reportDateText(const std::tm& local);

// One part of the file name made safe as above (without the empty-part
// rule).
std::string safeFileNamePart(const std::string& text);

// "_2p4GHz" for the 2.4 GHz band or a network not in the list, "_5GHz"
// for 5 and 6 GHz (readers of these names know only these two).
const char* reportBandSuffix(bool is2_4GHz);

// The whole file name.
std::string reportFileName(const std::string& accountName, const std::string& ssid, bool is2_4GHz,
                           const std::string& stamp);

// The three file fields of `report` for a report made at `local`, named
// from the record's account name and the given SSID: filePath (dataFolder
// + file name), displayFileName (" " + file name) and createdDate.
void nameReportFile(SiteEvaluationReport& report, const std::string& dataFolder, const std::string& ssid,
                    bool is2_4GHz, const std::tm& local);
