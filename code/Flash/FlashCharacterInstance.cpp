/*
 * Carries a placed character through its life: it registers with its context, runs its clip-event
 * scripts, takes input events and is at last detached or torn down. Input comes through passEvent
 * to takeEvent, and from there to the virtual handler of the event's type. Timeline events go
 * through executeEvent to executeScript, named handlers through executeScriptEvent, and both run
 * in a fresh ActionFrame. The display lists in m_holders index the instance by its name, so a
 * rename involves them.
 */
#include "Flash/FlashCharacterInstance.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionValuePoolMark.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/FlashDisplayList.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashCharacterInstance", FlashCharacterInstance, ActionObject)

FlashCharacterInstance::FlashCharacterInstance(ActionContext* context, const ActionObject* classObject, FlashCharacterInstance* parent)
:	ActionObject(classObject)
,	m_context(context)
,	m_parent(parent)
,	m_nestingDepth(parent ? parent->m_nestingDepth + 1 : 0)
,	m_eventTaken(parent ? parent->m_eventTaken : 0)
{
	if (m_context)
		m_context->addInstance(this);
}

FlashCharacterInstance::~FlashCharacterInstance()
{
	if (m_context)
		m_context->removeInstance(this);
	m_eventScripts.clear();
	m_parent = nullptr;
	m_context = nullptr;
}

bool FlashCharacterInstance::setName(std::wstring name)
{
	if (!replaceHeldText(m_name.size(), name.size()))
		return false;
	// The lists key their index by a view of m_name's own text, so they must let go of the old
	// name before the assignment rewrites it and take up the new one after.
	for (FlashDisplayList* list : m_holders)
		list->unindexName(this);
	m_name = std::move(name);
	for (FlashDisplayList* list : m_holders)
		list->indexName(this);
	return true;
}

void FlashCharacterInstance::setEvent(uint32_t eventMask, ActionScript* script)
{
	m_eventScripts[eventMask] = script;
}

void FlashCharacterInstance::eventInit()
{
	executeEvent(EmInitialize);
}

void FlashCharacterInstance::eventLoad()
{
	executeEvent(EmLoad);
}

void FlashCharacterInstance::eventFrame()
{
	executeEvent(EmEnterFrame);
}

void FlashCharacterInstance::eventKeyDown(int32_t /*keyCode*/)
{
}

void FlashCharacterInstance::eventKeyUp(int32_t /*keyCode*/)
{
}

void FlashCharacterInstance::eventMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/)
{
}

void FlashCharacterInstance::eventMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/)
{
}

void FlashCharacterInstance::eventMouseMove(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/)
{
}

bool FlashCharacterInstance::passEvent(const InputEvent& event)
{
	return takeEvent(event);
}

bool FlashCharacterInstance::takeEvent(const InputEvent& event)
{
	// Tested before the time check, so an instance that took the event still answers true when
	// time is up. With m_eventTaken at 5, event 5 is passed over and event 6 goes on.
	if (event.number <= m_eventTaken)
		return true;
	if (!checkRunningScriptTime())
		return false;
	// Noted before the handler runs, so that offering the same event again, during the handler or
	// later, does not run it twice.
	m_eventTaken = event.number;
	switch (event.type)
	{
	case EmMouseMove:
		eventMouseMove(event.keyCode, event.y, event.button);
		break;
	case EmMouseDown:
		eventMouseDown(event.keyCode, event.y, event.button);
		break;
	case EmMouseUp:
		eventMouseUp(event.keyCode, event.y, event.button);
		break;
	case EmKeyDown:
		eventKeyDown(event.keyCode);
		break;
	case EmKeyUp:
		eventKeyUp(event.keyCode);
		break;
	default:
		break;
	}
	return true;
}

void FlashCharacterInstance::detach()
{
	m_detached = true;
}

void FlashCharacterInstance::destroy()
{
	m_detached = true;
	EventMap events;
	events.swap(m_eventScripts);
	clearMembers();
}

void FlashCharacterInstance::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	ActionObject::visitOtherReferences(visitor);
	visitHeld(visitor, { m_parent.ptr() });
}

void FlashCharacterInstance::dropReferences()
{
	destroy();
}

bool FlashCharacterInstance::isRemoved() const
{
	// Detaching flags one instance and not those below it, so a child of a detached clip learns of
	// its removal here, on the way up.
	for (const FlashCharacterInstance* instance = this; instance; instance = instance->m_parent)
	{
		if (instance->m_detached)
			return true;
	}
	return false;
}

SwfRect FlashCharacterInstance::mapBounds(const Matrix33& transform, const SwfRect& bounds)
{
	const Vector2 minimum = transform * Vector2(bounds.xmin, bounds.ymin);
	const Vector2 maximum = transform * Vector2(bounds.xmax, bounds.ymax);
	return SwfRect{ minimum.x, minimum.y, maximum.x, maximum.y };
}

void FlashCharacterInstance::executeEvent(uint32_t eventMask)
{
	const auto it = m_eventScripts.find(eventMask);
	if (it != m_eventScripts.end())
		executeScript(it->second);
}

void FlashCharacterInstance::executeScriptEvent(const wchar_t* name)
{
	// A handler of a frame whose script may run no more would be refused: it is not even looked up;
	// nor is one of a movie that has ended, which runs nothing any more.
	ActionValue member;
	if (!m_context || m_context->hasEnded() || !checkRunningScriptTime() || !getLocalMember(name, member))
		return;
	Ref<ActionFunction> function = member.isObject() ? member.getFunction() : nullptr;
	if (!function)
		return;
	// Held for the call: the handler may remove this instance from its display list.
	Ref<FlashCharacterInstance> self(this);
	// The event's frame hands its pool values back, so a movie frame of many events does not use the pool up.
	ActionValuePoolMark mark(m_context->getPool());
	// The frame has no code of its own and only stands as the caller. It ends before the mark, and
	// the mark before self lets go, so the context's pool is still there when the values go back.
	ActionFrame frame(m_context, this, nullptr, 0, 4, nullptr, nullptr);
	function->call(&frame, this);
}

void FlashCharacterInstance::executeScript(ActionScript* script)
{
	if (!script || !m_context || !m_context->getVM())
		return;
	Ref<FlashCharacterInstance> self(this);
	// The script may replace its own entry in m_eventScripts while it runs; this reference keeps
	// the code handed to the frame alive until execute returns.
	Ref<ActionScript> hold(script);
	ActionValuePoolMark mark(m_context->getPool());
	ActionFrame frame(m_context, this, script->getCode(), script->getSize(), 4, nullptr, nullptr, script);
	m_context->getVM()->execute(&frame);
}

}
