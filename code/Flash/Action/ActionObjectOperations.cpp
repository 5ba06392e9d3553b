/*
 * Handlers for the script actions that work on names and objects, picked by action code through
 * getObjectHandler. They share one ActionExecution: operands come off its stack, the last one
 * pushed first, and results go back on it, while its frame, target and context say where names are
 * looked up and stored. Paths that make objects ask the context to admit them first, and calls
 * into script or native functions run under a PoolMark. The two function definitions also read
 * their record's data and move the execution past the body that follows, so that it does not run
 * in place.
 */
#include <algorithm>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionExecution.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction1.h"
#include "Flash/Action/ActionFunction2.h"
#include "Flash/Action/ActionValuePoolMark.h"
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashSpriteInstance.h"

// The actions that resolve names, read and write variables and members, call and construct,
// build arrays and objects, and define functions and classes.

namespace korvane::flash
{
namespace
{

/*! Gives back the pool values a call took (its arguments, and for native functions everything
 * they asked for). The caller's own slices were taken before the mark.
 */
class PoolMark : public ActionValuePoolMark
{
public:
	explicit PoolMark(ActionContext* context) : ActionValuePoolMark(context->getPool()) {}
};

ActionObject* objectOf(const ActionValue& value)
{
	return value.isObject() ? value.getObject() : nullptr;
}

// A null object gives null, so functionOf(objectOf(value)) can be asked of any value and tested
// once.
ActionFunction* functionOf(ActionObject* object)
{
	return dynamic_cast<ActionFunction*>(object);
}

// Tries the variables first, then "_global", then the layers of the target when it is a sprite, so
// a variable hides a child instance of the same name. One value is pushed in every case, a default
// one when nothing was found.
void opGetVariable(ActionExecution& x)
{
	const std::wstring name = x.popName();
	ActionValue value;
	if (!x.findVariable(name, value))
	{
		if (name == L"_global")
			value = ActionValue(x.context->getGlobal());
		else if (const FlashSpriteInstance* sprite = checkedCast<FlashSpriteInstance>(static_cast<Object*>(x.target.ptr())))
		{
			const FlashDisplayList& list = sprite->getDisplayList();
			const auto it = list.findByName(name);
			if (it != list.getLayers().end())
				value = ActionValue(it->second.instance.ptr());
		}
	}
	x.stack->push(value);
}

// Assignment never makes a new frame variable: a name the frame lacks becomes a member of the
// target, and without a target the value is dropped.
void opSetVariable(ActionExecution& x)
{
	const ActionValue value = x.stack->pop();
	const std::wstring name = x.popName();
	if (x.frame->hasVariable(name))
		x.frame->setVariable(name, value);
	else if (x.target)
		x.target->setMember(name, value);
}

// A callee means that the code runs inside a function: the name then goes into the frame, whether
// or not the target has a member of that name. Code outside any function defines members of its
// target instead.
void defineLocal(ActionExecution& x, const std::wstring& name, const ActionValue& value)
{
	if (x.frame->getCallee())
		x.frame->setVariable(name, value);
	else if (x.target)
		x.target->setMember(name, value);
}

void opDefineLocal(ActionExecution& x)
{
	// Popped in a statement of its own because the value lies above the name, and C++ leaves the
	// order in which a call's arguments are evaluated open.
	const ActionValue value = x.stack->pop();
	defineLocal(x, x.popName(), value);
}

void opDefineLocal2(ActionExecution& x)
{
	defineLocal(x, x.popName(), ActionValue());
}

void opDelete(ActionExecution& x)
{
	const std::wstring name = x.popName();
	ActionObject* object = objectOf(x.stack->pop());
	x.stack->push(ActionValue(object ? object->deleteMember(name) : false));
}

// Deletes from the target only; variables of the frame are not tried.
void opDelete2(ActionExecution& x)
{
	const std::wstring name = x.popName();
	x.stack->push(ActionValue(x.target ? x.target->deleteMember(name) : false));
}

void opGetMember(ActionExecution& x)
{
	const std::wstring name = x.popName();
	// The popped value stays in a local so that it holds the object while the getter runs, which
	// may drop the last other reference to it.
	const ActionValue objectValue = x.stack->pop();
	ActionObject* object = objectOf(objectValue);
	ActionValue value;
	if (object)
	{
		// A property without a getter falls back to the plain member.
		Ref<ActionFunction> getter;
		if (object->getPropertyGetter(name, getter) && getter)
		{
			PoolMark mark(x.context);
			// The argument count goes on top of the arguments; a getter takes none, so the count
			// stands alone.
			x.stack->push(ActionValue(0.0f));
			value = getter->call(x.frame, object);
		}
		else
			object->getMember(name, value);
	}
	x.stack->push(value);
}

void opSetMember(ActionExecution& x)
{
	const ActionValue value = x.stack->pop();
	const std::wstring name = x.popName();
	const ActionValue objectValue = x.stack->pop();
	ActionObject* object = objectOf(objectValue);
	if (!object)
		return;
	// A reference of its own keeps the setter alive if its code removes or replaces the property
	// it belongs to. The setter is asked for here because setMember does not look at properties.
	Ref<ActionFunction> setter;
	if (object->getPropertySetter(name, setter) && setter)
	{
		PoolMark mark(x.context);
		x.stack->push(value);
		x.stack->push(ActionValue(1.0f));
		setter->call(x.frame, object);
	}
	else
		object->setMember(name, value);
}

void opCallFunction(ActionExecution& x)
{
	const std::wstring name = x.popName();
	// Declared outside the lookup so that it holds the function found until the call is over; the
	// pointer below counts no reference.
	ActionValue value;
	ActionFunction* function = x.findVariable(name, value) ? functionOf(objectOf(value)) : nullptr;
	if (function)
	{
		PoolMark mark(x.context);
		// A plain call runs on the caller's own self. The arguments and their count are already on
		// the stack, put there by the script.
		const ActionValue result = function->call(x.frame, x.frame->getSelf());
		x.stack->push(result);
		return;
	}
	x.context->warning(L"Undefined function \"" + name + L"\"");
	// Arguments no function will take are removed, so the stack ends up as after a call that
	// returned a default value.
	x.dropArguments();
	x.stack->push(ActionValue());
}

// With a string on top, calls the member of that name; with any other value there, the object
// itself is the function to call.
void opCallMethod(ActionExecution& x)
{
	const ActionValue nameValue = x.stack->pop();
	const Ref<ActionObject> object = x.stack->pop().asObject();
	Ref<ActionFunction> function;
	if (object)
	{
		if (nameValue.isString())
		{
			x.chargeText(nameValue.getStringLength());
			ActionValue member;
			if (object->getMember(nameValue.getWideString(), member))
				function = member.getFunction();
		}
		else
			function = functionOf(object);
	}
	if (function)
	{
		PoolMark mark(x.context);
		const ActionValue result = function->call(x.frame, object);
		x.stack->push(result);
		return;
	}
	x.context->warning(L"Undefined method \"" + nameValue.asString() + L"\"");
	x.dropArguments();
	x.stack->push(ActionValue());
}

// Constructs through the constructor: a new object of its prototype, which the call may replace with an object of its own.
void construct(ActionExecution& x, ActionFunction* constructor)
{
	if (!constructor || !x.context->admitObjects(1))
	{
		x.stack->push(ActionValue());
		return;
	}
	PoolMark mark(x.context);
	// The function's "prototype" becomes this object's "__proto__", so the constructor's code
	// already finds the methods of its class on it.
	Ref<ActionObject> object(new ActionObject(constructor));
	const ActionValue result = constructor->call(x.frame, object);
	// Only an object replaces the new one: a constructor that returns 5 still yields the object
	// made above.
	x.stack->push(result.isObject() && result.getObject() ? result : ActionValue(object));
}

// The class is given as a function or by name; a name is looked up in the global object only, not
// among the frame's variables or on the target.
void opNewObject(ActionExecution& x)
{
	const ActionValue classValue = x.stack->pop();
	Ref<ActionFunction> constructor = functionOf(objectOf(classValue));
	if (!constructor)
	{
		ActionValue member;
		ActionObject* global = x.context->getGlobal();
		if (global && global->getMember(classValue.asString(), member))
			constructor = functionOf(objectOf(member));
	}
	construct(x, constructor);
}

// An empty name means that the object is itself the constructor. A name that is given but not
// found does not fall back to the object.
void opNewMethod(ActionExecution& x)
{
	const std::wstring name = x.popName();
	const Ref<ActionObject> object = x.stack->pop().asObject();
	Ref<ActionFunction> constructor;
	if (object && !name.empty())
	{
		ActionValue member;
		if (object->getMember(name, member))
			constructor = functionOf(objectOf(member));
	}
	else if (object)
		constructor = functionOf(object);
	construct(x, constructor);
}

void opInitArray(ActionExecution& x)
{
	if (!x.context->admitObjects(1))
	{
		x.stack->push(ActionValue());
		return;
	}
	PoolMark mark(x.context);
	// The elements and their count stay on the stack as the arguments of this call, which has no
	// self and answers the array.
	const ActionValue array = AsArray::getInstance()->call(x.frame, nullptr);
	x.stack->push(array);
}

void opInitObject(ActionExecution& x)
{
	// With four values left under it, a count of 1000000 is cut to 4 / 2 + 1 = 3 rounds. A
	// negative count makes an empty object.
	int32_t count = truncateToInt32(x.stack->pop().asNumber());
	// Pairs beyond the stack would all set "undefined" to undefined: once is the same.
	count = std::min(count, x.stack->getCount() / 2 + 1);
	if (!x.context->admitObjects(1))
	{
		x.stack->push(ActionValue());
		return;
	}
	Ref<ActionObject> object(new ActionObject(AsObject::getInstance()));
	for (int32_t i = 0; i < count; ++i)
	{
		// The pair pushed last is set first, so of two pairs with the same name the one pushed
		// first stays.
		const ActionValue value = x.stack->pop();
		object->setMember(x.popName(), value);
	}
	x.stack->push(ActionValue(object));
}

void opEnumerate2(ActionExecution& x)
{
	const ActionValue value = x.stack->pop();
	if (ActionObject* object = objectOf(value))
	{
		// Names the stack could not keep are not made: the end mark always finds room.
		int32_t room = x.stack->getRoom() - 1;
		// With room for ten values, nine names at most go on and the mark takes the tenth.
		for (auto it = object->getProperties().begin(); it != object->getProperties().end() && room > 0; ++it, --room)
			x.stack->push(ActionValue(it->first));
	}
	x.stack->push(ActionValue(0.0f));
}

void opTypeOf(ActionExecution& x)
{
	const ActionValue value = x.stack->pop();
	const wchar_t* name = L"undefined";
	switch (value.getType())
	{
	case ActionValue::AvtNumber: name = L"number"; break;
	case ActionValue::AvtBoolean: name = L"boolean"; break;
	case ActionValue::AvtString: name = L"string"; break;
	case ActionValue::AvtObject:
		// Sprites are told apart before the general cases, since their values have the object type
		// too.
		if (isSpriteInstance(value.getObject()))
			name = L"movieclip";
		else if (functionOf(value.getObject()))
			name = L"function";
		else
			name = L"object";
		break;
	default:
		break;
	}
	x.stack->push(ActionValue(name));
}

// Gives the subclass a fresh prototype whose "__proto__" is the superclass's, so a lookup on an
// instance goes from the instance to this object and on to the superclass's prototype. It replaces
// the prototype the subclass had, so methods must be added after this action, not before. Nothing
// is pushed.
void opExtends(ActionExecution& x)
{
	ActionObject* superclass = objectOf(x.stack->pop());
	ActionObject* subclass = objectOf(x.stack->pop());
	if (!superclass || !subclass || !x.context->admitObjects(1))
		return;
	ActionValue prototype;
	superclass->getMember(L"prototype", prototype);
	Ref<ActionObject> inheriting(new ActionObject());
	inheriting->setMember(L"__proto__", prototype);
	inheriting->setMember(L"__constructor__", ActionValue(superclass));
	subclass->setMember(L"prototype", ActionValue(inheriting));
}

void opImplementsOp(ActionExecution& x)
{
	const ActionValue constructorValue = x.stack->pop();
	ActionObject* constructor = objectOf(constructorValue);
	// Cut to what the stack holds, so that a huge count from the script costs no empty rounds.
	const int32_t count = std::min(truncateToInt32(x.stack->pop().asNumber()), x.stack->getCount());
	for (int32_t i = 0; i < count; ++i)
	{
		// Popped even when the constructor is no object, so that the interfaces do not stay on the
		// stack.
		const ActionValue interface = x.stack->pop();
		if (constructor && objectOf(interface))
			constructor->addInterface(interface.getObject());
	}
}

// Low byte first: 0x34 0x12 reads as 0x1234. With fewer than two bytes left it answers 0 and moves
// to the end, which also ends the callers' parameter loops. The position must not be past the
// length, as the subtraction is unsigned.
uint16_t readUInt16(const ActionExecution& x, uint32_t& position)
{
	if (x.length - position < 2)
	{
		position = x.length;
		return 0;
	}
	const uint16_t value = uint16_t(x.data[position] | (x.data[position + 1] << 8));
	position += 2;
	return value;
}

// The body follows the action; one that runs past the block ends the execution, as does a function
// (and its prototype) beyond the movie's bound of objects, or whose names would take the movie past
// its bound of text, or whose records (`bytes`) past its bound of memory.
bool takeBody(ActionExecution& x, const wchar_t* action, uint16_t bodySize, uint64_t namesLength, uint64_t bytes)
{
	if (bodySize > x.size - x.next)
	{
		x.context->warning(std::wstring(action) + L" body of " + std::to_wstring(bodySize) + L" bytes runs past the script block");
		x.stop = true;
		return false;
	}
	return x.context->admitObjects(2) && ActionContext::admitHeldText(namesLength) && ActionContext::admitMemory(bytes);
}

// Steps shared by both definitions: the prototype, then a member of the target or a value on the stack.
void publishFunction(ActionExecution& x, ActionFunction* function, uint16_t bodySize)
{
	Ref<ActionObject> prototype(new ActionObject(AsObject::getInstance()));
	function->setMember(L"prototype", ActionValue(prototype));
	// A named function leaves the stack alone; only one without a name is pushed as a value.
	if (!function->getName().empty())
	{
		if (x.target)
			x.target->setMember(function->getName(), ActionValue(function));
	}
	else
		x.stack->push(ActionValue(function));
	// Steps over the body; otherwise its actions would run at once as part of the surrounding
	// block.
	x.next += bodySize;
}

void opDefineFunction(ActionExecution& x)
{
	uint32_t position = 0;
	const std::wstring name = core::narrowToWide(x.readString(position));
	const uint16_t parameterCount = readUInt16(x, position);
	// Reading each name moves the position on to the body size behind them. The test against the
	// length ends the loop early when the count promises more than the record holds.
	for (uint16_t i = 0; i < parameterCount && position < x.length; ++i)
		x.readString(position);
	const uint16_t bodySize = readUInt16(x, position);
	if (!takeBody(x, L"DefineFunction", bodySize, name.size(), ActionFunction1::bytesBeyondObject()))
		return;
	// Made before publishFunction, which moves x.next past the body this points to.
	Ref<ActionFunction1> function(new ActionFunction1(x.frame->getDictionary(), name, x.code + x.next, bodySize,
		x.frame->getCodeOwner()));
	publishFunction(x, function, bodySize);
}

void opDefineFunction2(ActionExecution& x)
{
	uint32_t position = 0;
	const std::wstring name = core::narrowToWide(x.readString(position));
	const uint16_t parameterCount = readUInt16(x, position);
	const uint16_t registerCount = position < x.length ? x.data[position++] : 0;
	const uint16_t flags = readUInt16(x, position);
	// Each parameter takes two bytes at least: its register and the zero of its name.
	std::vector<ActionFunction2::Parameter> parameters;
	// A count of 60000 with 20 bytes left reserves 10 entries, so a short record cannot ask for a
	// large allocation.
	parameters.reserve(std::min<uint32_t>(parameterCount, (x.length - std::min(position, x.length)) / 2));
	for (uint16_t i = 0; i < parameterCount && position < x.length; ++i)
	{
		ActionFunction2::Parameter parameter;
		parameter.reg = x.data[position++];
		parameter.name = core::narrowToWide(x.readString(position));
		parameters.push_back(std::move(parameter));
	}
	const uint16_t bodySize = readUInt16(x, position);
	// The names and bytes are measured here, while the parameters are still in place: the
	// constructor call below moves them away.
	if (!takeBody(x, L"DefineFunction2", bodySize, ActionFunction2::namesLength(name, parameters), ActionFunction2::bytesFor(parameters)))
		return;
	Ref<ActionFunction2> function(new ActionFunction2(x.frame->getDictionary(), name, x.code + x.next, bodySize,
		registerCount, flags, std::move(parameters), x.frame->getCodeOwner()));
	publishFunction(x, function, bodySize);
}

}

// Answers null for a code that is none of these actions, so the caller must test the result. The
// codes from 0x80 up are the ones whose handlers read data from the record; the others work from
// the stack alone.
ActionHandler getObjectHandler(uint8_t code)
{
	switch (code)
	{
	case 0x1C: return opGetVariable;
	case 0x1D: return opSetVariable;
	case 0x2C: return opImplementsOp;
	case 0x3A: return opDelete;
	case 0x3B: return opDelete2;
	case 0x3C: return opDefineLocal;
	case 0x3D: return opCallFunction;
	case 0x40: return opNewObject;
	case 0x41: return opDefineLocal2;
	case 0x42: return opInitArray;
	case 0x43: return opInitObject;
	case 0x44: return opTypeOf;
	case 0x4E: return opGetMember;
	case 0x4F: return opSetMember;
	case 0x52: return opCallMethod;
	case 0x53: return opNewMethod;
	case 0x55: return opEnumerate2;
	case 0x69: return opExtends;
	case 0x8E: return opDefineFunction2;
	case 0x9B: return opDefineFunction;
	default: return nullptr;
	}
}

}
