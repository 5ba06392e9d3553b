/*
 * Tracks the scope entered on each thread and gives every request for one script GUID the same
 * stop count, created at zero under the lock.
 */
#include <utility>
#include "Core/Thread/ScopedLock.h"
#include "Script/ScriptStopScope.h"

namespace korvane::script
{
namespace
{

thread_local ScriptStopScope* t_currentScope = nullptr;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.ScriptStopScope", ScriptStopScope, Object)

ScriptStopScope::Entered::Entered(ScriptStopScope* scope)
	: m_scope(scope)
	, m_previous(std::exchange(t_currentScope, scope))
{
}

ScriptStopScope::Entered::~Entered()
{
	// Scopes nest, so they must be left in reverse order on the entering thread.
	t_currentScope = m_previous;
}

ScriptStopScope* ScriptStopScope::current()
{
	return t_currentScope;
}

std::shared_ptr<ScriptStopScope::Count> ScriptStopScope::countFor(const Guid& script)
{
	ScopedLock lock(m_lock);
	std::shared_ptr<Count>& count = m_counts[script];
	if (!count)
		count = std::make_shared<Count>(0);
	return count;
}

}
