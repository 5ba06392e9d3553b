#include "Flash/FlashMoviePlayer.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/NativeMethodBinder.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/Action/Classes/AsMouse.h"
#include "Flash/Action/Classes/ListenerList.h"
#include "Flash/FlashCharacterInstance.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMovieRenderer.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/IDisplayRenderer.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMoviePlayer", FlashMoviePlayer, Object)

/*! Binds a native of the player without holding it: a script may keep the function on an object
 * that outlives the player, so the player cuts the binding when it is destroyed.
 */
class FlashMoviePlayer::NativeBinder : public NativeMethodBinder
{
public:
	using Method = void (FlashMoviePlayer::*)(CallArgs&);

	NativeBinder(FlashMoviePlayer* player, Method method) : m_player(player), m_method(method) {}

	void call(CallArgs& callArgs) override
	{
		if (m_player)
			(m_player->*m_method)(callArgs);
	}

	void cut() { m_player = nullptr; }

private:
	FlashMoviePlayer* m_player;
	Method m_method;
};

namespace
{

/*! The teardown of every instance of a movie still alive, once what was left before it is done: as
 * few as possible are looked at then.
 */
class InstancesLeft : public ActionObject::LeftWork
{
public:
	explicit InstancesLeft(ActionContext* context) : m_context(context) {}

	bool step() override
	{
		std::vector<Ref<ActionObject>> instances;
		m_context->getInstances(instances);
		std::vector<const ActionObject*> released;
		released.reserve(instances.size());
		for (Ref<ActionObject>& instance : instances)
			released.push_back(instance.detach());
		instances.clear();
		ActionObject::dropWhenReleased(std::move(released), m_context, false);
		return true;
	}

private:
	Ref<ActionContext> m_context;
};

//! The entries of a movie's Key and Mouse listener lists, let go of in pieces.
class ListenersLeft : public ActionObject::LeftWork
{
public:
	explicit ListenersLeft(std::vector<ListenerList::Entry> entries) : m_entries(std::move(entries)) {}

	bool step() override
	{
		constexpr uint32_t c_entriesPerLook = 64;
		for (uint32_t i = 1; !m_entries.empty(); ++i)
		{
			m_entries.pop_back();
			if (i % c_entriesPerLook == 0 && !ActionObject::hasReleaseTime())
				return false;
		}
		return true;
	}

private:
	std::vector<ListenerList::Entry> m_entries;
};

const wchar_t c_fsCommandPrefix[] = L"FSCommand:";
constexpr size_t c_fsCommandPrefixLength = 10;

// A boolean gives 1 or 0, a number its value, anything else 0; truncated toward zero.
int64_t wholeNumberOf(const ActionValue& value)
{
	return truncateToInt64(value.asNumber());
}

}

FlashMoviePlayer::FlashMoviePlayer(IDisplayRenderer* displayRenderer)
:	m_displayRenderer(displayRenderer)
,	m_movieRenderer(new FlashMovieRenderer(displayRenderer))
{
	m_timer.start();
}

FlashMoviePlayer::~FlashMoviePlayer()
{
	destroy();
	m_intervals.clear();
	m_events.clear();
	m_fsCommands.clear();
	m_key = nullptr;
	m_mouse = nullptr;
}

void FlashMoviePlayer::setClock(Clock clock)
{
	m_clock = std::move(clock);
	if (ActionVM1* vm = checkedCast<ActionVM1>(m_actionVM.ptr()))
		vm->setClock(m_clock);
}

bool FlashMoviePlayer::create(FlashMovie* movie)
{
	Ref<ActionVM1> vm = new ActionVM1();
	vm->setClock(m_clock);
	m_actionVM = vm;
	m_movie = movie;
	m_movieInstance = movie ? movie->createMovieClipInstance(m_actionVM) : nullptr;

	ActionContext* context = getContext();
	ActionObject* global = context ? context->getGlobal() : nullptr;
	if (!global)
		return true;

	const struct
	{
		const wchar_t* name;
		NativeBinder::Method method;
	} natives[] = {
		{ L"getUrl", &FlashMoviePlayer::Player_getUrl },
		{ L"setInterval", &FlashMoviePlayer::Player_setInterval },
		{ L"clearInterval", &FlashMoviePlayer::Player_clearInterval },
	};
	// The functions are the context's objects, as the rest of the global object is (FlashMovie).
	const ActionContext::ObjectScope scope(context);
	for (size_t i = 0; i < 3; ++i)
	{
		m_natives[i] = new NativeBinder(this, natives[i].method);
		global->setMember(natives[i].name, ActionValue(Ref<ActionFunctionNative>(new ActionFunctionNative(m_natives[i]))));
	}

	ActionValue key;
	if (global->getMember(L"Key", key) && key.isObject())
		m_key = checkedCast<AsKey>(static_cast<Object*>(key.getObject()));
	ActionValue mouse;
	if (global->getMember(L"Mouse", mouse) && mouse.isObject())
		m_mouse = checkedCast<AsMouse>(static_cast<Object*>(mouse.getObject()));
	return true;
}

