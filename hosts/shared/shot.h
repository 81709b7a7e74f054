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
// Takes the first free name wallview-NNNN.png in folder ("" for the current
// one), from 0001 on, by creating it empty, so that no other writer takes
// it; name is the file's path (with the folder). The shot then goes there
// with WriteShot, or the file is removed. False with error naming the file
// and the reason when no name can be taken.
bool ReserveNumberedShot(const std::string& folder, std::string& name, std::string& error);
// ReserveNumberedShot and WriteShot: never over an existing file, and
// nothing left behind on failure.
bool WriteNumberedShot(const std::string& folder, const uint8_t* pixels, const uint8_t* dac, std::string& name,
                       std::string& error);
