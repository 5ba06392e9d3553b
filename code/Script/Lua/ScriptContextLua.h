#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Script/IScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/ScriptLog.h"
#include "Script/ScriptStopScope.h"

struct lua_State;
struct lua_Debug;

namespace korvane::script
{

class ScriptMemory;
class StateHeap;

/*! One script in a Lua state of its own. The state is a sandbox for content scripts: only the
 * base (with coroutines), table, string and math libraries, no dofile, loadfile or newproxy,
 * load and loadstring take text only, and the JIT compiler is off so that the instruction hook
 * sees every loop. Each call from native code is protected and runs within the limits of CallLimits
 * (instructions, with the C work done for the script charged as instructions, time, C stack); the
 * state allocates through the context, at most MemoryLimit bytes, and with the other contexts of its
 * manager no more than their script memory allows (ScriptMemory); what passes either limit is
 * refused, and the call that asked for it stops as for its own. A script that fails or runs past
 * a limit writes one error line and the call returns void; a top level stopped by a limit fails
 * executeScript. A context stopped by its limits LimitStopsBeforeSwitchOff times (counted with the
 * other contexts of its script, when it shares their count) is switched off: from then on it
 * runs nothing and every operation fails quietly. A call refused by the frame's script time
 * (FrameBudget) runs nothing and counts nothing; the stop of a frame whose time ran out is counted as
 * the frame closes, against the scripts that spent it, and said as a stop, not an error; a call
 * stopped at the share of a frame one call may take while frames keep being spent
 * (FrameBudget::callSeconds) switches its script off. Every line
 * about the script names it (nameScript,
 * else the start of its text). What a context writes (print,
 * errors) goes through its ScriptLog. Native methods work from coroutines too: they and what they
 * call run on the coroutine's Lua thread.
 *
 * Native objects reach Lua as tables whose metatable is their class table, holding the object
 * in a userdata that owns one reference until the garbage collector frees it.
 *
 * Made on any thread (the loader binds scripts); used on one thread at a time. The context's end
 * lets go of the native objects its state holds on the thread that ends it, and leaves the state to
 * be closed off that thread (ScriptMemory::close).
 */
class ScriptContextLua : public IScriptContext
{
	KORVANE_RTTI_CLASS;

	friend void raiseStop(lua_State* state);

public:
	//! Lua instructions one call from native code may run, nested calls included.
	static constexpr int32_t InstructionLimit = 10'000'000;

	//! Bytes a context's Lua state may hold.
	static constexpr size_t MemoryLimit = size_t(64) << 20;

	//! Bytes allocated for a script, or of text a builtin made, that cost one instruction of its budget.
	static constexpr int64_t AllocatedBytesPerInstruction = 16;

	//! Arguments a native method takes from a script; further ones are dropped with a warning.
	static constexpr uint32_t MaxArguments = 16;

	//! Calls into scripts nested on one thread (a script calling native code calling a script ...).
	static constexpr uint32_t MaxNesting = 64;

	//! Calls stopped by a limit (instructions, time, C stack, memory) after which the context runs no more calls.
	static constexpr uint32_t LimitStopsBeforeSwitchOff = 3;

	ScriptContextLua();

	~ScriptContextLua() override;

	/*! Opens the state, its memory counted in the script memory, and registers the classes in order;
	 * false when the state cannot be made.
	 */
	bool create(const RefArray<IScriptClass>& classes, const std::shared_ptr<ScriptMemory>& memory);

	void setGlobal(const std::wstring& name, const Any& value) override;

	Any getGlobal(const std::wstring& name) override;

	bool executeScript(const std::wstring& script, bool compileOnly, IErrorCallback* errorCallback) override;

	bool haveFunction(const std::wstring& name) override;

	Any executeFunction(const std::wstring& name, uint32_t argc, const Any* argv) override;

	Any executeMethod(Object* self, const std::wstring& name, uint32_t argc, const Any* argv) override;

	bool shareStopCount(const std::shared_ptr<ScriptStopScope::Count>& stops) override;

	void nameScript(const std::wstring& name, const Guid& stored) override;

	bool wasRefused() const override { return m_refused; }

	//! The script in the lines about it: the stored script's name, else the start of its text; empty before either.
	const std::wstring& getName() const;

private:
	class Call;
	class Spender;
	struct ObjectBox;

	//! Instructions between two visits of the hook while the budget lasts, in a state without long blocks.
	static constexpr int HookInterval = 1000;

	//! Blocks of this size or more are counted: one instruction may compare two of them.
	static constexpr size_t LongBlock = size_t(1) << 20;
	static constexpr size_t MaxLongBlocks = MemoryLimit / LongBlock;

	struct RegisteredClass
	{
		Ref<IScriptClass> scriptClass;
		const TypeInfo* exportType;
		int32_t tableRef;
	};

	//! A name the context was called with, kept as a Lua string (registry reference).
	struct CachedName
	{
		std::wstring name;
		int32_t stringRef = -1;
	};

