#include "Core/Thread/ThreadLocal.h"

#include "Core/Assert.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.ThreadLocal", ThreadLocal, Object)

ThreadLocal::ThreadLocal()
:	m_slot()
,	m_valid(::pthread_key_create(&m_slot, nullptr) == 0)
{
	// The log rests on these slots, so the report cannot go through the log.
	if (!m_valid)
		core::writeStandardError(L"ThreadLocal failed; no free thread-local slot");
}

ThreadLocal::~ThreadLocal()
{
	if (m_valid)
		::pthread_key_delete(m_slot);
}

void* ThreadLocal::get() const
{
	return m_valid ? ::pthread_getspecific(m_slot) : nullptr;
}

void ThreadLocal::set(void* pointer)
{
	if (m_valid)
		::pthread_setspecific(m_slot, pointer);
}

}
