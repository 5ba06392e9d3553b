#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <gtest/gtest.h>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Script/Any.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/Lua/ScriptManagerLua.h"

/*! Native classes that the script tests bind: a door with overloads, properties and objects to hand
 * around, a key of an unrelated class, a sliding door bound as a derived class, a secret door whose
 * exact type has no script class, and an actor whose unknown methods run its own script.
 */
namespace korvane::script::test
{

class Key;

class Door : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Door();

	explicit Door(const std::wstring& name);

	~Door() override;

	//! Doors alive in the process, so tests see when scripts let go of them.
	static int32_t getAliveCount();

	void open();

	void openBy(float amount);

	void openBetween(float from, float to);

	bool isOpen() const { return m_opening > 0.0f; }

	float getOpening() const { return m_opening; }

	void setOpening(float opening) { m_opening = opening; }

	void knock(int32_t times) { m_knocks += times; }

	int32_t getKnocks() const { return m_knocks; }

	void setLocked(bool locked) { m_locked = locked; }

	bool isLocked() const { return m_locked; }

	const std::wstring& getName() const { return m_name; }

	void setName(const std::wstring& name) { m_name = name; }

	bool isSame(Door* other) const { return other == this; }

	Door* getSelf() { return this; }

	Ref<Key> makeKey(int32_t number);

	//! True for a key of the door's number; a null key (or an object of another class) fits nothing.
	bool fits(Key* key) const;

	void setNumber(int32_t number) { m_number = number; }

	int32_t getNumber() const { return m_number; }

	//! Remembers any object; scripts pass what they like.
	void remember(Object* object) { m_remembered = object; }

	Object* getRemembered() const { return m_remembered; }

	//! The sum of sixteen floats: the most arguments a script call hands over.
	float sum16(float a, float b, float c, float d, float e, float f, float g, float h,
		float i, float j, float k, float l, float m, float n, float o, float p);

	Any unknown(const std::wstring& methodName, uint32_t argc, const Any* argv);

	const std::wstring& getLastUnknown() const { return m_lastUnknown; }

private:
	std::wstring m_name;
	float m_opening = 0.0f;
	int32_t m_knocks = 0;
	int32_t m_number = 0;
	bool m_locked = false;
	Ref<Object> m_remembered;
	std::wstring m_lastUnknown;
};

class SlidingDoor : public Door
{
	KORVANE_RTTI_CLASS;

public:
	float slide(float distance);
};

class SecretDoor : public Door
{
	KORVANE_RTTI_CLASS;
};

class Key : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Key(int32_t number = 0) : m_number(number) {}

	int32_t getNumber() const { return m_number; }

private:
	int32_t m_number;
};

//! An object with a script of its own: names its class does not list call functions of that script.
class Actor : public Object
{
	KORVANE_RTTI_CLASS;

public:
	void setContext(IScriptContext* context) { m_context = context; }

	IScriptContext* getContext() const { return m_context; }

	//! Drops the script while it may be running.
	void dropContext() { m_context = nullptr; }

	Any forward(const std::wstring& methodName, uint32_t argc, const Any* argv);

private:
	Ref<IScriptContext> m_context;
};

//! Width of a door scaled, bound as a method from a static function.
float doorWidth(Door* door, float scale);

//! Writes the text to the info log for the script running, bound as "say".
void doorSay(Door* door, const std::wstring& text);

//! A door named by the script, bound as a static constructor.
Ref<Door> makeNamedDoor(const std::wstring& name);

Ref<AutoScriptClass<Door>> makeDoorClass();

/*! A manager with the classes registered base first: Door, Key, SlidingDoor, Actor. The door class
 * has constructors, so scripts see the global Door.
 */
Ref<ScriptManagerLua> makeManager();

inline void addDoorMethods(AutoScriptClass<Door>&)
{
}

template <typename F, typename... More>
void addDoorMethods(AutoScriptClass<Door>& doorClass, const std::wstring& name, F method, More... more)
{
	doorClass.addMethod(name, method);
	addDoorMethods(doorClass, more...);
}

//! A manager of the door class alone, with methods more: each name followed by its method.
template <typename F, typename... More>
Ref<ScriptManagerLua> makeDoorManagerWith(const std::wstring& name, F method, More... more)
{
	Ref<AutoScriptClass<Door>> doorClass = makeDoorClass();
	addDoorMethods(*doorClass, name, method, more...);
	Ref<ScriptManagerLua> manager = new ScriptManagerLua();
	manager->registerClass(doorClass);
	return manager;
}

//! A context of the manager that has run the source; fails the test when the source does not load.
Ref<IScriptContext> makeContext(IScriptManager* manager, const std::wstring& source);

//! Processor time of the calling thread, in seconds.
double threadSeconds();

//! A line about a script without the name it ends with (" (script \"name\")"), for tests about what it says.
std::wstring unnamed(const std::wstring& line);

/*! Whether a stop's line names the expected stop. A sanitizer build runs scripts several times
 * slower, so there the time limit of 2 seconds may come before the budget, the stack or the memory a
 * case means to use up, and its line counts too.
 */
bool namesTheStop(const std::wstring& line, const std::wstring& expected);

/*! Wall time from the making on, read from the test's own clock: a cap of so many lines or characters
 * a second (ScriptLog) lets through at most that many in each second that begins within it, however
 * slow the machine. Made before the first line counted is written, asked after the last.
 */
class CappedSpan
{
public:
	//! The most a cap of `perSecond` lets through from the making until now.
	uint64_t mostLetThrough(uint64_t perSecond) const;

private:
	std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

//! Tests that run scripts in contexts of a manager from makeManager.
class ScriptTestBase : public ::testing::Test
{
protected:
	//! The output all contexts share is capped a second at a time: each test starts with all of it.
	void SetUp() override;

	Ref<ScriptManagerLua> manager = makeManager();

	Ref<IScriptContext> context(const std::wstring& source) { return makeContext(manager, source); }
};

}
