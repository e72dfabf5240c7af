#include "ScreenshotSequence.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "AlertViewLayer.h"
#include "DataFolders.h"
#include "DirectoryListing.h"
#include "FileStamp.h"
#include "Localization.h"
#include "MenuController.h"
#include "ValueFormat.h"
#include "cocos2d.h"

#include <fcntl.h>
#include <unistd.h>

using namespace cocos2d;

namespace {

// The picture on the disk before it takes its name: a power cut after the
// rename never leaves an empty file under it.
bool syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// The alert's message for a picture that was not written, by the system's
// cause (0 when it gave none), in the words a failed save of a capture
// uses.
std::string failureMessage(int error)
{
    switch (error) {
    case 0:
        return localizedString("SETTINGS_SCREENSHOT_FAILED_ALERT_MSG");
    case ENOSPC:
    case EDQUOT:
        return localizedString("SETTINGS_SCREENSHOT_DISK_FULL_ALERT_MSG");
    case EACCES:
    case EPERM:
    case EROFS:
        return formatString(localizedString("SETTINGS_SCREENSHOT_NOT_WRITABLE_ALERT_MSG").c_str(),
                            std::strerror(error));
    default:
        return formatString(localizedString("SETTINGS_SCREENSHOT_ERROR_ALERT_MSG").c_str(), std::strerror(error));
    }
}

void alertFailure(const std::string& message)
{
    // No answer is awaited: the alert stands over the menus as they come
    // back.
    if (AlertViewLayer* alert = AlertViewLayer::create(localizedString("SETTINGS_SCREENSHOT_FAILED_ALERT_TITLE"),
                                                       message, "", {localizedString("ALERTVIEW_OK")}))
        alert->show();
}

} // namespace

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
    std::string refusal;
    const std::string folder = dataFolderPathToWrite(&refusal);
    if (folder.empty()) {
        alertFailure(formatString(localizedString("SETTINGS_SCREENSHOT_ERROR_ALERT_MSG").c_str(), refusal.c_str()));
        return;
    }
    const std::string name = fileName(localTimeOf(nowMilliseconds));
    // Hidden, and unique to this capture: two captures in flight never
    // share it.
    const std::string temporaryName = screenshotTemporaryName(name, ++serial);
    utils::captureScreen(
        [folder, name, temporaryName](bool saved, const std::string&) {
            if (!saved || !syncFile(folder + temporaryName) ||
                !FileUtils::getInstance()->renameFile(folder + temporaryName, folder + name)) {
                const int error = errno;
                removeFileInFolder(folder, temporaryName);
                // A second screenshot within the same second finds the
                // first under its name: that one stands for both.
                if (error != EEXIST)
                    alertFailure(failureMessage(error));
                return;
            }
            // A screenshot whose name could not be forced to the disk is
            // written all the same: it stays as it is, unannounced.
            FileUtils::syncFolderOf(folder + name);
        },
        folder + temporaryName);
}
