/*
 * Runs a functor and publishes its end through m_finished, which wait polls. A run keeps the
 * functor, so its block stays with the job until replacement, discard or destruction.
 */
#include <sched.h>
#include "Core/Thread/Functor.h"
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/Job.h"

namespace korvane
{

Job::Job(Functor* functor)
	: m_functor(functor)
{
}

Job::~Job()
{
	if (m_functor)
		FunctorCache::getInstance().free(m_functor);
}

Job& Job::operator=(Functor* functor)
{
	// Assigning the functor already held must not free it, or the job would keep a block the pool
	// may hand out again.
	if (m_functor && m_functor != functor)
		FunctorCache::getInstance().free(m_functor);
	m_functor = functor;
	m_finished.store(1, std::memory_order_release);
	return *this;
}

bool Job::wait(int32_t timeout)
{
	while (!isFinished())
		sched_yield();
	return true;
}

void Job::run()
{
	// A job without a functor is finished too, so that waiting on it cannot hang.
	if (m_functor)
		(*m_functor)();
	m_finished.store(1, std::memory_order_release);
}

void Job::discard()
{
	if (m_functor)
		FunctorCache::getInstance().free(m_functor);
	// Cleared so that the destructor does not free the same block again.
	m_functor = nullptr;
	m_finished.store(1, std::memory_order_release);
}

}
