/*
 * Passes wait and release to a recursive mutex, which counts nested entries.
 */
#include "Core/Thread/CriticalSection.h"

namespace korvane
{

bool CriticalSection::wait(int32_t timeout)
{
	m_mutex.lock();
	return true;
}

void CriticalSection::release()
{
	m_mutex.unlock();
}

}
