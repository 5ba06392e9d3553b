/*
 * Keeps job pointers in order under a lock, so a queued entry leaves through either pop or remove,
 * never both.
 */
#include <algorithm>
#include "Core/Thread/Job.h"
#include "Core/Thread/JobQueue.h"
#include "Core/Thread/ScopedLock.h"

namespace korvane
{

void JobQueue::push(Job* job)
{
	// Cleared before a worker can see the job; done later, it could overwrite a finished run's 1
	// and leave waiters spinning.
	job->m_finished.store(0, std::memory_order_release);
	ScopedLock lock(m_lock);
	m_jobs.push_back(job);
}

bool JobQueue::pop(Job*& outJob)
{
	ScopedLock lock(m_lock);
	if (m_jobs.empty())
		return false;
	outJob = m_jobs.front();
	m_jobs.pop_front();
	return true;
}

bool JobQueue::remove(Job* job)
{
	ScopedLock lock(m_lock);
	auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
	if (it == m_jobs.end())
		return false;
	m_jobs.erase(it);
	return true;
}

}
