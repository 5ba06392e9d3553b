#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Core/Object.h"
#include "Core/Timer/Timer.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/CallArgs.h"
#include "Flash/Action/MemoryCharge.h"

namespace korvane::flash
{

class ActionContext;
class ActionFunction;
class ActionObject;
class AsKey;
class AsMouse;
class FlashMovie;
class FlashMovieRenderer;
class FlashSpriteInstance;
class IActionVM;
class IDisplayRenderer;

/*! Plays one SWF movie for a game state. The caller drives it: it feeds the elapsed time to
 * progressFrame, which runs at most one movie frame when one is due at the root sprite's frame
 * rate, posts key and mouse events, which wait for the next movie frame, and reads back the
 * FSCommand requests the movie made (getUrl with a URL that begins with "FSCommand:"). The player
 * reads no device; it reads a clock only to measure how long each movie frame ran, and takes that
 * time off the next frame's due time (at most one period), so slow frames do not slow the movie
 * down. The clock can be replaced, so that tests are not at the machine's mercy.
 *
 * One movie frame, in order: the objects earlier frames let go of but had no time to destroy
 * (ActionObject::release), intervals, display-list update, first-time init and load events
 * and the choice of the next frame, the queued input events, enter-frame (onEnterFrame, frame
 * actions, children, clip events), the context's "onFrame" listeners, the next frame becoming
 * current, and a flush of the value pool. The whole frame runs in one action budget of the
 * interpreter (but for what a teardown left, destroyed before it begins: no movie pays for another's
 * end), so however many clips and events it has, a frame is bounded: each step and each
 * walk over the clips ends where the frame's script may run no more (its time is up, or it was
 * stopped), and the clips not reached sit the rest of the frame out (see FlashSpriteInstance).
 * Events wait in the order they were posted: one that the frame could not pass to every clip and
 * listener goes on in the next frame with those that had not taken it, and the events after it
 * wait for it.
 *
 * Mouse events (moves, button presses and releases, with a position and a button) are posted
 * like keys and reach the clips' onMouseMove/Down/Up handlers and the Mouse listeners; no hit
 * testing happens here.
 */
class FlashMoviePlayer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Input event codes, the clip-event bits of the same events.
	enum EventType : int32_t
	{
		EtMouseMove = 8,
		EtMouseDown = 16,
		EtMouseUp = 32,
		EtKeyDown = 64,
		EtKeyUp = 128
	};

	/*! Requests beyond these are refused with a warning: a movie cannot grow the queues without bound.
	 * Each FSCommand request waiting counts its texts against the memory of the movie whose script
	 * made it (ActionContext::c_maxMemory) until the caller takes it: a request past that bound is
	 * refused, and the script stopped.
	 */
	static constexpr size_t MaxFsCommands = 4096;
	static constexpr size_t MaxIntervals = 1024;
	//! Input events waiting: a movie that takes them slower than they come cannot grow the queue without bound.
	static constexpr size_t MaxEvents = 4096;

	/*! Processor seconds a frame spends at most on destroying what earlier frames let go of but had
	 * no time left for, and destroy on what its movie held; the rest waits for later frames
	 * (ActionObject::release).
	 */
	static constexpr double c_frameReleaseTime = 0.02;
	static constexpr double c_destroyReleaseTime = 0.03;

	//! The display renderer may be shared; the player draws through a movie renderer of its own over it.
	explicit FlashMoviePlayer(IDisplayRenderer* displayRenderer);

	~FlashMoviePlayer() override;

	//! Makes the interpreter, the root clip (showing frame 0) with its script context, the player's globals; always true.
	bool create(FlashMovie* movie);

	//! Lets go of everything and tears the movie's objects down; afterwards the player is only released.
	void destroy();

	//! A member of the movie's global object: the game places its script classes this way after create.
	void setGlobal(const std::wstring& name, const ActionValue& value);

	//! The global object's member (prototype chain included), undefined when absent.
	ActionValue getGlobal(const std::wstring& name) const;

