#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

class IAction;
class IStateManager;
class IUpdateControl;
class IUpdateInfo;

/*! One stage of the game (start-up, front end, load, game ...). Entered, left, updated and built
 * on the main thread; render may run on the "Render" thread while the main thread builds the
 * next frame with another frame index.
 */
class IState : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Update results.
	enum UpdateResult : int32_t
	{
		UrOk = 0,
		UrExit = 2,
		UrFailed = -1
	};

	//! Build results: anything else draws nothing this frame.
	enum BuildResult : int32_t
	{
		BrOk = 0,
		BrYield = 1
	};

	virtual void enter() = 0;

	virtual void leave() = 0;

	//! 2 ends the program, -1 ends it after a failure; every other value goes on.
	virtual int32_t update(IStateManager* stateManager, IUpdateControl& control, const IUpdateInfo& info) = 0;

	virtual int32_t build(uint32_t frame, const IUpdateInfo& info) = 0;

	virtual bool render(uint32_t frame, const IUpdateInfo& info) = 0;

	//! The action lives only for the call.
	virtual bool take(const IAction* action) = 0;
};

}
