#pragma once

// Hands the job walk what it sends of a scanner bitmap: the prepared
// display image and the mode-and-flags word.

#include "output/dataProcessing.h"

// The reader the walk calls; false when the element is no scanner bitmap or
// has no prepared image.
bool readScannerBitmapImage(entityBase *element, scannerBitmapImage *image);
// Installs readScannerBitmapImage as the walk's reader (start-up, and tests
// that mark scanner bitmaps).
void installScannerBitmapOutput();
