// Screenshots: the picture as it is presented (ScreenBytes colour indexes,
// 320 x 200) with the colour table as it stood (DacBytes six-bit values),
// as a paletted PNG of 256 colours. Both hosts write them through here, so
// the same picture gives the same bytes from the window's screenshot key
// and from a replay's 'shot'.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The PNG file's bytes. False only when the encoder fails (out of memory).
bool EncodeShot(const uint8_t* pixels, const uint8_t* dac, std::vector<uint8_t>& png);
// Writes the shot whole or not at all; error names the file and the reason.
bool WriteShot(const std::string& path, const uint8_t* pixels, const uint8_t* dac, std::string& error);
