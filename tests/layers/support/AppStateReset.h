#pragma once

// Puts the process-wide application state back to a known spectrum set-up:
// default settings, empty sweep stores, a fresh hardware description, the
// display range -100..0 dBm and cleared readouts.
void resetAppStateForLayers();

struct HardwareInfo;
// An accessory's description for the power view: five time scales (the
// first fast), four amplitude scales and a power range of -40..0 dBm.
HardwareInfo powerViewHardware();
