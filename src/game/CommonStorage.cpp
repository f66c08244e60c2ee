/*
 * Forwards integer reads and writes to the application object's store; a read falls back to 0, and
 * a write is followed by a flush.
 */
#include "game/CommonStorage.h"

#include "engine/platform/App.h"
#include "engine/store/Store.h"

CommonStorage* CommonStorage::shareCommonStorage() {
    static CommonStorage* storage = new CommonStorage();
    return storage;
}

int CommonStorage::getIntegerByKey(const char* key) {
    return engine::App::instance().store().getInteger(key, 0);
}

void CommonStorage::setIntegerByKey(const char* key, int value) {
    engine::Store& store = engine::App::instance().store();
    store.setInteger(key, value);
    store.flush();
}
