/*
 * Serializes the product 12 discovery packet and the handshake reply, and checks challenges the
 * way the device does. encipherMaterial turns the 16-byte material into the two enciphered 8-byte
 * blocks the device sends. challengeMatches undoes the same block cipher on an incoming challenge
 * before comparing it with DeviceAuthentication::challengeBytes.
 */
#include "Zentrix6EPacketBuilder.h"

#include <algorithm>
#include <cstring>

#include "AccessoryProtocol.h"
#include "BigEndian.h"
#include "PacketBuilder.h"

void Zentrix6EPacketBuilder::encipherMaterial(uint8_t* material, const DeviceAuthentication::Key* key)
{
    // Without a key the material is sent unenciphered.
    if (!key)
        return;
    DeviceAuthentication::encipher(*key, material);
    DeviceAuthentication::encipher(*key, material + 8);
}

std::vector<uint8_t> Zentrix6EPacketBuilder::info(const Info& info, const DeviceAuthentication::Key* key)
{
    std::vector<uint8_t> out(68, 0);
    out[0] = AccessoryProtocol::kSync;
    out[1] = PacketBuilder::header(AccessoryProtocol::TypeInfo, false, 0);
    // The product id is fixed at 12, as Info has no product field; bytes 5-7 stay zero.
    out[2] = 12;
    out[3] = info.version;
    out[4] = info.candidate;
    std::copy(info.siliconId, info.siliconId + 12, out.begin() + 8);
    BigEndian::putFloat(out.data() + 20, info.calibration2_4GHz.multiplier);
    BigEndian::putFloat(out.data() + 24, info.calibration2_4GHz.offset);
    out[32] = info.calibration2_4GHz.rawNoise;
    BigEndian::putFloat(out.data() + 36, info.calibration5GHz.multiplier);
    BigEndian::putFloat(out.data() + 40, info.calibration5GHz.offset);
    out[48] = info.calibration5GHz.rawNoise;
    std::copy(info.material, info.material + 16, out.begin() + 52);
    encipherMaterial(out.data() + 52, key);
    return out;
}

std::vector<uint8_t> Zentrix6EPacketBuilder::handshakeReply(uint8_t verdict)
{
    return { AccessoryProtocol::kSync, PacketBuilder::header(AccessoryProtocol::TypeHandshake, false, 0), verdict, 0 };
}

bool Zentrix6EPacketBuilder::challengeMatches(const std::vector<uint8_t>& challenge, const uint8_t* material,
                                              const DeviceAuthentication::Key& key)
{
    // Any wrong length or header byte rejects the challenge before anything is deciphered.
    if (challenge.size() != DeviceAuthentication::kChallengeLength || challenge[0] != AccessoryProtocol::kSync ||
        challenge[1] != 20 || challenge[2] != 0 || challenge[3] != 0)
        return false;
    uint8_t body[16];
    // Copied so the blocks can be deciphered in place without touching the caller's const
    // challenge.
    std::memcpy(body, challenge.data() + 4, 16);
    DeviceAuthentication::decipher(key, body);
    DeviceAuthentication::decipher(key, body + 8);
    uint8_t expected[16];
    DeviceAuthentication::challengeBytes(material, expected);
    return std::memcmp(body, expected, 16) == 0;
}
