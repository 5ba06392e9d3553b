#pragma once

#include <cstdint>
#include <vector>
#include "Tools/ContentBuilder/Waveform.h"

namespace game::content
{

//! The stored forms the sound decoders read: RIFF WAVE with 16-bit PCM, and Ogg Vorbis.
class SoundEncoder
{
public:
	static std::vector<uint8_t> encodeWav(const Waveform& waveform);

	/*! Vorbis at the given quality (-0.1 to 1.0) in one logical Ogg stream with a fixed serial
	 * number, so the bytes are the same every run; empty when the encoder refuses the format.
	 */
	static std::vector<uint8_t> encodeOgg(const Waveform& waveform, float quality);
};

}
