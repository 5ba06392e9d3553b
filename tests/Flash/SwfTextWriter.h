#pragma once

#include "SwfWriter.h"
#include "Tools/Swf/SwfTextWriter.h"
