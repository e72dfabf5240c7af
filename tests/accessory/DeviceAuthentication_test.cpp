/*
 * Tests DeviceAuthentication's block cipher and key parsing, and how the product 10 and 12
 * protocol models use them in the handshake. Each product's key and expected verdict code are read
 * from the settings store, a challenge is built from material in the device's info packet, and the
 * verdict byte in the reply decides acceptance. The fixture writes and deletes those settings
 * through the shared UserDefault instance, so each test configures what it needs, and TearDown
 * removes both products' entries so no test sees another's values. The packet builders play the
 * device's part.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "AccessoryProtocolZentrix25_v2.h"
#include "AccessoryProtocolZentrix6E.h"
#include "DeviceAuthentication.h"
#include "Zentrix25v2PacketBuilder.h"
#include "Zentrix6EPacketBuilder.h"
#include "cocos2d/UserDefault.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests' own key; a real device needs the maker's values in the settings.
const char* kKeyText = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
// A second key, used to show that results depend on the key.
const char* kOtherKeyText = "00112233445566778899aabbccddeeff";
// The verdict code the device's reply must carry for the handshake to be accepted.
constexpr int kVerdict = 0x5A;

// Parses the key text and records a test failure if it is rejected. The key is zero-initialised,
// so a rejected text returns all zero words.
DeviceAuthentication::Key key(const char* text)
{
    DeviceAuthentication::Key k {};
    EXPECT_TRUE(DeviceAuthentication::parseKey(text, &k));
    return k;
}

class DeviceAuthenticationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (uint8_t product : { 10, 12 })
            forget(product);
    }

    // keySetting and verdictSetting give each product its own setting names, so products 10 and 12
    // never share values.
    static void configure(uint8_t product, const char* keyText, int verdict)
    {
        cocos2d::UserDefault* settings = cocos2d::UserDefault::getInstance();
        settings->setStringForKey(DeviceAuthentication::keySetting(product).c_str(), keyText);
        settings->setIntegerForKey(DeviceAuthentication::verdictSetting(product).c_str(), verdict);
    }

    static void forget(uint8_t product)
    {
        cocos2d::UserDefault* settings = cocos2d::UserDefault::getInstance();
        settings->deleteValueForKey(DeviceAuthentication::keySetting(product).c_str());
        settings->deleteValueForKey(DeviceAuthentication::verdictSetting(product).c_str());
    }
};

TEST_F(DeviceAuthenticationTest, CipherRoundTripsAndDependsOnTheKey)
{
    const DeviceAuthentication::Key k = key(kKeyText);
    const DeviceAuthentication::Key other = key(kOtherKeyText);
    // A fixed seed makes the 200 random blocks the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        uint8_t plain[8];
        for (uint8_t& b : plain)
            b = static_cast<uint8_t>(random());
        uint8_t block[8];
        std::memcpy(block, plain, 8);
        DeviceAuthentication::encipher(k, block);
        // Encipherment must change each 8-byte block in place.
        EXPECT_NE(std::memcmp(block, plain, 8), 0);
        uint8_t wrong[8];
        std::memcpy(wrong, block, 8);
        // Deciphering with the other key must not recover the plain block.
        DeviceAuthentication::decipher(other, wrong);
        EXPECT_NE(std::memcmp(wrong, plain, 8), 0);
        DeviceAuthentication::decipher(k, block);
        EXPECT_EQ(std::memcmp(block, plain, 8), 0);
    }
    // One changed input bit changes the output widely.
    uint8_t a[8] = {}, b[8] = {};
    // Only the lowest bit of the last byte differs between a and b.
    b[7] = 1;
    DeviceAuthentication::encipher(k, a);
    DeviceAuthentication::encipher(k, b);
    int differing = 0;
    for (int i = 0; i < 8; ++i)
        differing += __builtin_popcount(a[i] ^ b[i]);
    // More than 16 of the 64 output bits must differ.
    EXPECT_GT(differing, 16);
}

TEST_F(DeviceAuthenticationTest, KeyTextMustBe32HexDigits)
{
    DeviceAuthentication::Key k {};
    EXPECT_TRUE(DeviceAuthentication::parseKey("0F1E2D3C4B5A69788796A5B4C3D2E1F0", &k));
    // The key is eight 16-bit words read in text order, four hex digits each, so "0F1E" is k[0]
    // and "E1F0" is k[7]. Upper case is accepted.
    EXPECT_EQ(k[0], 0x0F1E);
    EXPECT_EQ(k[7], 0xE1F0);
    // These are rejected: an empty text, 31 digits, 33 digits, and 32 characters ending in a
    // non-hex letter.
    for (const char* bad : { "", "0f1e2d3c4b5a69788796a5b4c3d2e1f", "0f1e2d3c4b5a69788796a5b4c3d2e1f00",
                             "0f1e2d3c4b5a69788796a5b4c3d2e1fg" })
        EXPECT_FALSE(DeviceAuthentication::parseKey(bad, &k)) << bad;
}

TEST_F(DeviceAuthenticationTest, NoChallengeWithoutConfiguredValues)
{
    // A verdict of -1 counts as not configured, so having the key alone is not enough.
    configure(12, kKeyText, -1); // a key, but no verdict code
    AccessoryProtocolZentrix6E model;
    const Bytes packet = Zentrix6EPacketBuilder::info({}, nullptr);
    // 68 is the length passed for the model's info packet. Parsing must succeed for the challenge
    // check below to mean anything.
    ASSERT_EQ(model.parseInfo(packet.data(), 68, nullptr), 0);
    uint8_t buffer[20];
    EXPECT_EQ(model.buildHandshakeChallenge(buffer, 20), -1);

    // Product 10 has neither setting here.
    forget(10);
    AccessoryProtocolZentrix25_v2 v2;
    const uint8_t material[16] = {};
    const Bytes info = Zentrix25v2PacketBuilder::info({}, material, nullptr);
    ASSERT_EQ(v2.parseInfo(info.data(), 72, nullptr), 0);
    EXPECT_EQ(v2.buildHandshakeChallenge(buffer, 20), -1);
    // accept starts true, so the test can see the parser clear it.
    bool accept = true;
    const Bytes reply = Zentrix6EPacketBuilder::handshakeReply(0);
    // The reply parses without error (0) but is not accepted, because no verdict is configured.
    ASSERT_EQ(v2.parseHandshakeReply(reply.data(), 4, &accept), 0);
    EXPECT_FALSE(accept);
}

TEST_F(DeviceAuthenticationTest, ChallengeTheDeviceCanCheckAndItsVerdict)
{
    configure(12, kKeyText, kVerdict);
    const DeviceAuthentication::Key k = key(kKeyText);
    Zentrix6EPacketBuilder::Info fields;
    // Passing the key makes the builder encipher the info material with it, as a genuine device
    // would.
    const Bytes packet = Zentrix6EPacketBuilder::info(fields, &k);
    AccessoryProtocolZentrix6E model;
    // -1 is returned for a null buffer, before any info packet (no material), and for a buffer of
    // 19 bytes. A successful call returns the 20 bytes written.
    EXPECT_EQ(model.buildHandshakeChallenge(nullptr, 20), -1);
    uint8_t buffer[20];
    EXPECT_EQ(model.buildHandshakeChallenge(buffer, 20), -1); // no material yet
    ASSERT_EQ(model.parseInfo(packet.data(), 68, nullptr), 0);
    EXPECT_EQ(model.buildHandshakeChallenge(buffer, 19), -1);
    ASSERT_EQ(model.buildHandshakeChallenge(buffer, 20), 20);
    const Bytes challenge(buffer, buffer + 20);
    // challengeMatches checks the challenge against the material and key, so it fails under the
    // other key.
    EXPECT_TRUE(Zentrix6EPacketBuilder::challengeMatches(challenge, fields.material, k));
    EXPECT_FALSE(Zentrix6EPacketBuilder::challengeMatches(challenge, fields.material, key(kOtherKeyText)));

    // A device enciphering with another key gets a challenge it rejects.
    const Bytes foreign = Zentrix6EPacketBuilder::info(fields, nullptr);
    // The same material sent without the key's encipherment still yields a 20-byte challenge, but
    // one that does not match.
    ASSERT_EQ(model.parseInfo(foreign.data(), 68, nullptr), 0);
    ASSERT_EQ(model.buildHandshakeChallenge(buffer, 20), 20);
    EXPECT_FALSE(Zentrix6EPacketBuilder::challengeMatches(Bytes(buffer, buffer + 20), fields.material, k));

    // Byte 0 must be 0xAA (otherwise -1), byte 1 may be up to 0x1F (0x20 gives -4), a three-byte
    // reply gives -2, and only a byte 2 equal to the verdict sets accept.
    const struct {
        Bytes reply;
        int result;
        bool accept;
    } cases[] = {
        { { 0xAA, 0x00, kVerdict, 0 }, 0, true },
        { { 0xAA, 0x1F, kVerdict, 0 }, 0, true },
        { { 0xAA, 0x00, kVerdict + 1, 0 }, 0, false },
        { { 0xAA, 0x20, kVerdict, 0 }, -4, false },
        { { 0xAA, 0x00, kVerdict }, -2, false },
        { { 0xAB, 0x00, kVerdict, 0 }, -1, false },
    };
    for (const auto& c : cases) {
        bool accept = false;
        EXPECT_EQ(model.parseHandshakeReply(c.reply.data(), static_cast<uint32_t>(c.reply.size()), &accept), c.result);
        EXPECT_EQ(accept, c.accept);
    }
    bool accept = false;
    // Null reply bytes return -3, while three bytes are too few for packetLength, which returns
    // -1.
    EXPECT_EQ(model.parseHandshakeReply(nullptr, 4, &accept), -3);
    EXPECT_EQ(model.packetLength(cases[0].reply.data(), 3), -1);
}

} // namespace
