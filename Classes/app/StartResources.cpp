#include "StartResources.h"

#include <cerrno>
#include <cstring>

#include "AppConstants.h"
#include "Localization.h"
#include "PowerFadeImage.h"
#include "PowerLayer.h"

using namespace cocos2d;

namespace {

// Images are found as res/<name> (the search paths end there).
const char* const kImageFolder = "res/";

const char* const kStartImages[] = {
    // The menu bar, in each of its states (wide or narrow, live, paused or
    // replaying, with or without an accessory).
    "BlankIcon.png", "CaptureFlyInSelected.png", "CaptureFlyInUnselected.png", "CaptureFlyOutSelected.png",
    "CaptureFlyOutUnselected.png", "CaptureSelected.png", "CaptureUnselected.png", "CursorIconSelected.png",
    "CursorIconUnselected.png", "DemoIconSelected.png", "DemoIconUnselected.png", "FlyinUnselected.png",
    "FlyoutUnselected.png", "InnerWheel.png", "MeasureIconSelected.png", "MeasureIconUnselected.png",
    "OrbiskIconSelected.png", "OrbiskIconUnselected.png", "OuterWheel.png", "PauseIconSelected.png",
    "PauseIconUnselected.png", "PlayIconSelected.png", "PlayIconUnselected.png", "SettingsIconSelected.png",
    "SettingsIconUnselected.png", "SingleShotIconSelected.png", "SingleShotIconUnselected.png",
    "SpectrumIconSelected.png", "SpectrumIconUnselected.png", "TriggerIconSelected.png",
    "TriggerIconUnselected.png", "connectedIcon.png", "disconnectedIcon.png",
    // Its replay bar.
    "TimeBarAt.png", "TimeBarDisplay.png", "TimeBarFrom.png", "TimeBarPause.png", "TimeBarPlay.png",
    // The main scene's badges and popovers.
    "demo.png", "replay.png", "ScalingPopoverBackground.png", "ScalingPopoverBox.png", "magnifying-glass.png",
    "ConnectionPopoverBackground.png",
    // The graph layers of the spectrum and power views.
    "PeakIcon.png", "ChannelGuideButton.png", "ExpandShrinkIcon.png", "PositionAndDelayIcon.png",
    "PositionAndDelayIconSideways.png", "WhiteBubbleTextureMap.png", "groundLabel.png",
    // An alert, which the start shows when it cannot record or finds its
    // folder in use.
    "AlertButtonSelected.png", "AlertButtonUnselected.png", "AlertViewBackground.png", "AlertViewSpotlight.png",
    "ButtonSelected.png", "ButtonUnselected.png"};

const char* const kStartShaders[] = {PowerLayer::kVertexShaderFile, PowerLayer::kFragmentShaderFile,
                                     PowerFadeImage::kFragmentShaderFile, "shaders/WaterfallShader.vsh",
                                     "shaders/WaterfallShader.fsh", "shaders/DensityShader.fsh"};

bool endsWith(const std::string& text, const char* end)
{
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// Why the file at `path` cannot be used; empty when it can.
std::string whyUnusable(const std::string& path)
{
    std::string bytes;
    errno = 0;
    if (!FileUtils::readRegularFile(path, &bytes))
        return errno == 0 ? "not a regular file" : std::strerror(errno);
    if (bytes.empty())
        return "the file is empty";
    // Only what tells the kind: the pixels and glyphs are read as they are
    // shown, and a start pays for no second reading of them.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string why;
    if (endsWith(path, ".png") && !Image::readsAsPng(data, bytes.size(), &why))
        return why;
    if (endsWith(path, ".ttf") && !FontFreeType::readsAsFont(data, bytes.size()))
        return "not a font that can be read";
    return "";
}

} // namespace

std::vector<std::string> StartResources::files(LanguageType language)
{
    std::vector<std::string> files{AppConstants::kRegularFontPath, AppConstants::kBoldFontPath,
                                   Localization::fileForLanguage(language)};
    for (const char* shader : kStartShaders)
        files.emplace_back(shader);
    for (const char* image : kStartImages)
        files.push_back(std::string(kImageFolder) + image);
    return files;
}

std::vector<StartResources::Unreadable> StartResources::unreadable(const std::string& root,
                                                                   const std::vector<std::string>& files)
{
    std::vector<Unreadable> found;
    for (const std::string& file : files) {
        const std::string path = root + file;
        std::string reason = whyUnusable(path);
        if (!reason.empty())
            found.push_back({path, std::move(reason)});
    }
    return found;
}
