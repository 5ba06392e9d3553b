#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Thread/IWaitable.h"

namespace korvane
{

class Functor;

/*! A functor with a finished flag, run by the job manager. The job owns its functor and gives it
 * back to the pool when replaced or destroyed. Jobs live in their callers' objects or on the
 * stack; the queue holds plain pointers, so a job outlives its run.
 */
class Job : public IWaitable
{
public:
	explicit Job(Functor* functor = nullptr);

	~Job() override;

	Job(const Job&) = delete;
	Job& operator=(const Job&) = delete;

	//! Replaces the functor (the old one goes back to the pool); the job counts as finished.
	Job& operator=(Functor* functor);

	//! Returns once the job is finished, whatever the timeout; always true. Spins, yielding.
	bool wait(int32_t timeout = -1) override;

	//! True when the job is not queued or has run.
	bool isFinished() const { return m_finished.load(std::memory_order_acquire) != 0; }

	Functor* getFunctor() const { return m_functor; }

private:
	friend class JobManager;
	friend class JobQueue;

	Functor* m_functor;
	std::atomic<int32_t> m_finished{ 1 };

	// Calls the functor, when there is one, and marks the job finished.
	void run();

	// Gives the functor back without running it, as when the manager goes away with the job queued.
	void discard();
};

}
