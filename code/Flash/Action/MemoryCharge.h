#pragma once

#include <cstdint>
#include <utility>
#include "Flash/Action/MemoryAccount.h"

namespace korvane::flash
{

/*! Bytes charged to an account (ActionContext::chargeMemory) for as long as the holder keeps what
 * they stand for: given back when it goes, or when reset.
 */
class MemoryCharge
{
public:
	MemoryCharge() = default;

	MemoryCharge(MemoryAccount* account, uint64_t bytes)
	:	m_account(bytes > 0 ? account : nullptr)
	,	m_bytes(m_account ? bytes : 0)
	{
		if (m_account)
			m_account->chargeBytes(m_bytes);
	}

	MemoryCharge(MemoryCharge&& other) noexcept
	:	m_account(std::exchange(other.m_account, nullptr))
	,	m_bytes(std::exchange(other.m_bytes, 0))
	{
	}

	MemoryCharge& operator=(MemoryCharge&& other) noexcept
	{
		if (this != &other)
		{
			reset();
			m_account = std::exchange(other.m_account, nullptr);
			m_bytes = std::exchange(other.m_bytes, 0);
		}
		return *this;
	}

	MemoryCharge(const MemoryCharge&) = delete;

	MemoryCharge& operator=(const MemoryCharge&) = delete;

	~MemoryCharge() { reset(); }

	uint64_t bytes() const { return m_bytes; }

	//! Gives the bytes back.
	void reset()
	{
		if (m_account)
			m_account->refundBytes(m_bytes);
		m_account = nullptr;
		m_bytes = 0;
	}

private:
	MemoryAccount* m_account = nullptr;
	uint64_t m_bytes = 0;
};

}
