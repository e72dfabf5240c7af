/*
 * Reads a model's key and verdict code from the key-value store and runs a 16-round Feistel cipher
 * over 8-byte blocks, each half made of two 16-bit words. setMaterial deciphers the discovery
 * material as two blocks. buildChallenge turns that material into challenge bytes and enciphers
 * them behind a 4-byte header. parseReply compares the device's verdict byte with the stored one,
 * and setMaterial must come before buildChallenge.
 */
#include "DeviceAuthentication.h"

#include <cstring>

#include "AppState.h"
#include "RetryLock.h"
#include "cocos2d/UserDefault.h"

namespace {

uint16_t rotl(uint16_t value, int bits)
{
    // Masking keeps the shift in 0..15; for bits = 0 the right shift is also 0, so the value comes
    // back unchanged rather than shifted by 16.
    bits &= 15;
    return static_cast<uint16_t>((value << bits) | (value >> ((16 - bits) & 15)));
}

struct Half {
    uint16_t a;
    uint16_t b;
};

Half roundKey(const DeviceAuthentication::Key& key, int round)
{
    // Round r uses key words 2r and 2r+1 modulo 8, so the eight words cycle twice over 16 rounds;
    // round 5 takes words 2 and 3.
    return { static_cast<uint16_t>(key[(2 * round) & 7] + round * 0x9E37),
             static_cast<uint16_t>(key[(2 * round + 1) & 7] ^ rotl(0xB7E1, round)) };
}

Half mix(Half r, Half k)
{
    const uint16_t x = static_cast<uint16_t>(rotl(static_cast<uint16_t>(r.a + k.a), 5) ^ r.b);
    const uint16_t y = static_cast<uint16_t>(rotl(static_cast<uint16_t>(r.b ^ k.b), 11) + x);
    return { static_cast<uint16_t>(x ^ rotl(y, 3)), y };
}

Half load(const uint8_t* bytes)
{
    return { static_cast<uint16_t>((bytes[0] << 8) | bytes[1]), static_cast<uint16_t>((bytes[2] << 8) | bytes[3]) };
}

void store(uint8_t* bytes, Half h)
{
    bytes[0] = static_cast<uint8_t>(h.a >> 8);
    bytes[1] = static_cast<uint8_t>(h.a);
    bytes[2] = static_cast<uint8_t>(h.b >> 8);
    bytes[3] = static_cast<uint8_t>(h.b);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

DeviceAuthentication::DeviceAuthentication(uint8_t productId)
{
    std::string keyText;
    int verdict = -1;
    {
        // The lock covers only the two store reads; parsing happens after it is released.
        RetryLock lock(AppState::getInstance()->keyValueStoreMutex);
        cocos2d::UserDefault* settings = cocos2d::UserDefault::getInstance();
        keyText = settings->getStringForKey(keySetting(productId).c_str(), "");
        verdict = settings->getIntegerForKey(verdictSetting(productId).c_str(), -1);
    }
    _hasKey = parseKey(keyText, &_key);
    // Stored values outside 0..255, including the default -1 for a missing entry, leave the
    // verdict unset, so configured() stays false.
    _verdict = verdict >= 0 && verdict <= 255 ? verdict : -1;
    std::fill(keyText.begin(), keyText.end(), '\0');
}

DeviceAuthentication::~DeviceAuthentication()
{
    // Leave no key or material behind in freed memory.
    volatile uint16_t* key = _key.data();
    for (size_t i = 0; i < _key.size(); ++i)
        key[i] = 0;
    volatile uint8_t* material = _material;
    for (size_t i = 0; i < kMaterialLength; ++i)
        material[i] = 0;
}

std::string DeviceAuthentication::keySetting(uint8_t productId)
{
    return "DeviceKey." + std::to_string(productId);
}

std::string DeviceAuthentication::verdictSetting(uint8_t productId)
{
    return "DeviceVerdict." + std::to_string(productId);
}

bool DeviceAuthentication::parseKey(const std::string& text, Key* key)
{
    if (text.size() != 32)
        return false;
    Key parsed {};
    for (size_t i = 0; i < 32; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return false;
        // Each run of four consecutive digits forms one big-endian word, so text starting "1a2b"
        // puts 0x1a2b in word 0; a bad digit returns before *key is touched.
        parsed[i / 4] = static_cast<uint16_t>((parsed[i / 4] << 4) | digit);
    }
    *key = parsed;
    return true;
}

void DeviceAuthentication::encipher(const Key& key, uint8_t* block)
{
    Half left = load(block);
    Half right = load(block + 4);
    for (int round = 0; round < kRounds; ++round) {
        const Half f = mix(right, roundKey(key, round));
        const Half next = { static_cast<uint16_t>(left.a ^ f.a), static_cast<uint16_t>(left.b ^ f.b) };
        left = right;
        right = next;
    }
    store(block, left);
    store(block + 4, right);
}

void DeviceAuthentication::decipher(const Key& key, uint8_t* block)
{
    Half left = load(block);
    Half right = load(block + 4);
    // Runs the rounds in reverse and recomputes the round function from the left half, which holds
    // the right half after the matching forward round, so encipher is undone exactly.
    for (int round = kRounds - 1; round >= 0; --round) {
        const Half f = mix(left, roundKey(key, round));
        const Half previous = { static_cast<uint16_t>(right.a ^ f.a), static_cast<uint16_t>(right.b ^ f.b) };
        right = left;
        left = previous;
    }
    store(block, left);
    store(block + 4, right);
}

void DeviceAuthentication::challengeBytes(const uint8_t* material, uint8_t* challenge)
{
    for (uint32_t i = 0; i < kMaterialLength; ++i)
        challenge[i] = static_cast<uint8_t>(material[(i + 5) % kMaterialLength] ^ (0xA5 + 7 * i));
}

void DeviceAuthentication::setMaterial(const uint8_t* enciphered)
{
    std::memcpy(_material, enciphered, kMaterialLength);
    _hasMaterial = true;
    // Without a key the enciphered bytes are kept as received; buildChallenge still refuses,
    // because configured() is false.
    if (!_hasKey)
        return;
    decipher(_key, _material);
    decipher(_key, _material + 8);
}

int DeviceAuthentication::buildChallenge(uint8_t* buffer, uint32_t capacity) const
{
    if (!buffer || capacity < kChallengeLength || !configured() || !_hasMaterial)
        return -1;
    buffer[0] = 0xAA;
    buffer[1] = static_cast<uint8_t>(kChallengeLength);
    buffer[2] = 0;
    buffer[3] = 0;
    challengeBytes(_material, buffer + 4);
    // The 16 challenge bytes at offsets 4..19 are enciphered as two separate 8-byte blocks.
    encipher(_key, buffer + 4);
    encipher(_key, buffer + 12);
    return static_cast<int>(kChallengeLength);
}

int DeviceAuthentication::parseReply(const uint8_t* packet, uint32_t length, bool* accept) const
{
    if (!packet)
        return -3;
    if (length < kReplyLength)
        return -2;
    if (packet[0] != 0xAA)
        return -1;
    if (packet[1] > 0x1F)
        return -4;
    // The verdict is compared only after the header checks pass; with no verdict code, every reply
    // is rejected.
    if (accept)
        *accept = _verdict >= 0 && packet[2] == _verdict;
    return 0;
}
