/*
 * Implements the native objects that script tests bind, and the helpers that build managers and
 * contexts around them. A test makes a manager, which registers the script classes, then a context
 * that has run its source; calls from the script reach the doors, keys and actors through those
 * bindings. The door constructors and destructor share a process-wide count, so tests can watch
 * when doors are released. The remaining helpers measure processor time, trim or match log lines
 * and work out how much a capped log may let through.
 */
#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Script/ScriptLog.h"
#include "ScriptTestClasses.h"

namespace korvane::script::test
{
namespace
{

std::atomic<int32_t> s_aliveDoors{ 0 };

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.script.Door", Door, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.script.SlidingDoor", SlidingDoor, Door)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.script.SecretDoor", SecretDoor, Door)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.script.Key", Key, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.script.Actor", Actor, Object)

Door::Door()
{
	// Runs for SlidingDoor and SecretDoor too, so they count as doors.
	++s_aliveDoors;
}

Door::Door(const std::wstring& name) : m_name(name)
{
	++s_aliveDoors;
}

Door::~Door()
{
	--s_aliveDoors;
}

int32_t Door::getAliveCount()
{
	return s_aliveDoors.load();
}

void Door::open()
{
	m_opening = 1.0f;
}

// Adds to the present opening without a clamp: 0.25 after open() gives 1.25.
void Door::openBy(float amount)
{
	m_opening += amount;
}

// Keeps the difference alone: 0.25 to 0.75 leaves 0.5, and a reversed pair leaves a negative
// opening, which isOpen() reports as closed.
void Door::openBetween(float from, float to)
{
	m_opening = to - from;
}

Ref<Key> Door::makeKey(int32_t number)
{
	return new Key(number);
}

bool Door::fits(Key* key) const
{
	return key && key->getNumber() == m_number;
}

float Door::sum16(float a, float b, float c, float d, float e, float f, float g, float h,
	float i, float j, float k, float l, float m, float n, float o, float p)
{
	return a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p;
}

// Answers with the argument count and keeps the name for getLastUnknown(), so a test can check
// both; the arguments themselves are not read.
Any Door::unknown(const std::wstring& methodName, uint32_t argc, const Any* argv)
{
	m_lastUnknown = methodName;
	return Any(int32_t(argc));
}

float SlidingDoor::slide(float distance)
{
	setOpening(getOpening() + distance);
	return getOpening();
}

Any Actor::forward(const std::wstring& methodName, uint32_t argc, const Any* argv)
{
	// The local reference keeps the context alive during the call: the script may call
	// dropContext(), which clears m_context while executeMethod is still running.
	Ref<IScriptContext> context = m_context;
	return context ? context->executeMethod(this, methodName, argc, argv) : Any();
}

// A four-letter name at scale 0.5 gives 2; a null door gives -1, which no scale of zero or more
// can produce.
float doorWidth(Door* door, float scale)
{
	return door ? scale * float(door->getName().size()) : -1.0f;
}

void doorSay(Door*, const std::wstring& text)
{
	ScriptLog::write(text);
}

Ref<Door> makeNamedDoor(const std::wstring& name)
{
	return new Door(name);
}

Ref<AutoScriptClass<Door>> makeDoorClass()
{
	Ref<AutoScriptClass<Door>> door = new AutoScriptClass<Door>();
	door->addConstructor<>();
	door->addConstructor(&makeNamedDoor);
	// The three methods named "open" differ in their number of parameters: none, one and two.
	door->addMethod(L"open", &Door::open);
	door->addMethod(L"open", &Door::openBy);
	door->addMethod(L"open", &Door::openBetween);
	door->addMethod(L"isOpen", &Door::isOpen);
	door->addMethod(L"getOpening", &Door::getOpening);
	door->addMethod(L"knock", &Door::knock);
	door->addMethod(L"getKnocks", &Door::getKnocks);
	door->addMethod(L"setLocked", &Door::setLocked);
	door->addMethod(L"isLocked", &Door::isLocked);
	door->addMethod(L"getName", &Door::getName);
	door->addMethod(L"setName", &Door::setName);
	door->addMethod(L"isSame", &Door::isSame);
	door->addMethod(L"getSelf", &Door::getSelf);
	door->addMethod(L"makeKey", &Door::makeKey);
	door->addMethod(L"fits", &Door::fits);
	door->addMethod(L"setNumber", &Door::setNumber);
	door->addMethod(L"remember", &Door::remember);
	door->addMethod(L"getRemembered", &Door::getRemembered);
	door->addMethod(L"sum16", &Door::sum16);
	door->addMethod(L"width", &doorWidth);
	door->addMethod(L"say", &doorSay);
	door->addProperty(L"opening", &Door::getOpening, &Door::setOpening);
	// Registered with a getter alone, unlike "opening"; a script changes the name through the
	// setName method.
	door->addProperty(L"name", &Door::getName);
	door->setUnknownMethod(&Door::unknown);
	return door;
}

Ref<ScriptManagerLua> makeManager()
{
	Ref<ScriptManagerLua> manager = new ScriptManagerLua();
	manager->registerClass(makeDoorClass());

	Ref<AutoScriptClass<Key>> key = new AutoScriptClass<Key>();
	key->addMethod(L"getNumber", &Key::getNumber);
	manager->registerClass(key);

	Ref<AutoScriptClass<SlidingDoor>> sliding = new AutoScriptClass<SlidingDoor>();
	sliding->addMethod(L"slide", &SlidingDoor::slide);
	manager->registerClass(sliding);

	Ref<AutoScriptClass<Actor>> actor = new AutoScriptClass<Actor>();
	actor->addMethod(L"dropContext", &Actor::dropContext);
	// Names other than dropContext go to forward(), which runs them in the actor's own context.
	actor->setUnknownMethod(&Actor::forward);
	manager->registerClass(actor);
	return manager;
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void; a null context is
// therefore still returned after the failure.
Ref<IScriptContext> makeContext(IScriptManager* manager, const std::wstring& source)
{
	Ref<IScriptContext> context = manager->createContext();
	EXPECT_TRUE(context);
	if (context)
	{
		EXPECT_TRUE(context->executeScript(source, false, nullptr));
	}
	return context;
}

double threadSeconds()
{
	timespec time{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
	return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// Turns 'stopped (script "door")' into 'stopped'. The last match is taken, so an earlier mention
// inside the text stays, and a line that does not end with the closing quote and bracket comes
// back whole.
std::wstring unnamed(const std::wstring& line)
{
	const size_t name = line.rfind(L" (script \"");
	return name != std::wstring::npos && line.size() >= 2 && line.compare(line.size() - 2, 2, L"\")") == 0 ? line.substr(0, name) : line;
}

bool namesTheStop(const std::wstring& line, const std::wstring& expected)
{
	if (line.find(expected) != std::wstring::npos)
		return true;
	return korvane::test::SanitizerBuild && line.find(L"script stopped after 2 seconds") != std::wstring::npos;
}

uint64_t CappedSpan::mostLetThrough(uint64_t perSecond) const
{
	// The log's seconds begin at whole milliseconds of the same clock, each a second or more after the
	// one before: as many begin within the span as whole seconds fit in it and a millisecond, and one more.
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
	// With a cap of 100 and 2.5 seconds gone this is 100 * (2 + 1) = 300.
	return perSecond * (uint64_t(seconds + 0.001) + 1);
}

// gtest constructs the fixture, and with it the manager member, before it calls this.
void ScriptTestBase::SetUp()
{
	ScriptLog::resetSharedRate();
}

}
