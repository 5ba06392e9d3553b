#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include "Core/Thread/IWaitable.h"

namespace korvane
{

class Functor;

/*! One named system thread running one functor. Made, found and destroyed through the
 * ThreadManager. Bodies poll stopped() and return when it turns true.
 *
 * The system sees the name cut to what it allows (15 bytes of UTF-8); the object keeps all of it.
 */
class Thread : public IWaitable
{
public:
	~Thread() override;

	Thread(const Thread&) = delete;
	Thread& operator=(const Thread&) = delete;

	/*! Creates the system thread and lets it run the functor once. True when a system thread
	 * exists afterwards; a second call makes no further thread.
	 */
	bool start();

	//! Sets the stop flag and waits without limit for the body to return.
	bool stop();

	bool stopped() const { return m_stopped.load(std::memory_order_relaxed); }

	//! True when the thread has ended; false for a thread never started.
	bool wait(int32_t timeout = -1) override;

	//! The calling thread sleeps; 0 gives up the rest of its time slice.
	void sleep(int32_t milliseconds);

	//! The calling thread gives up the rest of its time slice.
	void yield();

	//! True when the calling thread is this thread.
	bool current() const;

	const std::wstring& getName() const { return m_name; }

	//! The processor the creator meant the thread for (-1 any); no affinity is set from it.
	int32_t getHardwareCore() const { return m_hardwareCore; }

	//! The system's id of the thread; 0 until started.
	uint32_t getId() const { return m_id.load(std::memory_order_acquire); }

	//! The system's id of the calling thread.
	static uint32_t currentId();

private:
	friend class ThreadManager;
	// Flags all its workers before stopping them one by one.
	friend class JobManager;

	// What the running thread shares with this object, its system handle among it; it outlives
	// the object when a thread is destroyed while still running.
	struct Run;

	Functor* m_functor;
	std::wstring m_name;
	int32_t m_hardwareCore;
	std::atomic<bool> m_stopped{ false };
	std::atomic<uint32_t> m_id{ 0 };
	std::shared_ptr<Run> m_run;

	Thread(Functor* functor, const std::wstring& name, int32_t hardwareCore);

	static void* entry(void* argument);
};

}
