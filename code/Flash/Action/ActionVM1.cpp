#include "Flash/Action/ActionVM1.h"

#include <array>
#include <utility>
#include "Core/Log/Log.h"
#include "Core/Timer/FrameBudget.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionExecution.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/FlashSpriteInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionVM1", ActionVM1, IActionVM)

namespace
{

constexpr uint32_t c_firstHandledCode = 0x04;
constexpr uint32_t c_lastHandledCode = 0x9F;

void skipAction(ActionExecution& /*x*/)
{
}

/*! An action's handler, and whether it works on the operand stack and registers alone: such an
 * action costs nanoseconds, as much as a look at the deadline, and reaches nothing else.
 */
struct TableEntry
{
	ActionHandler handler;
	bool onStack;
};

// One table over every code; codes without a handler, and those outside 0x04 to 0x9F, are skipped
// and leave the stack alone.
const std::array<TableEntry, 256>& handlerTable()
{
	static const std::array<TableEntry, 256> s_table = []
	{
		std::array<TableEntry, 256> table;
		table.fill(TableEntry{ skipAction, true });
		for (uint32_t code = c_firstHandledCode; code <= c_lastHandledCode; ++code)
		{
			ActionHandler handler = getStackHandler(uint8_t(code));
			const bool onStack = handler != nullptr;
			if (!handler)
				handler = getObjectHandler(uint8_t(code));
			if (!handler)
				handler = getMovieHandler(uint8_t(code));
			if (handler)
				table[code] = TableEntry{ handler, onStack };
		}
		return table;
	}();
	return s_table;
}

/*! The sprite instance the movie-clip actions act on: self, else the global "_root". Without one
 * (code run outside a movie's clips) the variables and definitions that belong to the target go
 * to self, else to the object "_root" names, else to the global object.
 */
Ref<ActionObject> findTarget(ActionFrame* frame, ActionContext* context)
{
	ActionObject* self = frame->getSelf();
	if (isSpriteInstance(self))
		return Ref<ActionObject>(self);

	ActionObject* global = context->getGlobal();
	ActionValue root;
	if (global && global->getMember(L"_root", root) && root.isObject() && isSpriteInstance(root.getObject()))
		return Ref<ActionObject>(root.getObject());

	if (self)
		return Ref<ActionObject>(self);
	if (root.isObject() && root.getObject())
		return Ref<ActionObject>(root.getObject());
	return Ref<ActionObject>(global);
}

}

bool isSpriteInstance(const ActionObject* object)
{
	return checkedCast<FlashSpriteInstance>(static_cast<const Object*>(object)) != nullptr;
}

void ActionExecution::jump(int32_t offset)
{
	const int64_t position = int64_t(next) + offset;
	if (position < 0)
	{
		context->warning(L"Script stopped; jump to " + std::to_wstring(position) + L" lies before its block");
		stop = true;
	}
	else if (position >= int64_t(size))
		stop = true;
	else
		next = uint32_t(position);
}

std::string ActionExecution::readString(uint32_t& position) const
{
	std::string text;
	while (position < length && data[position] != 0)
		text.push_back(char(data[position++]));
	if (position < length)
		++position;
	return text;
}

void ActionExecution::dropArguments()
{
	stack->drop(truncateToInt32(stack->pop().asNumber()));
}

bool ActionExecution::findVariable(const std::wstring& name, ActionValue& outValue) const
{
	if (frame->getVariable(name, outValue))
		return true;
	ActionObject* self = frame->getSelf();
	if (self && self->getMember(name, outValue))
		return true;
	if (target && target.ptr() != self && target->getMember(name, outValue))
		return true;
	ActionObject* global = context->getGlobal();
	return global && global->getMember(name, outValue);
}

void ActionExecution::chargeText(uint64_t length) const
{
	if (length > c_freeText)
		vm->chargeWork(length);
}

std::wstring ActionExecution::popName()
{
	std::wstring name = stack->pop().asString();
	chargeText(name.size());
	return name;
}

ActionVM1::ActionVM1()
{
	m_timer.start();
	resetBudget();
}

void ActionVM1::warn(const std::wstring& line) const
{
	scriptWarning(m_context, line);
}

void ActionVM1::resetBudget()
{
	// The thread's own processor time: a loaded machine that leaves the thread waiting must not
	// stop a script that did little work.
	if (m_clock)
		m_budgetStart = m_clock();
	else
		m_limit.start(c_timeBudget);
	m_actionsLeft = c_actionBudget;
	m_lookSteps.restart();
	m_workLeft = c_workBudget;
	m_traceLines = 0;
	m_traceLength = 0;
	m_traceStopped = false;
	m_stopped = false;
}

void ActionVM1::stop(const std::wstring& reason)
{
	// Stopped before the line is made: a stop for want of memory holds even when its line cannot be had.
	if (std::exchange(m_stopped, true))
		return;
	warn(L"Script stopped; " + reason);
}

void ActionVM1::beginBudget(ActionContext* context)
{
	resetBudget();
	// A movie frame shares the script time of the frame it is drawn in: it takes what is left of it
	// at most, and starts no action once it is spent.
	if (FrameBudget* frame = FrameBudget::current())
	{
		if (!frame->admit())
			m_stopped = true;
		else
			m_limit.bound(frame->limit());
	}
	if (!m_budgetOpen)
		m_outerRunning = enterRunning(this);
	m_budgetOpen = true;
	if (m_depth == 0)
		m_context = context;
}

void ActionVM1::endBudget()
{
	if (m_budgetOpen)
		leaveRunning(m_outerRunning);
	m_budgetOpen = false;
	if (m_depth == 0)
		m_context = nullptr;
	resetBudget();
}

