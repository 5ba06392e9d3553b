/*
 * Mixes synthetic sounds into one mono float buffer and converts it to 16-bit samples at the end.
 * clear() sets the buffer's length; the add functions then sum into it and cut off whatever runs
 * past its end, so without clear() they add nothing. The loop functions fit their content to the
 * whole buffer and therefore depend on the length set before. The channel count matters only in
 * finish(), which leaves the mix as it was.
 */
#include "Tools/ContentBuilder/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace game::content
{
namespace
{

const double Pi = 3.14159265358979323846;

}

// Channel counts outside the range are pulled in: 0 becomes 1, 6 becomes 2.
SoundSynth::SoundSynth(uint32_t sampleRate, uint32_t channels)
	: m_sampleRate(sampleRate)
	, m_channels(std::clamp<uint32_t>(channels, 1, 2))
{
}

void SoundSynth::clear(float seconds)
{
	// Adding 0.5 rounds to the nearest sample: 0.08 s at 22050 Hz is 1764 samples. A negative
	// length gives an empty buffer.
	m_mix.assign(size_t(std::max(seconds, 0.0f) * float(m_sampleRate) + 0.5f), 0.0f);
}

void SoundSynth::addTone(float start, float seconds, float fromHz, float toHz, float gain, float attack)
{
	// The start must not be negative, as it is converted to an unsigned index.
	const size_t first = size_t(start * float(m_sampleRate));
	const size_t count = size_t(seconds * float(m_sampleRate));
	double phase = 0.0;
	for (size_t i = 0; i < count && first + i < m_mix.size(); ++i)
	{
		const double t = double(i) / double(m_sampleRate);
		const double k = double(i) / double(count);
		const double hz = fromHz + (toHz - fromHz) * k;
		// The phase is summed sample by sample so that it stays continuous while the frequency
		// moves. Computing it as frequency times time would bend the glide away from the pitch
		// wanted.
		phase += 2.0 * Pi * hz / double(m_sampleRate);
		const double rise = attack > 0.0f ? std::min(1.0, t / attack) : 1.0;
		// Squared below, so the release drops quickly at first and eases into silence: halfway
		// through, the level is a quarter.
		const double fall = 1.0 - k;
		m_mix[first + i] += float(std::sin(phase) * gain * rise * fall * fall);
	}
}

void SoundSynth::addPulse(float start, float seconds, float hz, float gain)
{
	const size_t first = size_t(start * float(m_sampleRate));
	const size_t count = size_t(seconds * float(m_sampleRate));
	for (size_t i = 0; i < count && first + i < m_mix.size(); ++i)
	{
		const double phase = 2.0 * Pi * hz * double(i) / double(m_sampleRate);
		const double k = double(i) / double(count);
		// The first three terms of a square wave's series, odd harmonics weighted by 1/n.
		const double value = std::sin(phase) + std::sin(3.0 * phase) / 3.0 + std::sin(5.0 * phase) / 5.0;
		m_mix[first + i] += float(value * gain * (1.0 - k));
	}
}

void SoundSynth::addNoise(float start, float seconds, float gain, float smoothing, uint32_t seed)
{
	korvane::Random random(seed);
	const size_t first = size_t(start * float(m_sampleRate));
	const size_t count = size_t(seconds * float(m_sampleRate));
	float filtered = 0.0f;
	for (size_t i = 0; i < count && first + i < m_mix.size(); ++i)
	{
		const float white = random.nextFloat() * 2.0f - 1.0f;
		// Each output keeps a share of the previous one: smoothing 0 passes the noise unchanged,
		// values near 1 follow it slowly and so remove high frequencies.
		filtered = filtered * smoothing + white * (1.0f - smoothing);
		const float k = float(i) / float(count);
		m_mix[first + i] += filtered * gain * (1.0f - k);
	}
}

void SoundSynth::addNoiseLoop(float gain, float smoothing, uint32_t seed)
{
	korvane::Random random(seed);
	// The noise is stored because both passes must filter the same values.
	std::vector<float> white(m_mix.size());
	for (float& w : white)
		w = random.nextFloat() * 2.0f - 1.0f;
	// Filtered noise is quieter than white noise by about this much; make up for it.
	const float makeUp = std::sqrt((1.0f + smoothing) / std::max(1.0f - smoothing, 1e-3f));
	// Deliberately not reset between the passes: the second starts from the state the first ended
	// in, which is what joins the loop's end to its start.
	float filtered = 0.0f;
	for (int pass = 0; pass < 2; ++pass)
	{
		for (size_t i = 0; i < white.size(); ++i)
		{
			filtered = filtered * smoothing + white[i] * (1.0f - smoothing);
			if (pass == 1)
				m_mix[i] += filtered * gain * makeUp;
		}
	}
}

void SoundSynth::addDroneLoop(const std::vector<float>& hz, float gain)
{
	const double length = double(m_mix.size()) / double(m_sampleRate);
	if (length <= 0.0)
		return;
	// Swells per second, chosen so that whole swells of about 4 s fit, with at least one: 8 s
	// gives 2 swells, 1 s gives 1.
	const double swell = std::max(1.0, std::round(length / 4.0)) / length;
	for (float wanted : hz)
	{
		// A 2 s buffer and 130.81 Hz give 261.6 cycles, rounded to 262, so 131 Hz is played. Short
		// buffers shift the pitch more.
		const double cycles = std::max(1.0, std::round(double(wanted) * length));
		const double f = cycles / length;
		for (size_t i = 0; i < m_mix.size(); ++i)
		{
			const double t = double(i) / double(m_sampleRate);
			// Moves between 0.5 and 1, so the drone never fades out entirely.
			const double level = 0.75 + 0.25 * std::sin(2.0 * Pi * swell * t);
			m_mix[i] += float(std::sin(2.0 * Pi * f * t) * gain * level);
		}
	}
}

void SoundSynth::addMelody(float start, float noteSeconds, const std::vector<float>& hz, float gain)
{
	float at = start;
	for (float f : hz)
	{
		// A frequency of 0 or less is a rest: nothing is mixed, but time still advances below.
		if (f > 0.0f)
		{
			addTone(at, noteSeconds, f, f, gain, 0.01f);
			// The octave above at a quarter of the gain adds some colour to the plain sine.
			addTone(at, noteSeconds, f * 2.0f, f * 2.0f, gain * 0.25f, 0.01f);
		}
		at += noteSeconds;
	}
}

Waveform SoundSynth::finish() const
{
	Waveform waveform;
	waveform.sampleRate = m_sampleRate;
	waveform.channels = m_channels;
	waveform.samples.reserve(m_mix.size() * m_channels);
	for (size_t i = 0; i < m_mix.size(); ++i)
	{
		for (uint32_t c = 0; c < m_channels; ++c)
		{
			// Stereo: the left channel a little louder than the right, so the channels differ.
			const float pan = m_channels == 2 ? (c == 0 ? 1.0f : 0.8f) : 1.0f;
			// Parts are summed without a limit, so loud mixes can pass 1 and are clipped here.
			// Scaling by 32767 keeps +1 within int16_t, where 32768 would overflow.
			const float value = std::clamp(m_mix[i] * pan, -1.0f, 1.0f);
			waveform.samples.push_back(int16_t(std::lround(value * 32767.0f)));
		}
	}
	return waveform;
}

float SoundSynth::note(int32_t midiNote)
{
	// Note 69 is 440 Hz and twelve notes double the frequency: 81 gives 880 Hz, 72 about 523.25
	// Hz.
	return float(440.0 * std::pow(2.0, (midiNote - 69) / 12.0));
}

}
