/*
 * Prepares each text-fit case. The locale is chosen before the window and text table come up, then
 * the table's sample key is checked against the case's language. The application state is reset on
 * the real clock, and the window is resized when the case asks for a size other than 960 x 640.
 * textCases, textCaseName and allFit give the parameter list, the test names and the verdict.
 */
#include "TextFitFixture.h"

#include <cstdlib>

#include "AppConstants.h"
#include "Localization.h"
#include "SceneFixture.h"
#include "WallClock.h"

using namespace cocos2d;

namespace scenetest {

void TextFitFixture::SetUp()
{
    // Before the text table is first asked for.
    setenv("LC_ALL", GetParam().language.locale, 1);
    application = std::make_unique<IdleApplication>();
    WindowFixture::SetUp();
    // When WindowFixture skipped or failed fatally there is no window to check or resize.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(localizedString(_sampleKey), GetParam().language.sample)
        << "the text table was loaded in another language before this case chose its own";
    FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
    resetAppState(nowMilliseconds());
    if (GetParam().width != 960 || GetParam().height != 640) {
        view->setWindowSize(GetParam().width, GetParam().height);
        // The case fails unless the frame actually reaches the asked size.
        ASSERT_TRUE(waitForFrameSize(GetParam().width, GetParam().height));
    }
}

std::vector<fwtest::TextCase> textCases(const fwtest::Language& english, const fwtest::Language& japanese)
{
    const int width = static_cast<int>(AppConstants::kMinimumWindowWidth);
    const int height = static_cast<int>(AppConstants::kMinimumWindowHeight);
    return {{english, 960, 640}, {japanese, 960, 640}, {english, width, height}, {japanese, width, height}};
}

std::string textCaseName(const ::testing::TestParamInfo<fwtest::TextCase>& info)
{
    return fwtest::caseName(info.param);
}

::testing::AssertionResult allFit(const std::set<std::string>& misfits)
{
    if (misfits.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure() << "texts that do not fit:";
    for (const std::string& misfit : misfits)
        result << "\n  " << misfit;
    return result;
}

} // namespace scenetest
