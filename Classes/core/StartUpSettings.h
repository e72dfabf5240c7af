#pragma once

// The settings steps of start-up, which need no window.
class StartUpSettings {
public:
    // Has the key-value store say on standard error when it sets a damaged
    // settings file aside or cannot save, opens it, and deletes its file
    // when that holds no bytes, so that the store starts afresh (a file
    // that holds anything is never deleted: the store sets a damaged one
    // aside itself).
    static void recoverEmptyStoreFile();
    // Resets and saves all four configuration slots when slot 0 was written
    // by an older program (or not at all), then loads slot 0 and the stored
    // identifiers.
    static void load();
};
