#pragma once

// Puts the process-wide application state back to a known spectrum set-up:
// default settings, empty sweep stores, a fresh hardware description, the
// display range -100..0 dBm and cleared readouts.
void resetAppStateForLayers();
