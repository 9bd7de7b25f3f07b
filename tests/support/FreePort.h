#pragma once

// A loopback port that was free a moment ago, for a listener a test or benchmark starts.
unsigned FreePort();
