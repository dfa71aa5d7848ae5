#pragma once

#include "companions/lattern/Lattern.h"

namespace vmtest {

// Test runs of the update checker point it at their own servers and shorten its waits through
// LATTERN_TEST_COUNTER_HOST, LATTERN_TEST_UPDATE_HOST, LATTERN_TEST_PORTS ("host=port,...") and
// LATTERN_TEST_TIMING ("attemptDelayMs,attempts,replyWaitMs,requestWaitMs").
void ApplyTestOverrides(vm::lattern::TLatternSettings& settings);

} // namespace vmtest
