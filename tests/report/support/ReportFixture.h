#pragma once
// What the report's tests share: a report with every figure, the
// screenshot file the writer reads, and the outside tools that check a
// written PDF.
#include <string>
#include <vector>

#include "SiteEvaluationReport.h"

class AlertViewLayer;
namespace cocos2d {
class Node;
}

namespace reporttest {

// A graded 2.4 GHz network for account "ACME", every figure present.
SiteEvaluationReport sampleReport();

// Writes a width x height PNG of one colour to `path`.
bool writeScreenshot(const std::string& path, int width = 960, int height = 640);

// Runs a shell command; its exit status and what it printed (both streams).
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// "'text'" for a shell, quotes inside escaped.
std::string shellQuoted(const std::string& text);

// The files in `folder` (names only), sorted.
std::vector<std::string> filesIn(const std::string& folder);

// The alerts shown on `scene` (its AlertViewLayer children), in order.
std::vector<AlertViewLayer*> alertsOn(cocos2d::Node* scene);

} // namespace reporttest
