#pragma once
// Settings the real program finds when it starts: written into the
// key-value store of the test's writable folder before the program runs.
#include <functional>

class AppState;

namespace programtest {

// Every configuration slot holds the default settings as `edit` changes
// them (all slots, so start-up keeps them), and the store is on disk.
void storeConfiguration(const std::function<void(AppState&)>& edit);

// Slot 0's waterfall colour map as the settings file holds it, read
// afresh from the disk; -1 when the file holds none that decodes. The
// program starts every run with colour map 0, so a file that held another
// one holds 0 once the program has saved slot 0.
int storedWaterfallColorMap();

} // namespace programtest
