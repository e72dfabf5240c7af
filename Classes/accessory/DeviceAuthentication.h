#pragma once

#include <array>
#include <cstdint>
#include <string>

// The challenge and answer by which a device proves it is the maker's own.
// The device hands over 16 enciphered bytes in its discovery packet; they
// are deciphered with the model's key, turned into 16 challenge bytes,
// enciphered again and sent as a 20-byte challenge (AA 14 00 00 and the 16
// bytes). The device's one-byte verdict comes back in a 4-byte type-0
// reply.
//
// The cipher works on 64-bit blocks as four 16-bit words (big-endian
// bytes), 16 Feistel rounds over two 32-bit halves, with a 128-bit key of
// eight 16-bit words. Each model's key and verdict code are settings (the
// key-value store entries keySetting() and verdictSetting(): 32 hex digits
// and 0..255); nothing of them is in the program, logged or shown. Without
// both, no challenge is built, and the step machine lets such a device go
// (AccessoryCommunicationDelegate::letGoOfUnprovableAccessory).
class DeviceAuthentication {
public:
    static constexpr uint32_t kChallengeLength = 20;
    static constexpr uint32_t kMaterialLength = 16;
    static constexpr uint32_t kReplyLength = 4;
    static constexpr int kRounds = 16;

    using Key = std::array<uint16_t, 8>;

    // Reads the key and verdict code of `productId` from the settings.
    explicit DeviceAuthentication(uint8_t productId);
    ~DeviceAuthentication();
    DeviceAuthentication(const DeviceAuthentication&) = delete;
    DeviceAuthentication& operator=(const DeviceAuthentication&) = delete;

    // A key and a verdict code are configured.
    bool configured() const { return _hasKey && _verdict >= 0; }
    // Deciphers the 16 material bytes of a discovery packet and keeps them.
    void setMaterial(const uint8_t* enciphered);
    // The 20-byte challenge; -1 when the buffer is missing or too small, or
    // nothing is configured or no material was received.
    int buildChallenge(uint8_t* buffer, uint32_t capacity) const;
    // 0 with *accept set (byte 2 is the expected verdict); -3 no packet, -2
    // fewer than 4 bytes, -1 no sync byte, -4 not a type-0 packet.
    int parseReply(const uint8_t* packet, uint32_t length, bool* accept) const;

    // Settings keys of a product's key and verdict code.
    static std::string keySetting(uint8_t productId);
    static std::string verdictSetting(uint8_t productId);
    // 32 hex digits (either case) into a key; false for anything else.
    static bool parseKey(const std::string& text, Key* key);
    // One 8-byte block in place, forward (enciphering) or reverse.
    static void encipher(const Key& key, uint8_t* block);
    static void decipher(const Key& key, uint8_t* block);
    // The 16 challenge bytes built from the deciphered material.
    static void challengeBytes(const uint8_t* material, uint8_t* challenge);

private:
    Key _key {};
    bool _hasKey = false;
    int _verdict = -1;
    uint8_t _material[kMaterialLength] = {};
    bool _hasMaterial = false;
};
