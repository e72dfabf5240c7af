#include "StartResources.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "AppConstants.h"
#include "Localization.h"
#include "PowerFadeImage.h"
#include "PowerLayer.h"
#include "RssiLayer.h"
#include "ShaderSources.h"
#include "WaterfallShader.h"
#include "cocos2d/backend/Program.h"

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

// The graphs' programs: the power view's traces and the fade of its older
// captures, the waterfall's rows and the spectrum's density image.
struct ProgramFiles {
    const char* vertex;
    const char* fragment;
};
const ProgramFiles kStartPrograms[] = {
    {PowerLayer::kVertexShaderFile, PowerLayer::kFragmentShaderFile},
    {PowerFadeImage::kVertexShaderFile, PowerFadeImage::kFragmentShaderFile},
    {WaterfallShader::kVertexShaderFile, WaterfallShader::kFragmentShaderFile},
    {WaterfallShader::kVertexShaderFile, RssiLayer::kDensityFragmentShaderFile}};

bool endsWith(const std::string& text, const char* end)
{
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// Reads and decodes the file at `path` and keeps what it holds for the
// start; `characters` are those the labels draw, which a font's glyphs are
// checked for and the texts add to. Why it cannot be used; empty when it
// can.
std::string loadFile(const std::string& path, std::u32string& characters)
{
    std::string bytes;
    errno = 0;
    if (!FileUtils::readRegularFile(path, &bytes))
        return errno == 0 ? "not a regular file" : std::strerror(errno);
    if (bytes.empty())
        return "the file is empty";
    std::string why;
    if (endsWith(path, ".png")) {
        Image image;
        if (!image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
            return image.getError();
        // Under the key every sprite of the image looks it up by.
        Director::getInstance()->getTextureCache()->addImage(&image, path);
    } else if (endsWith(path, ".ttf")) {
        FontFreeType::keepFontFile(path, std::move(bytes), characters, &why);
    } else if (endsWith(path, ".json")) {
        auto texts = std::make_unique<Localization>(bytes);
        why = texts->fault();
        if (why.empty()) {
            const std::u32string more = texts->characters();
            characters.insert(characters.end(), more.begin(), more.end());
            Localization::adopt(std::move(texts));
        }
    } else if (endsWith(path, ".vsh") || endsWith(path, ".fsh")) {
        // Compiled once the window's GL context is there (compilePrograms).
        keepShaderSource(path, std::move(bytes));
    }
    return why;
}

// The compiler's message on one line.
std::string oneLine(std::string log)
{
    while (!log.empty() && std::isspace(static_cast<unsigned char>(log.back())))
        log.pop_back();
    for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at))
        log.replace(at, 1, "; ");
    return log;
}

} // namespace

StartResources::~StartResources()
{
    for (backend::Program* program : _programs)
        program->release();
}

std::vector<std::string> StartResources::files(LanguageType language)
{
    std::vector<std::string> files{AppConstants::kRegularFontPath, AppConstants::kBoldFontPath,
                                   Localization::fileForLanguage(language)};
    for (const ProgramFiles& program : kStartPrograms)
        for (const char* shader : {program.vertex, program.fragment})
            if (std::find(files.begin(), files.end(), shader) == files.end())
                files.emplace_back(shader);
    for (const char* image : kStartImages)
        files.push_back(std::string(kImageFolder) + image);
    return files;
}

std::vector<StartResources::Unreadable> StartResources::load(const std::string& root,
                                                             const std::vector<std::string>& files)
{
    // The texts first: the fonts are checked for the characters they hold.
    std::vector<std::string> order = files;
    std::stable_partition(order.begin(), order.end(), [](const std::string& file) { return endsWith(file, ".json"); });
    std::u32string characters;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        characters.push_back(c);
    std::map<std::string, std::string> reasons;
    for (const std::string& file : order) {
        std::string reason = loadFile(root + file, characters);
        if (!reason.empty())
            reasons.emplace(file, std::move(reason));
    }
    std::vector<Unreadable> found;
    for (const std::string& file : files) {
        const auto reason = reasons.find(file);
        if (reason != reasons.end())
            found.push_back({root + file, reason->second});
    }
    return found;
}

std::vector<StartResources::Unreadable> StartResources::compilePrograms(const std::string& root)
{
    std::vector<Unreadable> found;
    auto add = [&found](const std::string& path, const std::string& reason) {
        const bool named = std::any_of(found.begin(), found.end(),
                                       [&path](const Unreadable& unreadable) { return unreadable.path == path; });
        if (!named)
            found.push_back({path, reason});
    };
    for (const ProgramFiles& files : kStartPrograms) {
        const std::string vertexPath = root + files.vertex;
        const std::string fragmentPath = root + files.fragment;
        const std::string* vertex = keptShaderSource(vertexPath);
        const std::string* fragment = keptShaderSource(fragmentPath);
        // One that load could not use is named already.
        if (!vertex || !fragment)
            continue;
        backend::Program* program = backend::Program::createWithSources(*vertex, *fragment);
        if (program->use()) {
            _programs.push_back(program);
            continue;
        }
        const ShaderProgram::Step step = program->getFailedStep();
        const std::string log = oneLine(program->getErrorLog());
        program->release();
        if (step != ShaderProgram::Step::FragmentShader)
            add(vertexPath, log);
        if (step != ShaderProgram::Step::VertexShader)
            add(fragmentPath, log);
    }
    return found;
}
