#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Random.h"
#include "Tools/ContentBuilder/Waveform.h"

namespace game::content
{

/*! Makes the content's sounds from simple parts: tones with an envelope, noise bursts, chords,
 * and loops whose end meets their start. Mixing is done in floats and written once, so the
 * same calls give the same samples on every run.
 */
class SoundSynth
{
public:
	explicit SoundSynth(uint32_t sampleRate = 22050, uint32_t channels = 1);

	//! Silence of the given length; the mix functions add into it.
	void clear(float seconds);

	//! A sine tone gliding from one frequency to another, with attack and a release to silence at its end.
	void addTone(float start, float seconds, float fromHz, float toHz, float gain, float attack = 0.005f);

	//! A square-ish tone (odd harmonics) for a brighter click or beep.
	void addPulse(float start, float seconds, float hz, float gain);

	//! A noise burst fading out, low-passed by a one-pole filter of the given strength (0 none, near 1 strong).
	void addNoise(float start, float seconds, float gain, float smoothing, uint32_t seed);

	/*! Noise that loops: the buffer's end leads back to its start without a step, since the filter
	 * runs twice over the buffer and keeps only the second, settled pass.
	 */
	void addNoiseLoop(float gain, float smoothing, uint32_t seed);

	/*! A drone of whole cycles over the buffer (each frequency is rounded so that it fits a whole
	 * number of times), so the buffer loops cleanly; a slow swell of whole cycles too.
	 */
	void addDroneLoop(const std::vector<float>& hz, float gain);

	//! Notes of a melody, one after the other, each the given length, with a soft tone.
	void addMelody(float start, float noteSeconds, const std::vector<float>& hz, float gain);

	//! The mix as 16-bit samples, clipped; stereo copies each channel's mix with a slight pan.
	Waveform finish() const;

	//! Equal-tempered frequency of a MIDI note number.
	static float note(int32_t midiNote);

private:
	uint32_t m_sampleRate;
	uint32_t m_channels;
	std::vector<float> m_mix;
};

}
