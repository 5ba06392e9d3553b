/*
 * Takes either kind of lock on construction and gives it back when the scope ends, early returns
 * included.
 */
#pragma once

#include "Core/Thread/CriticalSection.h"
#include "Core/Thread/Semaphore.h"

namespace korvane
{

// Holds a lock for the length of a block:  ScopedLock lock(m_lock);
class ScopedLock
{
public:
	explicit ScopedLock(Semaphore& lock) : m_semaphore(&lock) { lock.wait(-1); }

	explicit ScopedLock(CriticalSection& lock) : m_criticalSection(&lock) { lock.wait(-1); }

	~ScopedLock()
	{
		// Each constructor sets just one pointer, so a null m_semaphore means the critical section
		// is the lock held.
		if (m_semaphore)
			m_semaphore->release();
		else
			m_criticalSection->release();
	}

	ScopedLock(const ScopedLock&) = delete;
	ScopedLock& operator=(const ScopedLock&) = delete;

private:
	Semaphore* m_semaphore = nullptr;
	CriticalSection* m_criticalSection = nullptr;
};

}
