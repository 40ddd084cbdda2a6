#pragma once
// Points the encoder at the software board of this build tree again, through the registry value
// "Location" of the tests' registry file (ctest starts every test with it; a test that wrote a
// registry of its own, or cleared it, comes back here).

#include <cstdlib>

inline void UseSoftwareBoard()
{
    ::setenv("KIVOSTREAM_REGISTRY", KIV_TEST_REGISTRY, 1);
}
