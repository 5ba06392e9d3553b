/*
 * Keeps a pthread key behind a pointer that stays null when creation fails, the one state the
 * other methods test.
 */
#include <pthread.h>

#include "Core/Thread/ThreadLocal.h"

#include "Core/Assert.h"

namespace korvane
{

struct ThreadLocal::Key
{
	pthread_key_t key;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.ThreadLocal", ThreadLocal, Object)

ThreadLocal::ThreadLocal()
{
	pthread_key_t key;
	// The null destructor means nothing is cleaned up at thread exit, so whoever set a pointer
	// must free it.
	if (::pthread_key_create(&key, nullptr) == 0)
		m_key.reset(new Key{ key });
	// The log rests on these slots, so the report cannot go through the log.
	else
		core::writeStandardError(L"ThreadLocal failed; no free thread-local slot");
}

ThreadLocal::~ThreadLocal()
{
	if (m_key)
		::pthread_key_delete(m_key->key);
}

void* ThreadLocal::get() const
{
	return m_key ? ::pthread_getspecific(m_key->key) : nullptr;
}

void ThreadLocal::set(void* pointer)
{
	if (m_key)
		::pthread_setspecific(m_key->key, pointer);
}

}
