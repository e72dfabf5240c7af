#include "ParserFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ConnectionStateReset.h"
#include "DataFolders.h"
#include "HistoryStore.h"
#include "KestrovaAccessoryDevice.h"
#include "OutputFile.h"
#include "ZentrixPacketBuilder.h"

void ParserFixture::SetUp()
{
    AppState* s = state();
    resetConnectionState(s);
    s->triggerStatus = 2;
    s->displayModeChanged = false;
    s->powerViewFrozen = false;
    s->ssidScanCount = 0;
    delegate.setClock([this] { return clock; });
}

void ParserFixture::TearDown()
{
    // Every test starts its logs on the same clock: a log is never written
    // over (a name taken ends it at once), so the next test needs the name.
    OutputFile::getInstance().close();
    for (const auto& entry : std::filesystem::directory_iterator(dataFolderPath()))
        if (entry.path().extension() == ".csv")
            std::filesystem::remove(entry.path());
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
