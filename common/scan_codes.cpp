/*
 * Each lookup scans the constant ScanKeys table from the top and returns a pointer to the first
 * matching row, so row order settles duplicates.
 */
#include "common/scan_codes.h"

const ScanKey* KeyByName(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const ScanKey& key : ScanKeys) {
        if (key.name == name) return &key;
    }
    return nullptr;
}

const ScanKey* KeyByHidUsage(uint16_t usage) {
    // Without this test, 0 would match the lshift row.
    if (usage == 0) return nullptr;
    for (const ScanKey& key : ScanKeys) {
        if (key.hidUsage == usage) return &key;
    }
    return nullptr;
}

const ScanKey* KeyByDomCode(std::string_view code) {
    if (code.empty()) return nullptr;
    for (const ScanKey& key : ScanKeys) {
        if (key.domCode == code) return &key;
    }
    return nullptr;
}

const ScanKey* KeyByMakeCode(uint8_t makeCode, bool extended) {
    for (const ScanKey& key : ScanKeys) {
        // Code 45h unextended belongs to both numlock and pause, and only numlock can match; 2Ah
        // gives shift, which precedes lshift.
        if (!key.name.empty() && !key.pause && key.makeCode == makeCode && key.extended == extended) return &key;
    }
    return nullptr;
}
