#pragma once

#include "SwfWriter.h"
#include "Tools/Swf/SwfTimelineWriter.h"
