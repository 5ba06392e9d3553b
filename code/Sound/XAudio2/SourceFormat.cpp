/*
 * Fills in a PCM format for the channel counts that have a speaker mask; other counts return false
 * before the output is touched.
 */
#include "Sound/XAudio2/SourceFormat.h"

namespace korvane::sound
{

bool buildSourceFormat(const SoundDriverDesc& desc, WAVEFORMATEXTENSIBLE& outFormat)
{
	DWORD mask;
	switch (desc.hwChannels)
	{
	// A mask names as many speakers as there are channels, and samples are interleaved in the
	// order of its bits: for 6 channels front left, front right, centre, low frequency, side left,
	// side right.
	case 2: mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT; break;
	case 3: mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_LOW_FREQUENCY; break;
	case 5: mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_LOW_FREQUENCY | SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT; break;
	case 6: mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY | SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT; break;
	case 8: mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY |
		SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT | SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT; break;
	default: return false;
	}

	outFormat = {};
	WAVEFORMATEX& format = outFormat.Format;
	format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
	format.nChannels = desc.hwChannels;
	format.nSamplesPerSec = desc.sampleRate;
	format.nBlockAlign = WORD(desc.bitsPerSample * desc.hwChannels / 8);
	format.nAvgBytesPerSec = format.nBlockAlign * desc.sampleRate;
	format.wBitsPerSample = desc.bitsPerSample;
	// Size of the fields that follow WAVEFORMATEX: 2 bytes of valid bits, 4 of channel mask and 16
	// of GUID.
	format.cbSize = 22;
	outFormat.Samples.wValidBitsPerSample = desc.bitsPerSample;
	outFormat.dwChannelMask = mask;
	outFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
	return true;
}

}
