/*
 * Passes work charges, time checks and stops to the interpreter running on this thread, kept in
 * t_running. enterRunning returns the interpreter it replaces, and that pointer must go back
 * through leaveRunning so that a nested run restores the outer one. With none running, charges and
 * time checks pass and a stop only writes a warning.
 */
#include "Flash/Action/IActionVM.h"

#include "Flash/Action/ActionContext.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.IActionVM", IActionVM, Object)

namespace
{

thread_local IActionVM* t_running = nullptr;

}

IActionVM* IActionVM::enterRunning(IActionVM* vm)
{
	IActionVM* previous = t_running;
	t_running = vm;
	return previous;
}

void IActionVM::leaveRunning(IActionVM* previous)
{
	t_running = previous;
}

bool chargeRunningScript(uint64_t units)
{
	return !t_running || t_running->chargeWork(units);
}

bool checkRunningScriptTime()
{
	return !t_running || t_running->checkTime();
}

void stopRunningScript(ActionContext* context, const std::wstring& reason)
{
	if (t_running)
		t_running->stopScript(reason);
	else
		scriptWarning(context, L"Script stopped; " + reason);
}

void stopOutOfMemory(ActionContext* context) noexcept
{
	// Building the reason text may itself allocate and throw, and an exception leaving a noexcept
	// function would end the process.
	try
	{
		stopRunningScript(context, L"out of memory");
	}
	catch (...)
	{
		// The line could not be had: an interpreter marks its script stopped before it writes it.
	}
}

void IActionVM::beginBudget(ActionContext* /*context*/)
{
}

void IActionVM::endBudget()
{
}

bool IActionVM::chargeWork(uint64_t /*units*/)
{
	return true;
}

bool IActionVM::admitText(uint64_t /*length*/)
{
	return true;
}

bool IActionVM::checkTime()
{
	return true;
}

void IActionVM::stopScript(const std::wstring& /*reason*/)
{
}

}
