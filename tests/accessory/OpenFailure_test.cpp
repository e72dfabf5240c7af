// An accessory that is plugged in but cannot be opened (no udev rule, or its
// interface held elsewhere): the link retries it on every pass, the user
// hears of it once per plug-in, and nothing already under way is reset.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "AccessoryCommunication.h"
#include "support/FakeUsbBus.h"
#include "support/ParserFixture.h"

namespace {

constexpr int kAccess = -3; // LIBUSB_ERROR_ACCESS
constexpr int kBusy = -6;   // LIBUSB_ERROR_BUSY

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class OpenFailure : public ParserFixture {
protected:
    void SetUp() override
    {
        ParserFixture::SetUp();
        delegate.bindCallbacks(link);
        delegate.setOpenFailureReport(
            [this](const AccessoryCommunicationDelegate::OpenFailure& failure) { reports.push_back(failure); });
    }

    std::shared_ptr<FakeDeviceScript> plugIn(int address, int openResult)
    {
        auto device = bus.addDevice(AccessoryCommunicationDelegate::kDefaultVendorId, 7);
        device->identity.busNumber = 1;
        device->identity.address = address;
        device->openResult = openResult;
        return device;
    }

    FakeUsbBus bus;
    AccessoryCommunication link{bus};
    std::vector<AccessoryCommunicationDelegate::OpenFailure> reports;
};

TEST_F(OpenFailure, ReportedOncePerPlugInWhileTheRetriesGoOn)
{
    // The demo is half way through its steps.
    record().step = 7;
    record().discovered = true;
    auto device = plugIn(5, kAccess);
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_FALSE(link.runPass());
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(device->openCalls, 5) << "the retry stays";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, kAccess);
    EXPECT_TRUE(reports[0].accessDenied);
    EXPECT_EQ(reports[0].reason, "LIBUSB_ERROR_ACCESS (Access denied (insufficient permissions))");
    EXPECT_EQ(reports[0].busNumber, 1);
    EXPECT_EQ(reports[0].address, 5);
    EXPECT_EQ(occurrences(err, "cannot open the accessory (product 7) on USB bus 1, address 5: LIBUSB_ERROR_ACCESS"), 1)
        << err;
    EXPECT_EQ(occurrences(err, "README.md, under \"What it needs\""), 1) << err;
    EXPECT_EQ(record().step, 7);
    EXPECT_TRUE(record().discovered);
    EXPECT_FALSE(state()->accessoryConnected);

    // Unplugged, then plugged in again (a new address), now held by another
    // program: reported again, without the access hint.
    bus.removeAll();
    link.runPass();
    plugIn(6, kBusy);
    testing::internal::CaptureStderr();
    link.runPass();
    link.runPass();
    const std::string again = testing::internal::GetCapturedStderr();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].accessDenied);
    EXPECT_EQ(reports[1].reason.rfind("LIBUSB_ERROR_BUSY", 0), 0u) << reports[1].reason;
    EXPECT_EQ(occurrences(again, "cannot open the accessory"), 1) << again;
    EXPECT_EQ(occurrences(again, "README.md"), 0) << again;
}

TEST_F(OpenFailure, AConnectionInBetweenMakesTheNextFailureNews)
{
    auto device = plugIn(5, kAccess);
    testing::internal::CaptureStderr();
    link.runPass();
    device->openResult = 0; // the rule was added
    link.runPass();
    EXPECT_TRUE(state()->accessoryConnected);
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        device->reads.push_back({-4, {}, -1}); // LIBUSB_ERROR_NO_DEVICE: gone
    }
    link.runPass();
    EXPECT_FALSE(state()->accessoryConnected);
    device->openResult = kAccess;
    link.runPass();
    link.runPass();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reports.size(), 2u);
}

} // namespace
