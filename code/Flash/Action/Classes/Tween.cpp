/*
 * Runs a motion from the frame listeners: the "onFrame" member calls FrameBinder, which calls
 * Tween::onFrame, which turns the clock into elapsed time, has ease compute the value and hands it
 * to write. A negative m_startTime means that the next frame handled becomes time 0. The easing
 * function, the setter and the finish handler may be scripts that call back into the tween, so
 * references are held across those calls and the state is settled before the finish handler runs.
 */
#include "Flash/Action/Classes/Tween.h"

#include <algorithm>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/NativeMethodBinder.h"
#include "Flash/Action/Classes/As_mx_transitions_Tween.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Tween", Tween, ActionObject)

//! Binds "onFrame" without holding the tween, which holds the function: the tween cuts it when it dies.
class Tween::FrameBinder : public NativeMethodBinder
{
public:
	explicit FrameBinder(Tween* tween) : m_tween(tween) {}

	void call(CallArgs& callArgs) override
	{
		if (m_tween)
			m_tween->onFrame(callArgs);
	}

	void cut() { m_tween = nullptr; }

private:
	Tween* m_tween;
};

namespace
{

bool hasLength(float duration)
{
	// False for NaN as well.
	return duration > 0.0f;
}

}

Tween::Tween(ActionObject* target, ActionContext* context, const std::wstring& propertyName, ActionFunction* easing,
	float begin, float finish, float duration)
:	ActionObject(As_mx_transitions_Tween::getInstance())
,	m_context(context)
,	m_target(target)
,	m_easing(easing)
,	m_begin(begin)
,	m_finish(finish)
,	m_duration(duration)
,	m_position(begin)
{
	// When no setter is found m_setter stays null, which start and onFrame test before they ease
	// or write.
	if (m_target)
		m_target->getPropertySetter(propertyName, m_setter);
	m_frameBinder = new FrameBinder(this);
	setMember(L"onFrame", ActionValue(Ref<ActionFunctionNative>(new ActionFunctionNative(m_frameBinder))));
}

Tween::~Tween()
{
	// A script may still hold the function, and FrameBinder has only a plain pointer to this
	// tween.
	if (m_frameBinder)
		m_frameBinder->cut();
	if (m_playing && m_context)
		m_context->removeFrameListener(this);
}

void Tween::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	ActionObject::visitOtherReferences(visitor);
	visitHeld(visitor, { m_target.ptr(), m_setter.ptr(), m_easing.ptr() });
}

void Tween::dropReferences()
{
	ActionObject::dropReferences();
	m_target = nullptr;
	m_setter = nullptr;
	m_easing = nullptr;
}

void Tween::start()
{
	m_startTime = -1.0f;
	if (m_playing || !hasLiveContext())
		return;
	if (m_setter && m_easing)
	{
		const ActionValue value = ease(m_context, 0.0f);
		m_position = value.asNumber();
		write(m_context, value);
	}
	play();
}

void Tween::stop()
{
	if (m_playing && m_context)
		m_context->removeFrameListener(this);
	m_playing = false;
}

void Tween::resume()
{
	play();
}

void Tween::continueTo(float finish, float duration)
{
	// Stopped at 40 on the way from 0 to 100, continueTo(200, 2) eases from 40 with a change of
	// 160 over 2 seconds.
	m_begin = m_position;
	m_finish = finish;
	m_duration = duration;
	m_startTime = -1.0f;
	play();
}

void Tween::yoyo()
{
	std::swap(m_begin, m_finish);
	start();
}

void Tween::onFrame(CallArgs& ca)
{
	// The easing function and the setter may be scripts that stop, restart or drop this tween.
	const Ref<Tween> self(this);
	ActionContext* context = ca.context ? ca.context : m_context.ptr();
	if (!m_easing || !m_setter || !m_playing || !context || !hasLiveContext())
		return;

	const float now = ca.args[0].asNumber();
	if (m_startTime < 0.0f)
		m_startTime = now;

	bool finished;
	ActionValue value;
	if (hasLength(m_duration))
	{
		const float elapsed = now - m_startTime;
		// With a start at 10, a duration of 2 and a clock of 12.5, elapsed is 2.5 but the easing
		// gets 2, so a late frame still writes the value at the exact end. A clock behind the
		// start gives 0.
		const float time = std::max(std::min(elapsed, m_duration), 0.0f);
		value = ease(context, time);
		finished = elapsed >= m_duration;
	}
	else
	{
		value = ActionValue(m_finish);
		finished = true;
	}
	m_position = value.asNumber();
	write(context, value);
	if (!finished)
		return;

	// Stopped before the handler is called, so that a handler which starts the tween again leaves
	// it playing.
	stop();
	ActionValue onMotionFinished;
	if (getLocalMember(L"onMotionFinished", onMotionFinished))
	{
		if (Ref<ActionFunction> function = onMotionFinished.getFunction())
			function->callWithArguments(context, this, ActionValueArray());
	}
}

void Tween::play()
{
	// A tween the frame listeners refuse (their bound, or its movie's end) does not play.
	if (hasLiveContext() && (m_playing || m_context->addFrameListener(this)))
		m_playing = true;
}

bool Tween::isPlaying() const
{
	return m_playing && m_context && !m_context->hasEnded();
}

bool Tween::hasLiveContext()
{
	// Its movie ended: no frame moves it any more, and nothing of it runs.
	if (m_context && !m_context->hasEnded())
		return true;
	// This query also changes state: with the flag cleared, stop and the destructor no longer ask
	// the context to remove a listener.
	m_playing = false;
	return false;
}

ActionValue Tween::ease(ActionContext* context, float time)
{
	// A motion of no length is at its end at once.
	if (!hasLength(m_duration))
		return ActionValue(m_finish);
	// Held for the length of the call, since dropReferences may clear m_easing meanwhile.
	const Ref<ActionFunction> easing = m_easing;
	ActionValue args[4] = { ActionValue(time), ActionValue(m_begin), ActionValue(m_finish - m_begin), ActionValue(m_duration) };
	return easing->callWithArguments(context, this, ActionValueArray(args, 4));
}

void Tween::write(ActionContext* context, const ActionValue& value)
{
	if (value.isUndefined() || !m_setter)
		return;
	const Ref<ActionFunction> setter = m_setter;
	const Ref<ActionObject> target = m_target;
	ActionValue argument = value;
	setter->callWithArguments(context, target, ActionValueArray(&argument, 1));
}

}
