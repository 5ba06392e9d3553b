#pragma once

#include <deque>
#include "Core/Thread/Semaphore.h"

namespace korvane
{

class Job;

/*! First-in, first-out list of jobs waiting for a worker. Callers that queue several jobs at
 * once push them here directly and then pulse the job manager's job event once per job.
 */
class JobQueue
{
public:
	JobQueue() = default;

	JobQueue(const JobQueue&) = delete;
	JobQueue& operator=(const JobQueue&) = delete;

	//! Appends the job and marks it unfinished, so that a wait on it lasts until it has run.
	void push(Job* job);

	//! Takes the first job out; false when the queue is empty.
	bool pop(Job*& outJob);

	//! Takes the job out wherever it waits; false when it is not queued (any more).
	bool remove(Job* job);

private:
	Semaphore m_lock;  // guards m_jobs
	std::deque<Job*> m_jobs;
};

}
