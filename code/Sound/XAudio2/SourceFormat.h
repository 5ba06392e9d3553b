#pragma once

#include "Platform/XAudio2/XAudio2.h"
#include "Sound/SoundDriverDesc.h"

namespace korvane::sound
{

/*! The XAudio2 driver's source format for the description: extensible PCM with the channel mask
 * of the output channel count. False for a count the driver has no speaker layout for.
 */
bool buildSourceFormat(const SoundDriverDesc& desc, WAVEFORMATEXTENSIBLE& outFormat);

}
