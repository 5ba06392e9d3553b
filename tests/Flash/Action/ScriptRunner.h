#pragma once

#include <list>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/ActionVM1.h"
#include "ActionAssembler.h"
#include "Flash/CaseName.h"
#include "Common/LogCapture.h"

namespace korvane::test
{

/*! One movie's script context with an interpreter, a global object and a plain object as "this"
 * of the top-level code. run executes a program as frame actions do (4 registers, no constant
 * pool, no callee) and keeps what it left behind: trace lines, warnings and errors, the stack.
 * Its end tears the scripts' objects down as a player's does.
 */
class ScriptRunner
{
public:
	ScriptRunner()
	:	vm(new flash::ActionVM1())
	,	global(new flash::ActionGlobal())
	,	context(new flash::ActionContext(nullptr, vm, global))
	,	self(new flash::ActionObject())
	{
		// No time passes on the runner's clock: the scripts' bounds do not depend on the machine's load.
		vm->setClock([] { return 0.0; });
	}

	ScriptRunner(const ScriptRunner&) = delete;

	ScriptRunner& operator=(const ScriptRunner&) = delete;

	//! The script side of a player's teardown, with self as the root instance whose members it drops.
	~ScriptRunner()
	{
		context->clearFrameListeners();
		global->clearMembers();
		self->clearMembers();
		context->getPool().flush();
		context->collectCycles();
	}

	//! The trace texts, in order.
	const std::vector<std::wstring>& run(const ActionAssembler& program)
	{
		return runCode(program.code());
	}

	const std::vector<std::wstring>& runCode(std::vector<uint8_t> code)
	{
		// Functions the program defines point into its bytes: they live as long as the runner.
		m_blocks.push_back(std::move(code));
		const std::vector<uint8_t>& block = m_blocks.back();

		traces.clear();
		stack.clear();
		LogCapture debugLines(log::debug);
		LogCapture warningLines(log::warning);
		LogCapture errorLines(log::error);
		{
			flash::ActionFrame frame(context, self, block.data(), uint32_t(block.size()), 4, nullptr, nullptr);
			vm->execute(&frame);
			flash::ActionValueStack& frameStack = frame.getStack();
			for (int32_t i = frameStack.getCount() - 1; i >= 0; --i)
				stack.push_back(frameStack.top(-i));
		}
		for (const std::wstring& line : debugLines.lines())
		{
			const std::wstring prefix = L"TRACE \"";
			if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() && line.back() == L'"')
				traces.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
		}
		warnings = warningLines.lines();
		errors = errorLines.lines();
		return traces;
	}

	Ref<flash::ActionVM1> vm;
	Ref<flash::ActionGlobal> global;
	Ref<flash::ActionContext> context;
	Ref<flash::ActionObject> self;

	std::vector<std::wstring> traces;
	std::vector<std::wstring> warnings;
	std::vector<std::wstring> errors;
	//! What the program left on its stack, bottom first.
	std::vector<flash::ActionValue> stack;

private:
	std::list<std::vector<uint8_t>> m_blocks;
};

using Asm = ActionAssembler;
using Traces = std::vector<std::wstring>;

}
