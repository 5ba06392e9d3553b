/*
 * Owns at most one worker thread, from a successful start until finished or stop destroys it, and
 * can then be started again.
 */
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Shared/State/LoaderThread.h"

namespace game
{

using namespace korvane;

LoaderThread::~LoaderThread()
{
	stop();
}

bool LoaderThread::start(Functor* functor)
{
	if (m_thread || !functor)
		return false;
	m_thread = ThreadManager::getInstance().create(functor, L"Loader", -1);
	if (m_thread && !m_thread->start())
	{
		ThreadManager::getInstance().destroy(m_thread);
		m_thread = nullptr;
	}
	return m_thread != nullptr;
}

bool LoaderThread::finished()
{
	// A wait of 0 polls without blocking; true comes once per run, since m_thread is null
	// afterwards.
	if (!m_thread || !m_thread->wait(0))
		return false;
	ThreadManager::getInstance().destroy(m_thread);
	m_thread = nullptr;
	return true;
}

void LoaderThread::stop()
{
	if (!m_thread)
		return;
	m_thread->stop();
	ThreadManager::getInstance().destroy(m_thread);
	m_thread = nullptr;
}

bool LoaderThread::stopRequested() const
{
	return m_thread && m_thread->stopped();
}

}
