/*
 * Defines the wall table and viewer values as zero-initialised globals.
 */
#include "world/world.h"

WallRecord WallTable[MaxWalls + 1];
int16_t wallCount;

float playerX;
float playerY;
float eyeHeight;
float focalLength;
int16_t heading;
int16_t viewAngle;
float stepX;
float stepY;
