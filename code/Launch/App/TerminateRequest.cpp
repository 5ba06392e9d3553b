#include <csignal>
#include <pthread.h>
#include "Launch/App/TerminateRequest.h"
#include "Framework/Launch/Launcher.h"

namespace palisar
{
namespace
{

sigset_t requestSignals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	return signals;
}

}

TerminateRequest::TerminateRequest()
{
	const sigset_t signals = requestSignals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	m_watcher = std::thread(&TerminateRequest::watch, this);
}

TerminateRequest::~TerminateRequest()
{
	m_stopping.store(true);
	// The watcher takes this signal from its wait, sees the flag and returns.
	pthread_kill(m_watcher.native_handle(), SIGTERM);
	m_watcher.join();
}

void TerminateRequest::watch()
{
	const sigset_t signals = requestSignals();
	for (;;)
	{
		int signal = 0;
		if (sigwait(&signals, &signal) != 0 || m_stopping.load())
			return;
		// The quit a closed window posts, marked as asked for so that a launcher retrying after a
		// failed start does not take it for the failed window's: the update loop ends at its next
		// message pump. Repeated requests (timeout signals the process and then its group) post it again.
		requestQuit();
	}
}

}
