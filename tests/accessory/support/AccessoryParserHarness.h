#pragma once

#include <cstddef>
#include <cstdint>

// Runs one fuzz input through a fresh stream parser. Byte 0 sets the scene
// (bits 0-1 the connection step 1, 4, 14 or 17; bit 2 a live device; bit 3
// power mode; bit 4 the rolling display; bit 5 no auto trigger; bit 6 a
// single power run; bit 7 data logging), byte 1 the size of each read (0:
// all at once), and the rest is the accessory's byte stream. Afterwards the
// parser's invariants are checked; a broken one aborts.
void runAccessoryParserInput(const uint8_t* data, size_t size);
