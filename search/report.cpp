/*
 * Holds the shared hook table, zero-initialised at start-up, so every hook begins null.
 */
#include "search/report.h"

ThinkHooks thinkHooks;