	void postKeyDown(int32_t keyCode);

	void postKeyUp(int32_t keyCode);

	//! Mouse events in the caller's coordinates, passed to the clips as given.
	void postMouseMove(int32_t x, int32_t y, int32_t button);

	void postMouseDown(int32_t x, int32_t y, int32_t button);

	void postMouseUp(int32_t x, int32_t y, int32_t button);

	//! Whether posted events wait for the next movie frame.
	bool hasWaitingEvents() const { return !m_events.empty(); }

	//! Seconds on a monotonic clock.
	using Clock = std::function<double()>;

	//! The clock that measures each movie frame's run time and the interpreter's time budget; empty gives back the system's own.
	void setClock(Clock clock);

	/*! Adds the elapsed time; runs one movie frame when one is due. True when a frame ran. The
	 * next frame is due one period later, less the time the frame ran (at most one period).
	 */
	bool progressFrame(float deltaTime);

	//! Runs one movie frame now.
	void executeFrame();

	//! Takes the oldest FSCommand request; false, outputs untouched, when none waits.
	bool getFsCommand(std::wstring& outCommand, std::wstring& outArguments);

	//! The root clip to the labelled frame of the root sprite, playing; an unknown label changes nothing.
	void gotoAndPlay(const std::wstring& label);

	//! As gotoAndPlay, stopped.
	void gotoAndStop(const std::wstring& label);

	//! Draws the current frame through the movie renderer.
	void renderFrame();

	FlashMovie* getMovie() const { return m_movie; }

	FlashSpriteInstance* getMovieInstance() const { return m_movieInstance; }

	FlashMovieRenderer* getMovieRenderer() const { return m_movieRenderer; }

	IActionVM* getActionVM() const { return m_actionVM; }

	//! The root clip's script context; null before create and after destroy.
	ActionContext* getContext() const;

	// The natives create places on the global object; they do nothing once the player is destroyed.
	void Player_getUrl(CallArgs& ca);
	void Player_setInterval(CallArgs& ca);
	void Player_clearInterval(CallArgs& ca);

private:
	struct Event
	{
		int32_t eventType;
		int32_t keyCode;	// the x position for mouse events
		int32_t y;
		int32_t button;
		// From 1, in the order of posting.
		uint64_t number;
	};

	struct Interval
	{
		uint32_t count = 0;
		uint32_t interval = 0;
		Ref<ActionObject> target;
		Ref<ActionFunction> function;
	};

	struct FsCommand
	{
		std::wstring command;
		std::wstring arguments;
		MemoryCharge charge;
	};

	class NativeBinder;

	void callIntervals(ActionContext* context);

	void postEvent(int32_t eventType, int32_t keyCode, int32_t y, int32_t button);

	// The waiting events in order, while each is passed to every clip and listener.
	void dispatchEvents(ActionContext* context);

	// False when the frame's script may run no more before the event reached every clip and listener.
	bool passEvent(ActionContext* context, const Event& event);

	void gotoLabel(const std::wstring& label, bool play);

	double readClock() const;

	Ref<IDisplayRenderer> m_displayRenderer;
	Ref<FlashMovieRenderer> m_movieRenderer;
	Ref<IActionVM> m_actionVM;
	Ref<AsKey> m_key;
	Ref<AsMouse> m_mouse;
	Ref<FlashMovie> m_movie;
	Ref<FlashSpriteInstance> m_movieInstance;
	std::deque<Event> m_events;
	uint64_t m_eventsPosted = 0;
	// The Key or Mouse listeners that took the first waiting event, each as often as it did.
	std::vector<Ref<ActionObject>> m_listenersTook;
	std::deque<FsCommand> m_fsCommands;
	std::map<uint32_t, Interval> m_intervals;
	uint32_t m_nextIntervalId = 1;
	double m_timeCurrent = 0.0;
	double m_timeNext = 0.0;
	Timer m_timer;
	Clock m_clock;
	Ref<NativeBinder> m_natives[3];
};

}
