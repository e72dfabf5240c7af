// The real program started on resources that lack one it needs at once (a
// font, the texts, a shader, an image the menu bar or the scene shows), or
// hold one cut short: it names the file and why it cannot use it on
// standard error and ends with status 1, never with a signal, before it has
// changed anything. What it checks is what its start reads, once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "ProgramTrace.h"
#include "StartResources.h"
#include "TestScratch.h"

// After the headers that Xlib's macros would break.
#include "ProgramDatabase.h"
#include "ProgramWindow.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kEndBudget = std::chrono::seconds(30);

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What is wrong with the one file.
enum class Fault { Missing, Unreadable, Damaged, CutToHalf, CutToThird };

struct LackingResource {
    const char* name;
    const char* file; // relative to the resource root
    Fault fault;
    // What standard error says of it: "cannot <what> <path>: <reason>".
    const char* what;
    const char* reason;
    // Started as a user starts a copy of the program that lies beside
    // these resources (./trevalo in its folder, without /proc and without
    // TREVALO_RESOURCE_ROOT); else pointed at them by TREVALO_RESOURCE_ROOT.
    bool besideACopy;
};

const LackingResource kLacking[] = {
    {"MenuBarImageMissing", "res/connectedIcon.png", Fault::Missing, "read", "No such file or directory", false},
    {"RegularFontMissing", "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf", Fault::Missing, "read",
     "No such file or directory", false},
    {"TextsMissing", "localization/en.json", Fault::Missing, "read", "No such file or directory", false},
    {"ShaderUnreadable", "shaders/WaterfallShader.vsh", Fault::Unreadable, "read", "Permission denied", false},
    {"SceneImageDamaged", "res/demo.png", Fault::Damaged, "read", "not a readable PNG", false},
    {"BoldFontDamaged", "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf", Fault::Damaged, "read", "not a font", false},
    {"MenuBarImageMissingBesideACopyWithoutProc", "res/connectedIcon.png", Fault::Missing, "read",
     "No such file or directory", true},
    // Cut short, each begins as what it should be: only a decoding to its
    // end tells (the badge, the alerts' background, every label, every
    // text and the waterfall would be missing).
    {"SceneImageCutShort", "res/demo.png", Fault::CutToHalf, "read", "broken PNG", false},
    {"AlertImageCutShort", "res/AlertViewBackground.png", Fault::CutToHalf, "read", "broken PNG", false},
    {"RegularFontCutShort", "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf", Fault::CutToThird, "read",
     "cut short", false},
    {"TextsCutShort", "localization/en.json", Fault::CutToHalf, "read", "not texts that can be read", false},
    {"ShaderCutShort", "shaders/WaterfallShader.fsh", Fault::CutToHalf, "compile", "fragment shader: ", false},
};

void PrintTo(const LackingResource& lacking, std::ostream* out)
{
    *out << lacking.file;
}

// A resource folder at `folder` that holds what the build's does (each
// file a link to the build's) but for `lacking`, which is missing, can
// only be read with root's power over file modes, holds bytes that are no
// image nor font, or only the first part of its own.
void makeResources(const std::string& folder, const LackingResource& lacking)
{
    const fs::path built = std::getenv("TREVALO_RESOURCE_ROOT");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(built)) {
        const fs::path target = fs::path(folder) / fs::relative(entry.path(), built);
        if (entry.is_directory())
            fs::create_directories(target);
        else if (fs::relative(entry.path(), built) != lacking.file)
            fs::create_symlink(entry.path(), target);
    }
    const std::string file = folder + "/" + lacking.file;
    const std::string whole = readFile(built / lacking.file);
    switch (lacking.fault) {
    case Fault::Missing:
        break;
    case Fault::Unreadable:
        fs::copy_file(built / lacking.file, file);
        fs::permissions(file, fs::perms::none);
        break;
    case Fault::Damaged:
        std::ofstream(file, std::ios::binary) << "these bytes are neither an image nor a font";
        break;
    case Fault::CutToHalf:
        std::ofstream(file, std::ios::binary) << whole.substr(0, whole.size() / 2);
        break;
    case Fault::CutToThird:
        std::ofstream(file, std::ios::binary) << whole.substr(0, whole.size() / 3);
        break;
    }
}

class StartResourcesTest : public ::testing::TestWithParam<LackingResource> {};

