#pragma once

#include <cstdint>
#include <vector>
#include "Core/Singleton/IRegisteredSingleton.h"
#include "Core/Thread/Event.h"
#include "Core/Thread/JobQueue.h"

namespace korvane
{

class Job;
class Thread;

/*! Runs short jobs on worker threads, one per processor the process may run on, named "Job
 * worker thread " and their index. Jobs start in queue order and may finish in any order; they
 * run without any lock of the manager held, so a job may queue further jobs.
 */
class JobManager : public IRegisteredSingleton
{
public:
	//! A manager with its own workers; the process's manager has one per usable processor.
	explicit JobManager(int32_t workerCount);

	//! Stops and destroys the workers; jobs still queued are marked finished without running.
	~JobManager() override;

	JobManager(const JobManager&) = delete;
	JobManager& operator=(const JobManager&) = delete;

	/*! The process's manager, made on first use. It is destroyed at exit before the functor pool
	 * and the thread manager, and must not be used after that.
	 */
	static JobManager& getInstance();

	/*! The processors of the process's affinity mask (at least 1), which a process started
	 * pinned to a few cores has fewer of than the machine; the system's count when the mask
	 * cannot be read.
	 */
	static int32_t getUsableProcessorCount();

	void destroy() override;

	//! Queues the job; wait on it (or test isFinished) for its end.
	void add(Job& job);

	/*! Takes a job that no worker has started out of the queue and marks it finished without
	 * running it (it keeps its functor); false when the job was not queued any more.
	 */
	bool cancel(Job& job);

	//! Runs jobs 1 to 3 on the workers and job 0 on the calling thread; returns once all four ran.
	void fork(Job (&jobs)[4]);

	/*! Returns once the job has run: a job that no worker has started yet is taken out of the
	 * queue and run on the calling thread, which would otherwise only wait; a job that is
	 * running is waited for.
	 */
	void join(Job& job);

	//! For callers that push several jobs at once; they pulse the job event once per job.
	JobQueue& getQueue() { return m_queue; }

	Event& getJobEvent() { return m_jobEvent; }

private:
	JobQueue m_queue;
	Event m_jobEvent;
	std::vector<Thread*> m_workers;

	void work(int32_t index);
};

}
