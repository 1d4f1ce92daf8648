// The module's resource directory, placed in the ".tsyrsrc" section where
// the host looks for it.
#pragma once

#include "frame/host/resources.h"

extern const rsrc::ResourceDirectory ModuleResourceDirectory;
