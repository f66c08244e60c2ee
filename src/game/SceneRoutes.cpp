/*
 * Keeps one process-wide table of navigation callbacks, built on first use.
 */
#include "game/SceneRoutes.h"

SceneRoutes& SceneRoutes::get() {
    static SceneRoutes routes;
    return routes;
}
