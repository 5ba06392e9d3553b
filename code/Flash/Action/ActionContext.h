#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValuePool.h"

namespace korvane::flash
{

class ActionFunction;
class ActionObject;
class IActionVM;

/*! The script context of one movie: its interpreter, the movie, the global object, the value
 * pool and the objects that want "onFrame" once per movie frame.
 *
 * The context holds its interpreter, so that instances a script keeps after their player is
 * gone never reach a released one.
 */
class ActionContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct FrameListener
	{
		Ref<ActionObject> listener;
		Ref<ActionFunction> onFrame;
	};

	//! The movie is held as a plain object.
	ActionContext(Object* movie, IActionVM* vm, ActionObject* global);

	~ActionContext() override;

	IActionVM* getVM() const { return m_vm.ptr(); }
	Object* getMovie() const { return m_movie; }
	ActionObject* getGlobal() const { return m_global; }
	ActionValuePool& getPool() { return m_pool; }

	//! Registers the listener's own "onFrame" function as it is now; nothing when it has none.
	void addFrameListener(ActionObject* listener);

	//! The first entry of that listener.
	void removeFrameListener(ActionObject* listener);

	//! Calls every registered onFrame with the time; changes made during the calls count from the next time.
	void notifyFrameListeners(float time);

	const std::vector<FrameListener>& getFrameListeners() const { return m_frameListeners; }

	//! The interpreter's admitText and chargeWork (IActionVM), for native methods; true without an interpreter.
	bool admitText(uint64_t length);

	bool chargeWork(uint64_t units);

	//! Drops the frame listeners, for the teardown of a movie.
	void clearFrameListeners();

	//! Character instances alive in this context, which the movie player bounds; each instance counts itself.
	int32_t getInstanceCount() const { return m_instanceCount; }

	void countInstance(int32_t change) { m_instanceCount += change; }

	//! True only the first time for each of the caller's bits: a movie that keeps running into a bound is reported once.
	bool firstReport(uint32_t bit)
	{
		const bool first = (m_reported & bit) == 0;
		m_reported |= bit;
		return first;
	}

private:
	Ref<IActionVM> m_vm;
	Ref<Object> m_movie;
	Ref<ActionObject> m_global;
	ActionValuePool m_pool;
	std::vector<FrameListener> m_frameListeners;
	int32_t m_instanceCount = 0;
	uint32_t m_reported = 0;
};

}
