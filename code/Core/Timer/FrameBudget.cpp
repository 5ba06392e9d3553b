#include "Core/Log/Log.h"
#include "Core/Timer/FrameBudget.h"

namespace korvane
{
namespace
{

thread_local FrameBudget* t_current = nullptr;

}

FrameBudget::Frame::Frame(double seconds)
	: m_outer(t_current)
{
	m_budget.m_seconds = seconds;
	m_budget.m_limit.start(seconds);
	t_current = &m_budget;
}

FrameBudget::Frame::~Frame()
{
	t_current = m_outer;
	if (m_budget.m_refused > 0)
		log::warning << L"Script calls not run; the frame's " << m_budget.m_seconds << L" s of script time were spent (" << m_budget.m_refused
					 << L" calls)" << Endl;
}

FrameBudget* FrameBudget::current()
{
	return t_current;
}

}
