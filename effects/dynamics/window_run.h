// The dynamics effects' runs through the sample window (WindowRun,
// ReadAheadSample, WriteChannelRun) and their block progress rule
// (BlockProgress) live in the frame; this header names them for the files
// that include it.
#pragma once

#include "frame/progress.h"
#include "frame/sample_window.h"
