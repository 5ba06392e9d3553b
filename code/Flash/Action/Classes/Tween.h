#pragma once

#include "Flash/Action/ActionObject.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

class ActionContext;
class ActionFunction;

/*! A motion of one numeric property of a target: once per movie frame, while it plays, it takes
 * the player's clock from its context's frame listeners, asks its easing function for the value
 * at the time elapsed (time, begin, change, duration) and writes it through the property's
 * setter. When the duration has passed it writes the end value, stops and calls its own
 * "onMotionFinished".
 *
 * A tween without a setter (no target, or a name that is no property of it) or without an easing
 * function plays on and never changes anything. A duration that is not above 0 (NaN included)
 * writes the end value at once and finishes at the first frame.
 *
 * Playing is being in the context's frame-listener list, which then holds the tween; one that
 * the list refuses at its bound (ListenerList::c_maxListeners) stays stopped, as does every tween
 * once its movie has ended (a later movie may still hold it, and start it in vain). Its own
 * member "onFrame" is the frame handler; the binding behind it lets go of the tween when the
 * tween dies, so a script that kept the function reaches nothing.
 */
class Tween : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	/*! Stores the motion and finds the property's setter on the target; start follows once the
	 * tween is held, since starting may run scripts that take and drop references to it.
	 */
	Tween(ActionObject* target, ActionContext* context, const std::wstring& propertyName, ActionFunction* easing,
		float begin, float finish, float duration);

	~Tween() override;

	//! From time 0 at the next frame; when stopped, also writes the value at time 0 now and plays.
	void start();

	//! Leaves the frame listeners.
	void stop();

	//! Plays on; the time spent stopped counts as elapsed.
	void resume();

	//! The next frame starts the motion again from time 0.
	void rewind() { m_startTime = -1.0f; }

	//! Moves on from the value reached to the finish over the duration, from the next frame.
	void continueTo(float finish, float duration);

	//! Begin and finish exchanged, then started.
	void yoyo();

	//! The frame handler: the first argument is the clock in seconds.
	void onFrame(CallArgs& ca);

	//! The target, the setter and the easing function.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

	void dropReferences() override;

	//! In its context's frame listeners, which an ended movie's are not.
	bool isPlaying() const;

	float getPosition() const { return m_position; }

	float getBegin() const { return m_begin; }

	float getFinish() const { return m_finish; }

	float getDuration() const { return m_duration; }

	float getStartTime() const { return m_startTime; }

private:
	class FrameBinder;

	// Joins the context's frame listeners unless it plays already.
	void play();

	// Whether its context takes frame listeners still: once its movie ended, it plays no more.
	bool hasLiveContext();

	// The easing value at the time, or undefined.
	ActionValue ease(ActionContext* context, float time);

	// Writes the value through the setter, unless it is undefined.
	void write(ActionContext* context, const ActionValue& value);

	Ref<ActionContext> m_context;
	Ref<ActionObject> m_target;
	Ref<ActionFunction> m_setter;
	Ref<ActionFunction> m_easing;
	float m_begin;
	float m_finish;
	float m_duration;
	float m_startTime = -1.0f;
	float m_position;
	bool m_playing = false;
	Ref<FrameBinder> m_frameBinder;
};

}
