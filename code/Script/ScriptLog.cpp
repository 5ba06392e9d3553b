#include <chrono>
#include <utility>
#include "Core/Log/Log.h"
#include "Script/ScriptLog.h"

namespace korvane::script
{
namespace
{

thread_local ScriptLog* t_current = nullptr;

int64_t nowMilliseconds()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

ScriptLog::~ScriptLog()
{
	reportDropped();
}

void ScriptLog::write(const std::wstring& text)
{
	if (t_current)
		t_current->writeLine(text);
	else
		log::info << text << Endl;
}

ScriptLog* ScriptLog::enter()
{
	return std::exchange(t_current, this);
}

void ScriptLog::leave(ScriptLog* previous)
{
	t_current = previous;
}

void ScriptLog::writeLine(const std::wstring& text)
{
	const int64_t now = nowMilliseconds();
	if (now - m_secondStart >= 1000)
	{
		reportDropped();
		m_secondStart = now;
		m_written = 0;
	}
	if (m_written >= LinesPerSecond)
	{
		++m_dropped;
		return;
	}
	++m_written;
	log::info << text << Endl;
}

void ScriptLog::reportDropped()
{
	if (m_dropped == 0)
		return;
	log::warning << L"Script log lines dropped; " << m_dropped << L" beyond " << LinesPerSecond << L" a second" << Endl;
	m_dropped = 0;
}

}
