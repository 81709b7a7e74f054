// The mouse queries, each one call of the driver (interrupt 33h).
#pragma once
#include <cstdint>

#include "platform/pc.h"

extern Registers MouseRegisters;

bool MousePresent();
int16_t MouseX();
int16_t MouseY();
bool LeftButtonDown();
bool RightButtonDown();
