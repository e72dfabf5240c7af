#pragma once
// Settings the real program finds when it starts: written into the
// key-value store of the test's writable folder before the program runs.
#include <functional>

class AppState;

namespace programtest {

// Every configuration slot holds the default settings as `edit` changes
// them (all slots, so start-up keeps them), and the store is on disk.
void storeConfiguration(const std::function<void(AppState&)>& edit);

} // namespace programtest
