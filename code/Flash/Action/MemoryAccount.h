#pragma once

#include <atomic>
#include <cstdint>

namespace korvane::flash
{

/*! The memory that one movie's scripts made and that is still held somewhere: the code units of its
 * texts (the shared texts of values, the names of members and properties, the texts of boxed
 * strings), the bytes of what else it keeps a copy of (the constant pools and parameter records of
 * its functions, its queued FSCommands), and the members and properties it put on objects no movie
 * owns. Its context bounds them (ActionContext::c_maxText, c_maxMembers and, with its own objects,
 * members and elements, ActionContext::c_maxMemory).
 *
 * What is counted may outlive the context (a member kept on a prototype every movie shares), so the
 * account lives until its context has let go of it and everything counted has been refunded. One
 * word holds all, what is charged above the context's hold, so that the last of them frees it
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

	//! Members and properties counted on objects no movie owns.
	uint64_t heldMembers() const { return m_members.load(std::memory_order_relaxed); }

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

	//! A member and its name's code units.
	void chargeMember(uint64_t units)
	{
		m_members.fetch_add(1, std::memory_order_relaxed);
		m_word.fetch_add(2, std::memory_order_relaxed);
		charge(units);
	}

	//! Gives back a member charged before with its name's code units; the account may be gone on return.
	void refundMember(uint64_t units)
	{
		// The member keeps the account while its units go.
		refund(units);
		m_members.fetch_sub(1, std::memory_order_relaxed);
		let(2);
	}

	//! The context lets go; the account may be gone on return.
	void close() { let(1); }

private:
	void let(uint64_t part)
	{
		if (m_word.fetch_sub(part, std::memory_order_acq_rel) == part)
			delete this;
	}

	// Units, bytes and members together times two, plus one while the context holds the account.
	std::atomic<uint64_t> m_word{ 1 };
	std::atomic<uint64_t> m_units{ 0 };
	std::atomic<uint64_t> m_bytes{ 0 };
	std::atomic<uint64_t> m_members{ 0 };
};

}
