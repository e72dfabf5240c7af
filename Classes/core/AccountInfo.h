#pragma once

#include <string>

// Customer name and address for the site-evaluation report.
struct AccountInfo {
    std::string name;
    std::string address;
};
