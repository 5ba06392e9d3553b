#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include "Core/System/NativeString.h"
#include "Core/Thread/Functor.h"
#include "Core/Thread/Signal.h"
#include "Core/Thread/Thread.h"

namespace korvane
{
namespace
{

// pthread_setname_np takes at most 15 bytes; cut there without splitting a UTF-8 sequence.
std::string systemThreadName(const std::wstring& name)
{
	const std::size_t MaxBytes = 15;
	std::string native = core::wideToNative(name);
	if (native.size() > MaxBytes)
	{
		std::size_t end = MaxBytes;
		while (end > 0 && (uint8_t(native[end]) & 0xC0) == 0x80)
			--end;
		native.resize(end);
	}
	return native;
}

}

struct Thread::Run
{
	Functor* functor = nullptr;
	pthread_t handle{};
	std::atomic<uint32_t> id{ 0 };
	// The new thread reports its id, then waits at the gate until its creator has stored it:
	// the body never runs before its Thread object knows which system thread it is.
	Signal idKnown;
	Signal gate;
	Signal ended;
};

Thread::Thread(Functor* functor, const std::wstring& name, int32_t hardwareCore)
	: m_functor(functor)
	, m_name(name)
	, m_hardwareCore(hardwareCore)
{
}

Thread::~Thread()
{
	if (!m_run)
		return;
	// An ended thread is joined; one still running is let go, and keeps its shared state alive.
	if (m_run->ended.wait(0))
		pthread_join(m_run->handle, nullptr);
	else
		pthread_detach(m_run->handle);
}

bool Thread::start()
{
	if (m_run)
		return true;

	auto run = std::make_shared<Run>();
	run->functor = m_functor;

	auto* argument = new std::shared_ptr<Run>(run);
	pthread_t handle;
	if (pthread_create(&handle, nullptr, &Thread::entry, argument) != 0)
	{
		delete argument;
		return false;
	}

	pthread_setname_np(handle, systemThreadName(m_name).c_str());
	run->idKnown.wait(-1);
	run->handle = handle;
	m_id.store(run->id.load(), std::memory_order_release);
	m_run = run;
	run->gate.set();
	return true;
}

bool Thread::stop()
{
	m_stopped.store(true, std::memory_order_relaxed);
	return wait(-1);
}

bool Thread::wait(int32_t timeout)
{
	if (!m_run)
		return false;
	return m_run->ended.wait(timeout);
}

void Thread::sleep(int32_t milliseconds)
{
	if (milliseconds > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
	else
		sched_yield();
}

void Thread::yield()
{
	sched_yield();
}

bool Thread::current() const
{
	return getId() == currentId();
}

uint32_t Thread::currentId()
{
	return uint32_t(gettid());
}

void* Thread::entry(void* argument)
{
	std::shared_ptr<Run> run = std::move(*static_cast<std::shared_ptr<Run>*>(argument));
	delete static_cast<std::shared_ptr<Run>*>(argument);

	run->id.store(currentId());
	run->idKnown.set();
	run->gate.wait(-1);

	if (run->functor)
		(*run->functor)();

	run->ended.set();
	return nullptr;
}

}