TEST_P(StartResourcesTest, TheProgramNamesTheFileAndEndsWithoutASignal)
{
    const LackingResource& lacking = GetParam();
    const std::string folder = testsupport::testFolder("app");
    const std::string writable = folder + "/writable";
    const std::string resources = folder + "/Resources";
    makeResources(resources, lacking);

    programtest::StartOptions options;
    options.errorsPath = folder + "/errors.txt";
    // The texts looked for are the English ones.
    options.environment = {{"LC_ALL", "C"}};
    options.asUser = lacking.fault == Fault::Unreadable;
    if (lacking.besideACopy) {
        fs::copy_file(TREVALO_BINARY, folder + "/trevalo");
        fs::permissions(folder + "/trevalo", fs::perms::owner_all);
        options.withoutProc = true;
        options.workingDirectory = folder;
        options.command = "./trevalo";
        options.unsetVariables = {"TREVALO_RESOURCE_ROOT"};
    } else {
        options.environment.emplace_back("TREVALO_RESOURCE_ROOT", resources);
    }
    programtest::ProgramProcess program;
    program.pid = programtest::startProgram(TREVALO_BINARY, writable, options);
    ASSERT_GT(program.pid, 0);
    const int status = programtest::waitForExit(program.pid, kEndBudget);
    if (status >= 0)
        program.pid = -1;
    const std::string errors = readFile(options.errorsPath);
    EXPECT_EQ(status, 1) << "(128 + a signal's number when a signal ended it) " << errors;
    EXPECT_NE(errors.find(std::string("trevalo: cannot ") + lacking.what + " " + resources + "/" + lacking.file + ": " +
                          lacking.reason),
              std::string::npos)
        << errors;
    // Nothing was made in the data folder's place, nor a settings file.
    EXPECT_FALSE(fs::exists(writable + "/Trevalo"));
    EXPECT_FALSE(fs::exists(writable + "/UserDefault.xml"));
}

INSTANTIATE_TEST_SUITE_P(Resources, StartResourcesTest, ::testing::ValuesIn(kLacking),
                         [](const ::testing::TestParamInfo<LackingResource>& info) { return info.param.name; });

// Every file of the resource folder that a start reads, up to its window
// and the demo's first recorded sweeps, is one the start checks before
// anything else: an image, font, text or shader added to the start and
// not to the check would be met missing as a null sprite or label. And it
// is read once: what the check decoded is what the start draws with (each
// size of a font a label opens, every sprite of an image, each layer's
// shaders). The demo's recordings (packets/) are not needed: without them
// there is no demo, and the program runs on.
TEST(StartResources, EveryResourceTheStartReadsIsOneItChecksFirstAndReadsOnce)
{
    startFromEmptyStore();
    const std::string writable = std::getenv("TREVALO_WRITABLE_PATH");
    const std::string folder = testsupport::testFolder("app");
    programtest::StartOptions options;
    options.errorsPath = folder + "/errors.txt";
    options.tracePath = folder + "/start.trace";
    options.tracedCalls = "openat";
    options.environment = {{"LC_ALL", "C"}};
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    programtest::ProgramProcess program;
    const Window window = programtest::startWithWindow(x.display, TREVALO_BINARY, writable.c_str(), program,
                                                       kEndBudget, options);
    ASSERT_NE(window, 0u) << "the program's window did not appear: " << readFile(options.errorsPath);
    const pid_t pid = program.pid;
    EXPECT_GT(programtest::waitForRows(writable + "/Trevalo/TEMP/history.db",
                                       "SELECT count(*) FROM EVENTS WHERE event_type = 2;", kEndBudget),
              0);
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, program, programtest::kCloseBudget), 0)
        << readFile(options.errorsPath);

    const std::string root = fs::path(std::getenv("TREVALO_RESOURCE_ROOT")).lexically_normal().string() + "/";
    const std::vector<std::string> files = StartResources::files(cocos2d::LanguageType::ENGLISH);
    const std::set<std::string> checked(files.begin(), files.end());
    std::map<std::string, int> read;
    for (const programtest::TracedCall& call : programtest::callsTraced(options.tracePath, pid))
        for (const std::string& path : programtest::quoted(call.arguments))
            if (call.name == "openat" && path.compare(0, root.size(), root) == 0 &&
                path.compare(root.size(), 8, "packets/") != 0)
                ++read[path.substr(root.size())];
    // The trace was read: the check alone reads every file it names.
    EXPECT_GE(read.size(), checked.size());
    for (const auto& [file, opens] : read) {
        EXPECT_EQ(checked.count(file), 1u) << file << " is read at the start, but not checked before it";
        EXPECT_EQ(opens, 1) << file << " is opened " << opens << " times";
    }
}

} // namespace
