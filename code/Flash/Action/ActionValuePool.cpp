/*
 * Hands out slices by advancing an index; its peak bounds rewinds and the clearing at flush.
 */
#include "Flash/Action/ActionValuePool.h"

#include <algorithm>
#include <new>
#include "Core/Log/Log.h"

namespace korvane::flash
{

ActionValuePool::ActionValuePool() : m_top(new (std::nothrow) ActionValue[c_poolValueCount])
{
	if (!m_top)
		log::error << L"Script value pool failed; out of memory" << Endl;
}

ActionValue* ActionValuePool::alloc(int32_t count)
{
	if (count < 0)
		count = 0;
	// At most c_poolValueCount - 1 values are handed out between flushes.
	if (!m_top || count >= c_poolValueCount - m_next)
	{
		// At offset 16000 a request for 384 values lands here, while 383 still fit.
		if (!m_exhausted)
			log::warning << L"Script stopped; value pool out of memory, increase pool size" << Endl;
		m_exhausted = true;
		return nullptr;
	}
	ActionValue* values = m_top.get() + m_next;
	m_next += count;
	m_peak = std::max(m_peak, m_next);
	return values;
}

void ActionValuePool::setOffset(int32_t offset)
{
	m_next = std::clamp(offset, 0, m_peak);
}

void ActionValuePool::flush()
{
	if (m_top)
	{
		// Up to the peak, since slots above a rewound offset may still hold references.
		for (int32_t i = 0; i < m_peak; ++i)
			m_top[i] = ActionValue();
	}
	m_next = 0;
	m_peak = 0;
	m_exhausted = false;
}

void ActionValuePool::discard()
{
	// Also resets the exhausted flag, so the next alloc warns again.
	flush();
	m_top.reset();
}

}