void FlashMoviePlayer::destroy()
{
	for (Ref<NativeBinder>& native : m_natives)
	{
		if (native)
			native->cut();
		native = nullptr;
	}

	// The movie's objects hold one another in cycles (the global object names the root, whose
	// context holds the global object; parents and children; listeners): break them all. What they
	// let go of is destroyed for a bounded time; the rest waits for later frames.
	const ActionObject::ReleaseTime releaseTime(c_destroyReleaseTime);
	if (Ref<ActionContext> context = getContext())
	{
		m_movieInstance->destroy();
		// No event reaches the listeners of this movie's Key and Mouse any more: they take none from
		// now on, so that a later movie that finds them cannot hang what it makes on them.
		if (m_key)
			ActionObject::leaveWork(std::make_unique<ListenersLeft>(m_key->close()));
		if (m_mouse)
			ActionObject::leaveWork(std::make_unique<ListenersLeft>(m_mouse->close()));
		// Objects of the movie: what a script hung on them is collected with the rest of its cycles.
		m_key = nullptr;
		m_mouse = nullptr;
		context->clearFrameListeners();
		// The intervals' targets and functions are the movie's too; nothing can call them any more.
		m_intervals.clear();
		if (ActionObject* global = context->getGlobal())
			global->clearMembers();
		// Instances off the stage (a removed clip that a script gave a child or a member naming
		// itself) hold one another too, and their parents: every instance still alive is torn down,
		// as the layers' instances are, once those are, while there is time and in later frames.
		ActionObject::leaveWork(std::make_unique<InstancesLeft>(context));
		context->getPool().flush();
		context->finishWarnings();
		// Last the script objects that only hold one another (an array holding itself, objects naming
		// each other): the context ends now, whatever instances and tweens of it outlive the movie, and
		// its cycles go, at once when they are few, else over the frames that follow. Its objects still
		// held elsewhere are the thread's leftovers from now on, collected with what later movies hang
		// on them.
		context->endMovie();
	}
	// What is left goes at frame starts, on no movie's script time.
	ActionObject::leaveToFrameStarts();

	m_displayRenderer = nullptr;
	m_movieRenderer = nullptr;
	m_actionVM = nullptr;
	m_movie = nullptr;
	m_movieInstance = nullptr;
	m_events.clear();
	m_listenersTook.clear();
	m_fsCommands.clear();
}

ActionContext* FlashMoviePlayer::getContext() const
{
	return m_movieInstance ? m_movieInstance->getContext() : nullptr;
}

void FlashMoviePlayer::setGlobal(const std::wstring& name, const ActionValue& value)
{
	ActionContext* context = getContext();
	if (context && context->getGlobal())
		context->getGlobal()->setMember(name, value);
}

ActionValue FlashMoviePlayer::getGlobal(const std::wstring& name) const
{
	ActionValue value;
	ActionContext* context = getContext();
	if (context && context->getGlobal())
		context->getGlobal()->getMember(name, value);
	return value;
}

void FlashMoviePlayer::postKeyDown(int32_t keyCode)
{
	postEvent(EtKeyDown, keyCode, 0, 0);
}

void FlashMoviePlayer::postKeyUp(int32_t keyCode)
{
	postEvent(EtKeyUp, keyCode, 0, 0);
}

void FlashMoviePlayer::postMouseMove(int32_t x, int32_t y, int32_t button)
{
	postEvent(EtMouseMove, x, y, button);
}

void FlashMoviePlayer::postMouseDown(int32_t x, int32_t y, int32_t button)
{
	postEvent(EtMouseDown, x, y, button);
}

void FlashMoviePlayer::postMouseUp(int32_t x, int32_t y, int32_t button)
{
	postEvent(EtMouseUp, x, y, button);
}

void FlashMoviePlayer::postEvent(int32_t eventType, int32_t keyCode, int32_t y, int32_t button)
{
	if (m_events.size() >= MaxEvents)
	{
		scriptWarning(getContext(), L"Input event dropped; more than " + std::to_wstring(MaxEvents) + L" events wait");
		return;
	}
	m_events.push_back({ eventType, keyCode, y, button, ++m_eventsPosted });
}

