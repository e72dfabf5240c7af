#pragma once

#include <cstdint>
#include <vector>

#include "DeviceAuthentication.h"

// The discovery packet of product 2, 6, 7, 10, 11 or 12 with the builders'
// default fields; products 10 and 12 carry their material enciphered with
// `key` (as sent without one). Any other id gives product 12's packet.
std::vector<uint8_t> modelInfoPacket(int product, const DeviceAuthentication::Key* key = nullptr);
// The material inside product 10's packet from modelInfoPacket.
extern const uint8_t kModelMaterial10[16];
