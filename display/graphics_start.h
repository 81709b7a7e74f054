// Entering the 320 x 200, 256-colour mode through the "svga256" driver.
#pragma once
#include <cstdint>

void StartGraphics(int16_t mode, const char* driverPath);
int16_t DetectUserDriver();