bool FlashMoviePlayer::progressFrame(float deltaTime)
{
	m_timeCurrent += double(deltaTime);
	if (!m_movieInstance || m_timeCurrent < m_timeNext)
		return false;
	const double started = readClock();
	executeFrame();
	double spent = readClock() - started;
	// A rate of 0 puts the next frame out of reach. The frame's run time is taken off the next due
	// time, but never more than a period: a slow frame makes the next one due at once, not a
	// backlog of frames that would all run late. A caller that fell behind by several periods
	// gets one frame per call until it has caught up.
	const uint16_t rate = m_movie && m_movie->getMovieClip() ? m_movie->getMovieClip()->getFrameRate() : 0;
	const double period = 1.0 / double(rate);
	if (!(spent > 0.0))
		spent = 0.0;
	else if (spent > period)
		spent = period;
	m_timeNext += period - spent;
	return true;
}

double FlashMoviePlayer::readClock() const
{
	return m_clock ? m_clock() : m_timer.getElapsedTime();
}

void FlashMoviePlayer::executeFrame()
{
	const Ref<FlashSpriteInstance> root = m_movieInstance;
	const Ref<ActionContext> context = getContext();
	if (!root || !context)
		return;
	// Objects let go of in earlier frames that had no time left to destroy them go first, for a
	// share of the frame's time: within the movie's budget, which they are charged to, unless a
	// teardown left them, which no movie's script pays for.
	const auto drain = [] {
		const ActionObject::ReleaseTime releaseTime(c_frameReleaseTime);
		ActionObject::drainLeftReleases();
	};
	const bool leftByTeardown = ActionObject::isLeftToFrameStarts();
	if (leftByTeardown)
		drain();
	const Ref<IActionVM> vm = m_actionVM;
	if (vm)
		vm->beginBudget(context);
	if (!leftByTeardown)
		drain();

	// Each step, and each walk over the clips, ends once the frame's script may run no more; what it
	// did not reach waits (see FlashSpriteInstance). Post-dispatch ends what pre-dispatch began.
	callIntervals(context);
	root->updateDisplayList();
	root->preDispatchEvents();
	dispatchEvents(context);
	if (checkRunningScriptTime())
		root->eventFrame();
	context->notifyFrameListeners(float(m_timeCurrent));
	root->postDispatchEvents();
	context->getPool().flush();

	if (vm)
		vm->endBudget();
}

void FlashMoviePlayer::callIntervals(ActionContext* context)
{
	if (m_intervals.empty())
		return;
	// Only intervals registered before the pass: one that registers another every call cannot keep the pass going.
	const uint32_t lastId = m_intervals.rbegin()->first;
	for (auto it = m_intervals.begin(); it != m_intervals.end() && it->first <= lastId;)
	{
		// Those not reached are called in the next frame, as every frame.
		if (!checkRunningScriptTime())
			return;
		const uint32_t id = it->first;
		const Interval interval = it->second;
		interval.function->callWithArguments(context, interval.target, ActionValueArray());
		// The call may have cleared any interval, this one included.
		it = m_intervals.upper_bound(id);
	}
}

void FlashMoviePlayer::dispatchEvents(ActionContext* context)
{
	// A handler may destroy the player, which empties the queue.
	while (!m_events.empty() && m_movieInstance)
	{
		const Event event = m_events.front();
		if (!passEvent(context, event))
			return;
		if (!m_events.empty() && m_events.front().number == event.number)
			m_events.pop_front();
		m_listenersTook.clear();
	}
}