bool ActionVM1::chargeWork(uint64_t units)
{
	if (m_stopped)
		return false;
	if (units > m_workLeft)
	{
		m_workLeft = 0;
		stop(L"more than " + std::to_wstring(c_workBudget) + L" units of text and array work in one execution");
		return false;
	}
	m_workLeft -= units;
	return checkTime();
}

bool ActionVM1::checkTime()
{
	if (m_stopped)
		return false;
	// One native call may do much work between two actions (a conversion of arrays nested in one
	// another, a builtin called back by another, a long text split): it looks at the deadline as
	// the work goes on.
	if (m_depth == 0 && !m_budgetOpen)
		return true;
	if (!timeUp())
		return true;
	stopOverTime();
	return false;
}

bool ActionVM1::testClockTimeUp() const
{
	return m_clock() - m_budgetStart > c_timeBudget;
}

void ActionVM1::stopOverTime()
{
	stop(L"more than " + std::to_wstring(int32_t(c_timeBudget * 1000.0)) + L" ms of actions in one execution");
}

bool ActionVM1::admitText(uint64_t length)
{
	if (length > ActionValue::c_maxTextLength)
	{
		stop(L"a text of " + std::to_wstring(length) + L" characters is longer than " + std::to_wstring(ActionValue::c_maxTextLength));
		return false;
	}
	// Refused before it is built when the movie holds too much text already.
	if (!ActionContext::admitHeldText(length))
		return false;
	return chargeWork(length);
}

void ActionVM1::trace(std::wstring_view text)
{
	// A script stopped inside the conversion of its operand writes nothing more, not a text cut short.
	if (m_traceStopped || m_stopped)
		return;
	if (m_traceLines >= c_maxTraceLines || text.size() > c_maxTraceLength - m_traceLength)
	{
		warn(L"Trace output stopped; more than " + std::to_wstring(c_maxTraceLines) + L" lines or " + std::to_wstring(c_maxTraceLength)
			+ L" characters in one execution");
		m_traceStopped = true;
		return;
	}
	++m_traceLines;
	m_traceLength += text.size();
	log::debug << L"TRACE \"" << std::wstring(text) << L"\"" << Endl;
}

float ActionVM1::getTimeMilliseconds() const
{
	return float(m_timer.getElapsedTime() * 1000.0);
}

void ActionVM1::execute(ActionFrame* frame)
{
	if (!frame || !frame->getContext())
		return;

	if (m_depth == 0 && !m_budgetOpen)
		resetBudget();
	if (m_stopped)
		return;
	if (m_depth >= c_maxCallDepth)
	{
		stop(L"calls nested deeper than " + std::to_wstring(c_maxCallDepth) + L" levels");
		return;
	}

	Ref<ActionContext> context(frame->getContext());
	ActionContext::ObjectScope objectScope(context);
	ActionValuePool& pool = context->getPool();

	ActionExecution x;
	x.vm = this;
	x.frame = frame;
	x.context = context;
	x.stack = &frame->getStack();
	x.target = findTarget(frame, context);
	x.code = frame->getCode();
	x.size = x.code ? frame->getCodeSize() : 0;
	x.next = 0;
	x.data = nullptr;
	x.length = 0;
	x.stop = false;

	const auto& table = handlerTable();
	// The outermost execution's context writes the interpreter's warnings, nested ones included.
	ActionContext* const outerContext = m_context;
	IActionVM* outerRunning = nullptr;
	if (m_depth == 0)
	{
		m_context = context;
		outerRunning = enterRunning(this);
	}
	++m_depth;

	// An action, or a native it calls, that cannot get memory stops the script; the failure goes no
	// further than here.
	runWithinMemory(context, [&] {
		uint32_t pc = 0;
		while (pc < x.size && !x.stop)
		{
			if (m_stopped || pool.isExhausted() || !frame->isValid())
				break;
			if (m_actionsLeft == 0)
			{
				stop(L"more than " + std::to_wstring(c_actionBudget) + L" actions in one execution");
				break;
			}
			--m_actionsLeft;

			const uint8_t code = x.code[pc];
			if (code == 0x00 || code == 0x3E)
				break;

			if (code >= 0x80)
			{
				if (x.size - pc < 3)
				{
					warn(L"Script block ends inside the header of action " + std::to_wstring(code));
					break;
				}
				x.length = uint32_t(x.code[pc + 1]) | (uint32_t(x.code[pc + 2]) << 8);
				if (x.length > x.size - pc - 3)
				{
					warn(L"Script block ends inside the data of action " + std::to_wstring(code));
					break;
				}
				x.data = x.code + pc + 3;
				x.next = pc + 3 + x.length;
			}
			else
			{
				x.data = nullptr;
				x.length = 0;
				x.next = pc + 1;
			}

			const TableEntry& entry = table[code];
			// No action may carry the frame past its time by more than its own cost and a few
			// microseconds. One that reaches beyond the stack (a variable, a member, a call, a clip)
			// may cost much without charging any work, so it looks before it runs; those on the stack
			// alone look once every c_stepsPerLook steps, their data counted too (a long push, a
			// constant pool), as the look would cost as much as they do.
			if ((!entry.onStack || m_lookSteps.step(1 + x.length / c_dataBytesPerStep)) && timeUp())
			{
				stopOverTime();
				break;
			}
			entry.handler(x);

			pc = x.next;
		}
	});

	--m_depth;
	m_context = outerContext;
	if (m_depth == 0)
		leaveRunning(outerRunning);
}

}
