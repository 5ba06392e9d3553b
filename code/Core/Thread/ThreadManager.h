#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Singleton/IRegisteredSingleton.h"
#include "Core/Thread/CriticalSection.h"

namespace korvane
{

class Functor;
class Thread;

/*! Makes the process's named threads and finds the one a caller runs on. Every thread it did not
 * make, the main thread above all, is represented by one never-started thread named "Base".
 *
 * Calling order: create, start, stop, destroy.
 */
class ThreadManager : public IRegisteredSingleton
{
public:
	ThreadManager();

	//! Deletes the "Base" thread object.
	~ThreadManager() override;

	ThreadManager(const ThreadManager&) = delete;
	ThreadManager& operator=(const ThreadManager&) = delete;

	static ThreadManager& getInstance();

	//! Destroys the manager itself (at process exit, through the singleton registry).
	void destroy() override;

	//! A listed thread that is not started yet; it runs `functor`, which goes back to the pool on destroy.
	Thread* create(Functor* functor, const std::wstring& name, int32_t hardwareCore);

	/*! Unlists the thread, gives its functor back to the pool and deletes it. It does not stop
	 * the thread: the caller has stopped it. A thread that is not listed is left alone.
	 */
	void destroy(Thread* thread);

	//! The caller's listed thread (the last one listed with its id), else "Base".
	Thread* getCurrentThread();

private:
	CriticalSection m_lock;  // guards m_threads
	std::vector<Thread*> m_threads;
	Thread* m_mainThread;
};

}
