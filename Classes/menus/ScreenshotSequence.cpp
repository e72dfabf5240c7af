#include "ScreenshotSequence.h"

#include <atomic>

#include "DataFolders.h"
#include "DirectoryListing.h"
#include "FileStamp.h"
#include "MenuController.h"
#include "cocos2d.h"

using namespace cocos2d;

std::string ScreenshotSequence::fileName(const std::tm& local)
{
    return "Trevalo_" + fileStamp(local) + ".png";
}

void ScreenshotSequence::start(Node* host)
{
    if (!host)
        return;
    host->runAction(Sequence::create(CallFunc::create([] { MenuController::getInstance()->hideMenusAndBar(); }),
                                     DelayTime::create(kSettleSeconds), CallFunc::create([] {
                                         capture(MenuController::getInstance()->now());
                                     }),
                                     DelayTime::create(kSettleSeconds),
                                     CallFunc::create([] { MenuController::getInstance()->showMenusAndBar(); }),
                                     nullptr));
}

void ScreenshotSequence::capture(int64_t nowMilliseconds)
{
    static std::atomic<unsigned> serial{0};
    const std::string folder = dataFolderPath();
    const std::string name = fileName(localTimeOf(nowMilliseconds));
    // Hidden, and unique to this capture: two captures in flight never
    // share it.
    const std::string temporaryName = screenshotTemporaryName(name, ++serial);
    utils::captureScreen(
        [folder, name, temporaryName](bool saved, const std::string&) {
            if (!saved || !FileUtils::getInstance()->renameFile(folder + temporaryName, folder + name))
                removeFileInFolder(folder, temporaryName);
        },
        folder + temporaryName);
}
