#pragma once

#include "Core/Thread/FunctorMember.h"

namespace korvane
{
class Thread;
}

namespace game
{

/*! The "Loader" thread of a loading state: started through the thread manager with no processor
 * preference, polled from the main thread without waiting, and joined before the state lets go
 * of what the body touches.
 */
class LoaderThread
{
public:
	LoaderThread() = default;

	LoaderThread(const LoaderThread&) = delete;

	LoaderThread& operator=(const LoaderThread&) = delete;

	//! Joins a thread still running.
	~LoaderThread();

	template <typename T>
	bool start(T* object, void (T::*body)())
	{
		return start(korvane::bindFunctor(object, body));
	}

	bool exists() const { return m_thread != nullptr; }

	//! True once the body has returned; the thread is then gone.
	bool finished();

	//! Sets the stop flag, waits for the body without limit and lets the thread go.
	void stop();

	//! For the body: the state is leaving and wants the thread back soon.
	bool stopRequested() const;

private:
	korvane::Thread* m_thread = nullptr;

	bool start(korvane::Functor* functor);
};

}
