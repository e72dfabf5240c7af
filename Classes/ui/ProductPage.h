#pragma once

#include <string>

// The maker's product page, which the alerts that suggest an accessory
// offer with a Website button. It is the key-value setting "ProductPage"
// (an address such as https://...); none is built in, and without it those
// alerts have no Website button.
//
// Main thread only.
class ProductPage {
public:
    static constexpr const char* kSettingKey = "ProductPage";

    // The address set, without surrounding blanks; empty when none.
    static std::string address();
    // Hands the address to the desktop's opener. When no address is set,
    // or the opener cannot be started, an alert over the running scene
    // says that the page could not be opened; false then.
    static bool open();
};
