// The TCP client against servers on the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "SocketClient.h"
#include "support/AnalyticsFixture.h"
#include "support/BlockedListener.h"
#include "support/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;

SocketClient::Address ipv4Loopback()
{
    // The port is left at zero for callers to fill in, and the length tells the client which
    // address family's bytes are in use.
    SocketClient::Address a {};
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.length = sizeof(sockaddr_in);
    return a;
}

SocketClient::Address ipv6Loopback()
{
    // This is the same as the IPv4 helper, but for [::1].
    SocketClient::Address a {};
    auto* in = reinterpret_cast<sockaddr_in6*>(&a.storage);
    in->sin6_family = AF_INET6;
    in->sin6_addr = in6addr_loopback;
    a.length = sizeof(sockaddr_in6);
    return a;
}

TEST(SocketClient, SendNeedsAConnection)
{
    SocketClient client;
    const uint8_t bytes[3] = { 1, 2, 3 };
    // Without a connection sendAll returns −1. Once connected, a zero length or a null buffer
    // returns 0 and sends nothing, so the server receives only the three bytes.
    EXPECT_EQ(client.sendAll(bytes, 3), -1);
    EXPECT_FALSE(client.isConnected());

    LoopbackServer server;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    EXPECT_EQ(client.sendAll(bytes, 0), 0);
    EXPECT_EQ(client.sendAll(nullptr, 3), 0);
    EXPECT_EQ(client.sendAll(bytes, 3), 3);
    client.disconnect();
    EXPECT_EQ(client.sendAll(bytes, 3), -1);
    ASSERT_TRUE(server.waitForConnections(1));
    EXPECT_EQ(server.connections()[0], (std::vector<uint8_t> { 1, 2, 3 }));
}

TEST(SocketClient, ASecondConnectClosesTheFirstAndNothingStaysOpen)
{
    LoopbackServer server;
    // Counting open descriptors before and after shows whether any socket stayed open.
    const int before = openDescriptorCount();
    {
        SocketClient client;
        ASSERT_TRUE(client.connect("localhost", server.port()));
        // A second connect on the same client closes the first socket, so the server records that
        // first connection as ended with no bytes.
        ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
        // The first connection has ended while the second is still open.
        EXPECT_TRUE(server.waitForConnections(1));
        EXPECT_TRUE(eventually([&] { return server.accepted() == 2; }));
        const uint8_t bytes[2] = { 9, 8 };
        EXPECT_EQ(client.sendAll(bytes, 2), 2);
        client.disconnect();
        EXPECT_FALSE(client.isConnected());
        ASSERT_TRUE(server.waitForConnections(2)); // the server has let go too
        EXPECT_EQ(openDescriptorCount(), before);
        client.disconnect(); // twice is harmless
    }
    EXPECT_TRUE(server.connections()[0].empty());
    EXPECT_EQ(server.connections()[1], (std::vector<uint8_t> { 9, 8 }));
}

TEST(SocketClient, AResettingPeerGivesAFailedSendNotASignal)
{
    std::signal(SIGPIPE, SIG_DFL); // a SIGPIPE would end this process
    LoopbackServer server(LoopbackServer::Mode::Reset);
    SocketClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    std::vector<uint8_t> bytes(616, 0x42);
    ASSERT_EQ(client.sendAll(bytes.data(), bytes.size()), 616);
    ASSERT_TRUE(server.waitForConnections(1)); // reset by now
    int result = 0;
    // A reset may show only after further writes, so sending is retried up to 200 times, 5 ms
    // apart (about one second), until it returns −1.
    for (int attempt = 0; attempt < 200 && result != -1; ++attempt) {
        result = client.sendAll(bytes.data(), bytes.size());
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(result, -1);
}

TEST(SocketClient, ConnectToAListenerThatNeverAnswersTimesOut)
{
    BlockedListener blocked;
    ASSERT_TRUE(blocked.full());
    SocketClient client;
    // With a 300 ms limit, the connect must fail after at least 250 ms but well before 3 s, and it
    // must leave no descriptor behind.
    client.setConnectTimeout(300ms);
    const int before = openDescriptorCount();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connect("127.0.0.1", blocked.port()));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(openDescriptorCount(), before);

    // A name with many silent addresses gets one time-out in all, not one
    // each (eight would take 2.4 s).
    SocketClient::Address silent = ipv4Loopback();
    reinterpret_cast<sockaddr_in*>(&silent.storage)->sin_port = htons(blocked.port());
    // The resolver hook replaces name lookup. It fills the address list and returns whether lookup
    // succeeded, here eight copies of the one silent address.
    client.setResolver([&](const std::string&, std::vector<SocketClient::Address>& addresses) {
        addresses.assign(8, silent);
        return true;
    });
    const auto manyStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connect("collector.test", blocked.port()));
    const auto manyTook = std::chrono::steady_clock::now() - manyStart;
    EXPECT_GE(manyTook, 250ms);
    EXPECT_LT(manyTook, 1500ms);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(SocketClient, FallsBackFromIPv6ToIPv4AndClosesTheFailedSocket)
{
    LoopbackServer server; // IPv4 only: nothing answers on [::1]
    SocketClient client;
    int resolved = 0;
    // The resolver returns [::1] first and then 127.0.0.1. The connect must move on to the IPv4
    // address after the IPv6 attempt fails, with only one lookup.
    client.setResolver([&](const std::string& host, std::vector<SocketClient::Address>& addresses) {
        EXPECT_EQ(host, "collector.test");
        ++resolved;
        addresses = { ipv6Loopback(), ipv4Loopback() };
        return true;
    });
    const int before = openDescriptorCount();
    ASSERT_TRUE(client.connect("collector.test", server.port()));
    EXPECT_EQ(resolved, 1);
    client.disconnect();
    ASSERT_TRUE(server.waitForConnections(1));
    EXPECT_EQ(openDescriptorCount(), before); // the IPv6 attempt's socket too

    // A failing resolver makes connect return false without opening a socket.
    client.setResolver([](const std::string&, std::vector<SocketClient::Address>&) { return false; });
    EXPECT_FALSE(client.connect("collector.test", server.port()));
    EXPECT_EQ(openDescriptorCount(), before);
}

} // namespace
