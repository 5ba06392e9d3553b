#pragma once

#include "SwfWriter.h"
#include "Tools/Swf/SwfButtonWriter.h"
