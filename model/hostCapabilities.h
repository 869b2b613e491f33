#pragma once

// The capability word that the host hands to element plug-ins, and the 3D
// test it rests on.

#include <cstdint>

class projectData;

// Laser edition: true when the configured scanner card is not usable
// (deviceKind 0 in the card's record; no project counts as no card) or works
// in three dimensions (dimensions 3). It gates the 3D and side views, Z
// coordinates and real-3D slicing. The tool edition has no 3D: false.
bool is3DAvailable(const projectData *project);

// Laser edition: 3 while is3DAvailable holds, else 1. Tool edition: 0.
uint32_t getHostCapabilities(const projectData *project);
