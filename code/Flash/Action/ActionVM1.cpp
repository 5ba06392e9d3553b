#include "Flash/Action/ActionVM1.h"

#include <array>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionExecution.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionVM1", ActionVM1, IActionVM)

namespace
{

constexpr uint8_t c_firstTableCode = 0x04;
constexpr uint32_t c_tableSize = 156;

void skipAction(ActionExecution& /*x*/)
{
}

// One dense table over codes 0x04 to 0x9F; codes without a handler are skipped and leave the stack alone.
const std::array<ActionHandler, c_tableSize>& handlerTable()
{
	static const std::array<ActionHandler, c_tableSize> s_table = []
	{
		std::array<ActionHandler, c_tableSize> table;
		for (uint32_t i = 0; i < c_tableSize; ++i)
		{
			const uint8_t code = uint8_t(c_firstTableCode + i);
			ActionHandler handler = getStackHandler(code);
			if (!handler)
				handler = getObjectHandler(code);
			if (!handler)
				handler = getMovieHandler(code);
			table[i] = handler ? handler : skipAction;
		}
		return table;
	}();
	return s_table;
}

// The sprite record is looked up by name: the player's instance classes live outside the interpreter.
const TypeInfo* spriteInstanceType()
{
	static const TypeInfo* s_type = TypeInfo::find(L"korvane.flash.FlashSpriteInstance");
	return s_type;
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
	const TypeInfo* spriteType = spriteInstanceType();
	if (!object || !spriteType)
		return false;
	for (const TypeInfo* type = &object->getTypeInfo(); type; type = type->getBase())
	{
		if (type == spriteType)
			return true;
	}
	return false;
}

void ActionExecution::jump(int32_t offset)
{
	const int64_t position = int64_t(next) + offset;
	if (position < 0)
	{
		log::warning << L"Script stopped; jump to " << int32_t(position) << L" lies before its block" << Endl;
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

ActionVM1::ActionVM1()
{
	m_timer.start();
}

float ActionVM1::getTimeMilliseconds() const
{
	return float(m_timer.getElapsedTime() * 1000.0);
}

void ActionVM1::execute(ActionFrame* frame)
{
	if (!frame || !frame->getContext())
		return;

	if (m_depth == 0)
	{
		m_actionsLeft = c_actionBudget;
		m_stopped = false;
	}
	if (m_stopped)
		return;
	if (m_depth >= c_maxCallDepth)
	{
		log::warning << L"Script stopped; calls nested deeper than " << c_maxCallDepth << L" levels" << Endl;
		m_stopped = true;
		return;
	}

	Ref<ActionContext> context(frame->getContext());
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
	++m_depth;

	uint32_t pc = 0;
	while (pc < x.size && !x.stop)
	{
		if (m_stopped || pool.isExhausted() || !frame->isValid())
			break;
		if (m_actionsLeft == 0)
		{
			log::warning << L"Script stopped; more than " << int32_t(c_actionBudget) << L" actions in one execution" << Endl;
			m_stopped = true;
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
				log::warning << L"Script block ends inside the header of action " << int32_t(code) << Endl;
				break;
			}
			x.length = uint32_t(x.code[pc + 1]) | (uint32_t(x.code[pc + 2]) << 8);
			if (x.length > x.size - pc - 3)
			{
				log::warning << L"Script block ends inside the data of action " << int32_t(code) << Endl;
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

		if (code >= c_firstTableCode && code < c_firstTableCode + c_tableSize)
			table[code - c_firstTableCode](x);

		pc = x.next;
	}

	--m_depth;
}

}
