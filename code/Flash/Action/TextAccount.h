#pragma once

#include <atomic>
#include <cstdint>

namespace korvane::flash
{

/*! The code units of text that one movie's scripts made and that are still held somewhere: the
 * shared texts of values, the names of members and properties, the texts of boxed strings. Its
 * context bounds it (ActionContext::c_maxText).
 *
 * What is counted may outlive the context (a text kept on a prototype every movie shares), so the
 * account lives until its context has let go of it and everything counted has been refunded. One
 * word holds both, the units above the context's hold, so that the last of the two frees it
 * whatever the thread.
 */
class TextAccount
{
public:
	TextAccount() = default;

	TextAccount(const TextAccount&) = delete;

	TextAccount& operator=(const TextAccount&) = delete;

	//! Code units counted.
	uint64_t held() const { return m_word.load(std::memory_order_relaxed) >> 1; }

	void charge(uint64_t units) { m_word.fetch_add(units << 1, std::memory_order_relaxed); }

	//! Gives back units charged before; the account may be gone on return.
	void refund(uint64_t units) { let(units << 1); }

	//! The context lets go; the account may be gone on return.
	void close() { let(1); }

private:
	void let(uint64_t part)
	{
		if (m_word.fetch_sub(part, std::memory_order_acq_rel) == part)
			delete this;
	}

	// Units times two, plus one while the context holds the account.
	std::atomic<uint64_t> m_word{ 1 };
};

}
