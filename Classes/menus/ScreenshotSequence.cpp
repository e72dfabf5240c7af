#include "ScreenshotSequence.h"

#include <atomic>

#include "DataFolders.h"
#include "DirectoryListing.h"
#include "FileStamp.h"
#include "MenuController.h"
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
    ::close(fd);
    return synced;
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
    const std::string folder = dataFolderPath();
    const std::string name = fileName(localTimeOf(nowMilliseconds));
    // Hidden, and unique to this capture: two captures in flight never
    // share it.
    const std::string temporaryName = screenshotTemporaryName(name, ++serial);
    utils::captureScreen(
        [folder, name, temporaryName](bool saved, const std::string&) {
            if (!saved || !syncFile(folder + temporaryName) ||
                !FileUtils::getInstance()->renameFile(folder + temporaryName, folder + name)) {
                removeFileInFolder(folder, temporaryName);
                return;
            }
            // Nobody is told of a screenshot: one whose name could not be
            // forced to the disk stays as it is.
            FileUtils::syncFolderOf(folder + name);
        },
        folder + temporaryName);
}
