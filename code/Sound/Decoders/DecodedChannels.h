#pragma once

#include <cstdint>

namespace korvane::sound
{

/*! The left and right output buffers of a library decoder: samples are appended behind the
 * buffered ones and handed out from the front; what was handed out is dropped at the next
 * request. Four floats of slack behind the capacity take the mixer's four-wide overshoot.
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

	float* left() const { return m_left; }

	float* right() const { return m_right; }

	uint32_t capacity() const { return m_capacity; }

	uint32_t buffered() const { return m_buffered; }

	uint32_t room() const { return m_capacity - m_buffered; }

	//! Makes `count` samples appended behind the buffered ones count; the caller stays within room.
	void appended(uint32_t count) { m_buffered += count; }

	//! Remembers `count` from the front as handed out; they go with the next dropHandedOut.
	void handOut(uint32_t count) { m_handedOut = count; }

	void dropHandedOut();

	void clear();

private:
	void* m_memory = nullptr;
	float* m_left = nullptr;
	float* m_right = nullptr;
	uint32_t m_capacity;
	uint32_t m_buffered = 0;
	uint32_t m_handedOut = 0;
};

}
