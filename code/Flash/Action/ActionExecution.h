#pragma once

#include <cstdint>
#include <string>
#include "Core/Ref.h"
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

class ActionContext;
class ActionFrame;
class ActionObject;
class ActionValueStack;
class ActionVM1;

/*! What the interpreter's action handlers share during one execution: the frame, the target,
 * the block and where the current action's data lies. Private to the interpreter.
 *
 * The loop checks that an action's data lies inside the block before a handler runs, so a
 * handler reads at most length bytes from data. A handler ends the execution with stop.
 */
struct ActionExecution
{
	//! Code units of text an action may walk or copy as part of its own cost; longer walks are charged as work.
	static constexpr uint64_t c_freeText = 256;

	ActionVM1* vm;
	ActionFrame* frame;
	ActionContext* context;
	ActionValueStack* stack;
	Ref<ActionObject> target;
	const uint8_t* code;
	uint32_t size;
	uint32_t next;
	const uint8_t* data;
	uint32_t length;
	bool stop;

	//! The next action starts offset bytes from where it would; outside the block the execution ends.
	void jump(int32_t offset);

	//! The zero-terminated string at position within the data, moving position past its zero; an unterminated one ends with the data.
	std::string readString(uint32_t& position) const;

	//! Pops the argument count and removes that many values, never below empty.
	void dropArguments();

	//! Frame variable, self, target, global object: the first that has the name.
	bool findVariable(const std::wstring& name, ActionValue& outValue) const;

	//! A text of that length walked or copied: work of the script when it is longer than c_freeText.
	void chargeText(uint64_t length) const;

	//! Pops a name (of a variable, member or method) as text; a long one is charged (chargeText).
	std::wstring popName();
};

using ActionHandler = void (*)(ActionExecution& x);

//! Handlers of the actions that work on the operand stack alone, by action code; null for the others.
ActionHandler getStackHandler(uint8_t code);

//! Handlers of the actions on variables, members, calls and objects; null for the others.
ActionHandler getObjectHandler(uint8_t code);

//! Handlers of the movie-clip and URL actions; null for the others.
ActionHandler getMovieHandler(uint8_t code);

//! True for a sprite instance of the movie player, or an object of a class derived from it.
bool isSpriteInstance(const ActionObject* object);

}
