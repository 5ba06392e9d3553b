/*
 * Keeps the created threads in a list under one lock and finds them there by system id. Creation
 * appends, destruction unlists and frees, and the lookup falls back to the thread object built in
 * the constructor, which is never listed.
 */
#include <algorithm>
#include "Core/Singleton/SingletonRegistry.h"
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/ScopedLock.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"

namespace korvane
{
namespace
{

std::atomic<ThreadManager*> s_instance = nullptr;

}

ThreadManager::ThreadManager()
	: m_mainThread(new Thread(nullptr, L"Base", -1))
{
}

ThreadManager::~ThreadManager()
{
	delete m_mainThread;
}

ThreadManager& ThreadManager::getInstance()
{
	return makeSingleton(s_instance, [] {
		auto* manager = new ThreadManager();
		SingletonRegistry::getInstance().add(manager);
		return manager;
	});
}

void ThreadManager::destroy()
{
	delete this;
}

Thread* ThreadManager::create(Functor* functor, const std::wstring& name, int32_t hardwareCore)
{
	Thread* thread = new Thread(functor, name, hardwareCore);
	ScopedLock lock(m_lock);
	m_threads.push_back(thread);
	return thread;
}

void ThreadManager::destroy(Thread* thread)
{
	ScopedLock lock(m_lock);
	auto where = std::find(m_threads.begin(), m_threads.end(), thread);
	// The pointer has only been compared so far, so one that was already destroyed, and the
	// unlisted main thread, leave here untouched.
	if (where == m_threads.end())
		return;
	m_threads.erase(where);
	if (thread->m_functor)
		FunctorCache::getInstance().free(thread->m_functor);
	delete thread;
}

Thread* ThreadManager::getCurrentThread()
{
	const uint32_t id = Thread::currentId();
	ScopedLock lock(m_lock);
	// Newest first: the system may reuse the id of an ended thread that is still listed.
	for (auto it = m_threads.rbegin(); it != m_threads.rend(); ++it)
	{
		if ((*it)->getId() == id)
			return *it;
	}
	return m_mainThread;
}

}
