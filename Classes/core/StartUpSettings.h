#pragma once

// The settings steps of start-up, which need no window.
class StartUpSettings {
public:
    // Deletes the key-value store's file when it exists but holds no bytes,
    // so that the store starts afresh.
    static void recoverEmptyStoreFile();
    // Resets and saves all four configuration slots when slot 0 was written
    // by an older program (or not at all), then loads slot 0 and the stored
    // identifiers.
    static void load();
};
