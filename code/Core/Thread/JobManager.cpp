#include <sched.h>
#include "Core/Misc/String.h"
#include "Core/Singleton/SingletonRegistry.h"
#include "Core/System/OS.h"
#include "Core/Thread/FunctorMemberArg.h"
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"

namespace korvane
{
namespace
{

std::atomic<JobManager*> s_instance = nullptr;

// A worker looks at its stop flag at least this often while idle.
const int32_t IdleWait = 100;

}

JobManager::JobManager(int32_t workerCount)
	: m_workers(std::size_t(workerCount > 0 ? workerCount : 0), nullptr)
{
	ThreadManager& threadManager = ThreadManager::getInstance();
	for (int32_t i = 0; i < int32_t(m_workers.size()); ++i)
	{
		Functor* body = new FunctorMemberArg<JobManager>(this, &JobManager::work, i);
		m_workers[i] = threadManager.create(body, L"Job worker thread " + core::toString(i), i + 1);
	}
	// Started only once every worker is listed, so no worker reads the array while it is filled.
	for (Thread* worker : m_workers)
		worker->start();
}

JobManager::~JobManager()
{
	ThreadManager& threadManager = ThreadManager::getInstance();

	// Flag every worker first and wake the idle ones, so that stopping does not wait out one
	// idle period per worker.
	for (Thread* worker : m_workers)
		worker->m_stopped.store(true);
	m_jobEvent.pulse(int32_t(m_workers.size()));

	for (Thread* worker : m_workers)
	{
		worker->stop();
		threadManager.destroy(worker);
	}
	m_workers.clear();

	Job* job;
	while (m_queue.pop(job))
		job->discard();
}

JobManager& JobManager::getInstance()
{
	return makeSingleton(s_instance, []() -> JobManager* {
		// The functor pool must exist before this manager, which binds its workers' functors
		// there; a pool made now makes the manager itself.
		FunctorCache::getInstance();
		if (JobManager* made = s_instance.load())
			return made;
		// Made first, so that the system services outlive this manager at exit.
		OS::getInstance();
		const int32_t processors = getUsableProcessorCount();
		ThreadManager& threadManager = ThreadManager::getInstance();
		auto* manager = new JobManager(processors);
		SingletonRegistry::getInstance().addBefore(manager, &threadManager);
		return manager;
	});
}

int32_t JobManager::getUsableProcessorCount()
{
	cpu_set_t mask;
	CPU_ZERO(&mask);
	if (sched_getaffinity(0, sizeof(mask), &mask) == 0)
	{
		const int count = CPU_COUNT(&mask);
		if (count > 0)
			return int32_t(count);
	}
	return OS::getInstance().getCPUCoreCount();
}

void JobManager::destroy()
{
	delete this;
}

void JobManager::add(Job& job)
{
	m_queue.push(&job);
	m_jobEvent.pulse(1);
}

bool JobManager::cancel(Job& job)
{
	if (!m_queue.remove(&job))
		return false;
	job.m_finished.store(1, std::memory_order_release);
	return true;
}

void JobManager::fork(Job (&jobs)[4])
{
	for (int32_t i = 1; i < 4; ++i)
		m_queue.push(&jobs[i]);
	m_jobEvent.pulse(3);

	jobs[0].m_finished.store(0, std::memory_order_release);
	jobs[0].run();

	for (int32_t i = 1; i < 4; ++i)
		jobs[i].wait(-1);
}

void JobManager::join(Job& job)
{
	if (m_queue.remove(&job))
		job.run();
	else
		job.wait(-1);
}

void JobManager::work(int32_t index)
{
	Thread* self = m_workers[index];
	while (!self->stopped())
	{
		Job* job;
		while (m_queue.pop(job))
			job->run();
		m_jobEvent.wait(IdleWait);
	}
}

}
