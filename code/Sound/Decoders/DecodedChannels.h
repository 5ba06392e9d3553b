#pragma once

#include <cstdint>

namespace korvane::sound
{

/*! The left and right output buffers of a library decoder. Decoded samples are appended behind
 * the buffered ones and handed out from a read position, so a request costs only what it hands
 * out; the buffered samples move to the front only when a frame no longer fits behind them.
 * What was handed out is dropped at the next request. Four floats of slack behind the capacity
 * take the mixer's four-wide overshoot.
 *
 * Every appended run carries the sample rate and channel count of the frame it came from. The
 * buffer holds at most two formats: a request hands out no further than the first change, and a
 * decoder stops decoding while a change is buffered.
 */
class DecodedChannels
{
public:
	explicit DecodedChannels(uint32_t capacity);

	~DecodedChannels();

	DecodedChannels(const DecodedChannels&) = delete;
	DecodedChannels& operator=(const DecodedChannels&) = delete;

	//! False when the buffers could not be allocated.
	bool valid() const { return m_memory != nullptr; }

	//! The first buffered sample: what the next request hands out.
	float* left() const { return m_left + m_start; }

	float* right() const { return m_right + m_start; }

	//! Where appended samples go, behind the buffered ones.
	float* leftEnd() const { return m_left + m_end; }

	float* rightEnd() const { return m_right + m_end; }

	uint32_t buffered() const { return m_end - m_start; }

	//! Makes room for up to `count` samples behind the buffered ones; returns the room there is.
	uint32_t reserve(uint32_t count);

	/*! Counts `count` samples written behind the buffered ones, of that format; the caller stays
	 * within reserve's answer. False, and nothing counted, when a third format would be buffered.
	 */
	bool appended(uint32_t count, uint32_t sampleRate, uint32_t channels);

	//! Buffered samples from the front up to the first change of format.
	uint32_t run() const { return m_changePending ? m_changeAt - m_start : buffered(); }

	//! True when the buffered samples hold a change of format.
	bool formatChangeBuffered() const { return m_changePending; }

	//! Format of the samples at the front.
	uint32_t sampleRate() const { return m_front.sampleRate; }

	uint32_t channels() const { return m_front.channels; }

	//! Remembers `count` from the front as handed out; they go with the next dropHandedOut.
	void handOut(uint32_t count) { m_handedOut = count; }

	void dropHandedOut();

	void clear();

private:
	struct Format
	{
		uint32_t sampleRate = 0;
		uint32_t channels = 0;

		bool operator==(const Format&) const = default;
	};

	void* m_memory = nullptr;
	float* m_left = nullptr;
	float* m_right = nullptr;
	uint32_t m_capacity;
	uint32_t m_start = 0;
	uint32_t m_end = 0;
	uint32_t m_handedOut = 0;
	Format m_front;
	// The format from m_changeAt to the end, when it differs from the front's.
	Format m_back;
	uint32_t m_changeAt = 0;
	bool m_changePending = false;
};

}
