// CommonStorage: the game's integer view of the engine's persistent store.
//
// A singleton created on first use that lives until the process ends. It keeps no copy of
// any value: each call goes to the store the application object holds now, so a test
// that swaps the store sees the new one at once. Every write is on disk when it returns.
#pragma once

class CommonStorage {
public:
    static CommonStorage* shareCommonStorage();
    virtual ~CommonStorage() = default;

    // The stored integer, or 0 when the key is absent or the store is unavailable.
    int getIntegerByKey(const char* key);
    // Stores the value and flushes at once; does nothing when the store is unavailable.
    void setIntegerByKey(const char* key, int value);

private:
    CommonStorage() = default;
};
