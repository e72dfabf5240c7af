#pragma once
// A real window in the language and at the size of the test's parameter,
// with the application state at its defaults and the program's search
// paths: for the tests that lay the program's texts out and check that each
// fits. The text table is loaded once per process, so each case runs in a
// process of its own (ctest's way).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IdleApplication.h"
#include "TextFit.h"
#include "WindowFixture.h"

namespace scenetest {

class TextFitFixture : public fwtest::WindowFixture, public ::testing::WithParamInterface<fwtest::TextCase> {
protected:
    // `sampleKey`: the key whose text each case's language gives as its
    // sample, to tell that the table was loaded in that language.
    explicit TextFitFixture(std::string sampleKey) : _sampleKey(std::move(sampleKey)) {}

    // A fixture built on this one returns from its own SetUp when
    // IsSkipped() or HasFatalFailure() after this one's.
    void SetUp() override;

    // "<case>_<what>", the name of a saved frame.
    std::string frameName(const std::string& what) const { return fwtest::caseName(GetParam()) + "_" + what; }

    std::unique_ptr<IdleApplication> application;

private:
    std::string _sampleKey;
};

// Each language in the start window (960 x 640), then each in the smallest
// one the program allows.
std::vector<fwtest::TextCase> textCases(const fwtest::Language& english, const fwtest::Language& japanese);
// The test name of a case: "ja_724x483".
std::string textCaseName(const ::testing::TestParamInfo<fwtest::TextCase>& info);
// Success when nothing is listed; otherwise a failure that lists each
// text that does not fit on a line of its own.
::testing::AssertionResult allFit(const std::set<std::string>& misfits);

} // namespace scenetest
