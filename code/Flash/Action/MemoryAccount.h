#pragma once

#include <atomic>
#include <cstdint>

namespace korvane::flash
{

/*! The memory that one movie's scripts made and that is still held somewhere: the code units of its
 * texts (the shared texts of values, the names of members and properties, the texts of boxed
 * strings), and the bytes of what else it keeps a copy of (the constant pools and parameter records
 * of its functions, its queued FSCommands). Its context bounds both (ActionContext::c_maxText and,
 * with its objects, members and elements, ActionContext::c_maxMemory).
 *
 * What is counted may outlive the context (a text kept on a prototype every movie shares), so the
 * account lives until its context has let go of it and everything counted has been refunded. One
 * word holds both, what is charged above the context's hold, so that the last of the two frees it
 * whatever the thread.
 */
class MemoryAccount
{
public:
	MemoryAccount() = default;

	MemoryAccount(const MemoryAccount&) = delete;

	MemoryAccount& operator=(const MemoryAccount&) = delete;

	//! Code units counted.
	uint64_t held() const { return m_units.load(std::memory_order_relaxed); }

	//! Bytes counted besides the texts.
	uint64_t heldBytes() const { return m_bytes.load(std::memory_order_relaxed); }

	void charge(uint64_t units)
	{
		m_units.fetch_add(units, std::memory_order_relaxed);
		m_word.fetch_add(units << 1, std::memory_order_relaxed);
	}

	//! Gives back units charged before; the account may be gone on return.
	void refund(uint64_t units)
	{
		m_units.fetch_sub(units, std::memory_order_relaxed);
		let(units << 1);
	}

	void chargeBytes(uint64_t bytes)
	{
		m_bytes.fetch_add(bytes, std::memory_order_relaxed);
		m_word.fetch_add(bytes << 1, std::memory_order_relaxed);
	}

	//! Gives back bytes charged before; the account may be gone on return.
	void refundBytes(uint64_t bytes)
	{
		m_bytes.fetch_sub(bytes, std::memory_order_relaxed);
		let(bytes << 1);
	}

	//! The context lets go; the account may be gone on return.
	void close() { let(1); }

private:
	void let(uint64_t part)
	{
		if (m_word.fetch_sub(part, std::memory_order_acq_rel) == part)
			delete this;
	}

	// Units and bytes together times two, plus one while the context holds the account.
	std::atomic<uint64_t> m_word{ 1 };
	std::atomic<uint64_t> m_units{ 0 };
	std::atomic<uint64_t> m_bytes{ 0 };
};

}