bool FlashMoviePlayer::passEvent(ActionContext* context, const Event& event)
{
	FlashCharacterInstance::InputEvent input;
	input.type = uint32_t(event.eventType);
	input.keyCode = event.keyCode;
	input.y = event.y;
	input.button = event.button;
	input.number = event.number;
	const Ref<FlashSpriteInstance> root = m_movieInstance;
	if (!root->passEvent(input))
		return false;

	// The listeners that took the event in an earlier frame are passed over, each as often as it took it.
	std::unordered_map<const ActionObject*, uint32_t> took;
	for (const Ref<ActionObject>& listener : m_listenersTook)
		++took[listener.ptr()];
	const ListenerList::Take take = [&](ActionObject* listener) {
		const auto it = took.find(listener);
		if (it != took.end() && it->second > 0)
		{
			--it->second;
			return false;
		}
		m_listenersTook.push_back(Ref<ActionObject>(listener));
		return true;
	};
	switch (event.eventType)
	{
	case EtMouseMove:
		if (m_mouse)
			m_mouse->mouseMove(context, take);
		break;
	case EtMouseDown:
		if (m_mouse)
			m_mouse->buttonDown(context, take);
		break;
	case EtMouseUp:
		if (m_mouse)
			m_mouse->buttonUp(context, take);
		break;
	case EtKeyDown:
		if (m_key)
			m_key->keyDown(context, event.keyCode, take);
		break;
	case EtKeyUp:
		if (m_key)
			m_key->keyUp(context, event.keyCode, take);
		break;
	default:
		break;
	}
	// A walk the time cut short, or a last handler it stopped: offered again, those that took it pass it over.
	return checkRunningScriptTime();
}

bool FlashMoviePlayer::getFsCommand(std::wstring& outCommand, std::wstring& outArguments)
{
	if (m_fsCommands.empty())
		return false;
	outCommand = std::move(m_fsCommands.front().command);
	outArguments = std::move(m_fsCommands.front().arguments);
	m_fsCommands.pop_front();
	return true;
}

void FlashMoviePlayer::gotoAndPlay(const std::wstring& label)
{
	gotoLabel(label, true);
}

void FlashMoviePlayer::gotoAndStop(const std::wstring& label)
{
	gotoLabel(label, false);
}

void FlashMoviePlayer::gotoLabel(const std::wstring& label, bool play)
{
	FlashSprite* sprite = m_movie ? m_movie->getMovieClip() : nullptr;
	const int32_t index = sprite ? sprite->findFrame(label) : -1;
	if (index < 0 || !m_movieInstance)
		return;
	m_movieInstance->setPlaying(play);
	m_movieInstance->gotoFrame(uint32_t(index));
}

void FlashMoviePlayer::renderFrame()
{
	if (m_movieRenderer)
		m_movieRenderer->renderFrame(m_movie, m_movieInstance);
}

void FlashMoviePlayer::Player_getUrl(CallArgs& ca)
{
	const ActionValue& url = ca.args[0];
	if (!url.isString())
		return;
	if (url.getStringView().compare(0, c_fsCommandPrefixLength, c_fsCommandPrefix) != 0)
		return;
	if (m_fsCommands.size() >= MaxFsCommands)
	{
		scriptWarning(getContext(), L"FSCommand dropped; more than " + std::to_wstring(MaxFsCommands) + L" requests wait");
		return;
	}
	// The copies are counted before they are made: a movie whose requests the caller does not take
	// stops at its bound of memory.
	const ActionValue& argument = ca.args[1];
	std::wstring converted;
	if (!argument.isString())
		converted = argument.asString();
	const std::wstring_view text = url.getStringView();
	const std::wstring_view arguments = argument.isString() ? argument.getStringView() : std::wstring_view(converted);
	const std::wstring_view command = text.substr(c_fsCommandPrefixLength);
	const uint64_t bytes = sizeof(FsCommand) + (uint64_t(command.size()) + arguments.size() + 2) * sizeof(wchar_t);
	if (!ActionContext::admitMemory(bytes))
		return;
	m_fsCommands.push_back(FsCommand{ std::wstring(command), std::wstring(arguments), ActionContext::chargeMemory(bytes) });
}

void FlashMoviePlayer::Player_setInterval(CallArgs& ca)
{
	if (!ca.args[1].isString())
		return;
	const Ref<ActionObject> target = ca.args[0].asObject();
	ActionValue member;
	if (!target || !target->getMember(ca.args[1].getWideString(), member) || !member.isObject())
		return;
	const Ref<ActionFunction> function = member.getFunction();
	if (!function)
		return;
	if (m_intervals.size() >= MaxIntervals)
	{
		scriptWarning(getContext(), L"setInterval refused; more than " + std::to_wstring(MaxIntervals) + L" intervals");
		return;
	}
	Interval interval;
	interval.interval = uint32_t(wholeNumberOf(ca.args[2]));
	interval.target = target;
	interval.function = function;
	const uint32_t id = m_nextIntervalId++;
	m_intervals[id] = interval;
	ca.ret = ActionValue(float(id));
}

void FlashMoviePlayer::Player_clearInterval(CallArgs& ca)
{
	const int64_t id = wholeNumberOf(ca.args[0]);
	if (id >= 0 && id <= int64_t(UINT32_MAX))
		m_intervals.erase(uint32_t(id));
}

}
