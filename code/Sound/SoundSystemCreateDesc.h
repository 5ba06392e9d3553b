#pragma once

#include <cstdint>
#include "Sound/SoundDriverDesc.h"

namespace korvane::sound
{

//! What the sound system is created with: its number of virtual channels and the driver's description.
struct SoundSystemCreateDesc
{
	uint32_t channels = 0;
	SoundDriverDesc driverDesc;
};

}