	lua_State* m_state = nullptr;
	//! The Lua thread that called the native code running now (a coroutine or the state); null outside native code.
	lua_State* m_running = nullptr;
	ScriptLog m_log;
	std::shared_ptr<ScriptMemory> m_memory;
	//! The allocator's user data: what the state holds. Handed over with the state as the context ends.
	std::unique_ptr<StateHeap> m_heap;
	//! The userdata of the native objects the state holds, linked, so that the context's end can let go of them.
	ObjectBox* m_objects = nullptr;
	//! The sizes of the blocks of LongBlock bytes or more the state holds: the longest sets the hook's interval.
	std::array<size_t, MaxLongBlocks> m_longBlocks{};
	size_t m_longBlockCount = 0;
	//! Instructions between two visits of the hook while the budget lasts.
	int m_hookInterval = HookInterval;
	//! Set when the allocator refused memory for the limit, during the current call.
	bool m_memoryRefused = false;
	//! Set with it when the limit was the one of all the manager's contexts.
	bool m_sharedMemoryRefused = false;
	//! Held from the first native code a script runs until the outermost call returns.
	Ref<ScriptContextLua> m_keptAlive;
	std::vector<RegisteredClass> m_classes;
	int32_t m_objectMetatableRef = 0;
	//! The event names come again every frame; converting and interning them each time would cost more than the call.
	std::array<CachedName, 8> m_names;
	uint32_t m_nextName = 0;
	uint32_t m_depth = 0;
	bool m_budgetSpent = false;
	//! Set when the current call failed for the memory limit.
	bool m_stoppedByMemory = false;
	//! Set when the last call was refused by the frame's script time.
	bool m_refused = false;
	//! The script's share of the frames' script time, its name and its stop count.
	std::shared_ptr<Spender> m_spender;

	int hookInterval() const { return m_hookInterval; }

	//! A block of LongBlock bytes or more made, resized or freed (to 0); the hook's interval follows the longest.
	void resizeLongBlock(size_t held, size_t newSize);

	//! Runs the body inside a call frame; what any Lua error leaves is `failed`.
	template <typename Result, typename Body>
	Result guarded(Result failed, Body&& body);

	bool openSandbox();

	void registerClass(IScriptClass* scriptClass);

	//! Pushes the name as a Lua string, from the cache when it was used lately.
	void pushName(lua_State* L, const std::wstring& name);

	//! Pushes the global; false (with the error line, the message left on the stack) when reading it fails.
	bool pushGlobal(lua_State* L, const std::wstring& name);

	Any call(Object* self, bool withSelf, const std::wstring& name, uint32_t argc, const Any* argv);

	void pushValue(lua_State* L, const Any& value);

	void pushObject(lua_State* L, Object* object);

	Any toValue(lua_State* L, int32_t index);

	//! The value at the top as the result of a call from native code, its text charged to the call.
	Any resultValue(lua_State* L, const std::wstring& name);

	//! The object of an instance table, or null when the value is none.
	Object* toObject(lua_State* L, int32_t index);

	//! Converts the arguments from `first` on into `argv`, charging their text; answers their count, at most MaxArguments.
	uint32_t toArguments(lua_State* L, int32_t first, Any* argv, const wchar_t* methodName);

	//! Calls native code for the Lua thread L and pushes its result there, charging the result's text.
	template <typename Body>
	int callNative(lua_State* L, Body&& body);

	//! Native code may drop the context while its script runs: it lives on until the outermost call returns.
	void keepAliveDuringCall();

	void armBudget();

	//! From now until the context's next outermost call every instruction fails.
	void stopEveryInstruction();

	/*! The line for a failed call of `name`: the panic line, naming the memory limit when that was the
	 * cause; for a stop by the frame's script time, a line saying so.
	 */
	void reportCallError(lua_State* L, int status, const std::wstring& name);

	//! A line on what stopped a load or a top level: outside the caps for the outermost call, as reportCallError's.
	static void writeStop(const std::wstring& line);

	//! Counts an outermost call stopped by a limit; switches the context off at LimitStopsBeforeSwitchOff.
	void noteLimitStop();

	//! Stopped by its limits too often: every operation gives its failure value without running anything.
	bool switchedOff() const;

	//! The memory limit that refused the current call's memory, as the lines about the stop name it.
	std::wstring memoryLimitReached() const;

	//! Lets go of every native object the state holds, on this thread; their userdata then hold none.
	void releaseObjects();

	static void* allocate(void* userData, void* block, size_t oldSize, size_t newSize);

	static ScriptContextLua* fromState(lua_State* state);

	static int callMethod(lua_State* state);

	static int callByName(lua_State* state);

	static int indexFallback(lua_State* state);

	static int callConstructor(lua_State* state);

	static int releaseObject(lua_State* state);

	static int print(lua_State* state);

	static int panic(lua_State* state);

	static void instructionHook(lua_State* state, lua_Debug* debug);
};

}
