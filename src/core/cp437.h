// The code page is the OS seam's, which turns it into terminal text; above
// it, every layer reaches it by this name.
#pragma once

#include "platform/cp437.h"
