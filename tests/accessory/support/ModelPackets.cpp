/*
 * Maps a product id to its builder's default discovery packet. Only product 10 and the fallback
 * builder get `key`, and product 10 also gets kModelMaterial10.
 */
#include "ModelPackets.h"

#include "Zentrix25PacketBuilder.h"
#include "Zentrix25v2PacketBuilder.h"
#include "Zentrix2PacketBuilder.h"
#include "Zentrix6EPacketBuilder.h"
#include "ZentrixPacketBuilder.h"
#include "ZentrixS1GPacketBuilder.h"

const uint8_t kModelMaterial10[16] = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6 };

std::vector<uint8_t> modelInfoPacket(int product, const DeviceAuthentication::Key* key)
{
    switch (product) {
    case 2: return ZentrixPacketBuilder::info({});
    case 6: return Zentrix2PacketBuilder::info({});
    case 7: return Zentrix25PacketBuilder::info({});
    case 10: return Zentrix25v2PacketBuilder::info({}, kModelMaterial10, key);
    case 11: return ZentrixS1GPacketBuilder::info({});
    // Every id not listed, 12 among them, takes this builder.
    default: return Zentrix6EPacketBuilder::info({}, key);
    }
}
