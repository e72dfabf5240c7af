/*
 * Reads the product page address from the key-value store under its lock and trims the blanks
 * around it. It then either hands the address to the platform's URL opener or shows a one-button
 * alert that names the address and reports the failure.
 */
#include "ProductPage.h"

#include "AlertViewLayer.h"
#include "AppState.h"
#include "Localization.h"
#include "RetryLock.h"
#include "ValueFormat.h"
#include "cocos2d.h"

std::string ProductPage::address()
{
    std::string text;
    {
        // The value is read under the application's key-value lock; the trim runs after the lock
        // is released.
        RetryLock lock(AppState::getInstance()->keyValueStoreMutex);
        text = cocos2d::UserDefault::getInstance()->getStringForKey(kSettingKey, "");
    }
    const char* blanks = " \t\r\n";
    // Example: "\t a b \n" becomes "a b". A value made only of blanks is treated as no address at
    // all.
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool ProductPage::open()
{
    const std::string page = address();
    cocos2d::Application* application = cocos2d::Application::getInstance();
    if (!page.empty() && application && application->openURL(page))
        return true;
    const std::string message =
        formatString(localizedString("PRODUCT_PAGE_OPEN_FAILED_ALERT_MSG").c_str(), page.c_str());
    // The empty cancel title leaves OK as the only button, which reports 0. Because no delegate is
    // set, it just closes the alert.
    if (AlertViewLayer* alert = AlertViewLayer::create(localizedString("PRODUCT_PAGE_OPEN_FAILED_ALERT_TITLE"),
                                                       message, "", {localizedString("ALERTVIEW_OK")}))
        alert->show();
    return false;
}
