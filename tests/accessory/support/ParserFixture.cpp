#include "ParserFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "AtomicAccess.h"
#include "HistoryStore.h"
#include "KestrovaAccessoryDevice.h"
#include "OutputFile.h"
#include "RetryLock.h"
#include "ZentrixPacketBuilder.h"

void ParserFixture::SetUp()
{
    AppState* s = state();
    {
        RetryLock sweep(s->sweepMutex);
        RetryLock accessPoints(s->accessPointMutex);
        RetryLock power(s->powerMutex);
        s->resetSettings();
        s->hardwareInfo = HardwareInfo();
        s->resetCaptureData(false);
    }
    s->accessoryConnected = false;
    s->inBackground = false;
    s->powerRunState = 0;
    s->dataLogState = 0;
    s->triggerStatus = 2;
    s->displayModeChanged = false;
    s->awaitingData = false;
    s->powerViewFrozen = false;
    s->ssidScanCount = 0;
    if (s->liveHistory)
        s->liveHistory->close();
    OutputFile::getInstance().close();
    delegate.setClock([this] { return clock; });
}

void ParserFixture::TearDown()
{
    OutputFile::getInstance().close();
    if (state()->liveHistory)
        state()->liveHistory->close();
}

void ParserFixture::feed(const uint8_t* bytes, size_t count, bool live)
{
    // Any non-null device marks the bytes as live; the parser only tests it.
    static KestrovaAccessoryDevice device(nullptr);
    delegate.didReceiveData(nullptr, live ? &device : nullptr, bytes, static_cast<unsigned>(count));
}

void ParserFixture::feed(const std::vector<uint8_t>& bytes, bool live)
{
    feed(bytes.data(), bytes.size(), live);
}

void ParserFixture::connect()
{
    state()->accessoryConnected = true;
    record().step = 1;
    record().discovered = false;
}

void ParserFixture::discoverZentrix()
{
    connect();
    feed(ZentrixPacketBuilder::info(ZentrixPacketBuilder::Info()));
    ASSERT_TRUE(record().discovered.load());
    record().accepted = true;
    record().step = 15;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string scratchPath(const std::string& name)
{
    const char* folder = std::getenv("TREVALO_TEST_TMP");
    return std::string(folder ? folder : "/tmp") + "/" + name;
}
