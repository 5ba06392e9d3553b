#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvane::swf
{

//! Action codes by their published names.
namespace op
{
enum : uint8_t
{
	End = 0x00, NextFrame = 0x04, PreviousFrame = 0x05, Play = 0x06, Stop = 0x07, Add = 0x0A, Subtract = 0x0B, Multiply = 0x0C,
	Divide = 0x0D, Equals = 0x0E, Less = 0x0F, And = 0x10, Or = 0x11, Not = 0x12, StringEquals = 0x13,
	StringLength = 0x14, StringExtract = 0x15, Pop = 0x17, ToInteger = 0x18, GetVariable = 0x1C,
	SetVariable = 0x1D, SetTarget2 = 0x20, StringAdd = 0x21, GetProperty = 0x22, SetProperty = 0x23,
	CloneSprite = 0x24, Trace = 0x26, StartDrag = 0x27, StringLess = 0x29, ImplementsOp = 0x2C,
	RandomNumber = 0x30, GetTime = 0x34, Delete = 0x3A, Delete2 = 0x3B, DefineLocal = 0x3C,
	CallFunction = 0x3D, Return = 0x3E, Modulo = 0x3F, NewObject = 0x40, DefineLocal2 = 0x41,
	InitArray = 0x42, InitObject = 0x43, TypeOf = 0x44, Add2 = 0x47, Less2 = 0x48, Equals2 = 0x49,
	ToNumber = 0x4A, ToString = 0x4B, PushDuplicate = 0x4C, StackSwap = 0x4D, GetMember = 0x4E,
	SetMember = 0x4F, Increment = 0x50, Decrement = 0x51, CallMethod = 0x52, NewMethod = 0x53,
	InstanceOf = 0x54, Enumerate2 = 0x55, BitAnd = 0x60, BitOr = 0x61, BitXor = 0x62, BitLShift = 0x63,
	StrictEquals = 0x66, Greater = 0x67, StringGreater = 0x68, Extends = 0x69, GotoFrame = 0x81,
	GetUrl = 0x83, StoreRegister = 0x87, ConstantPool = 0x88, GoToLabel = 0x8C, DefineFunction2 = 0x8E, Try = 0x8F,
	With = 0x94, Push = 0x96, Jump = 0x99, GetUrl2 = 0x9A, DefineFunction = 0x9B, If = 0x9D,
	GotoFrame2 = 0x9F
};
}

/*! Writes action byte code so that each program reads as assembly: labels with back-patched
 * jumps, function bodies whose sizes are filled in when they end, Push items of every type,
 * constant pools and raw actions for malformed code. A misuse (an unknown label, an open body)
 * goes to the failure handler, by default one line on the error log, and marks the assembler failed.
 */
class ActionAssembler
{
public:
	//! One Push item: its type byte and payload.
	struct Item
	{
		uint8_t type;
		std::vector<uint8_t> payload;
	};

	static Item str(const std::string& text);
	static Item num(float value);
	static Item null();
	static Item undef();
	static Item reg(uint8_t index);
	static Item boolean(bool value);
	static Item dbl(double value);
	static Item integer(int32_t value);
	//! Type 8 below 256, else type 9.
	static Item constant(uint16_t index);

	//! An action without data (codes below 0x80).
	ActionAssembler& op(uint8_t code);

	//! Any action with the data given as is; the length field says data.size() unless length is given.
	ActionAssembler& raw(uint8_t code, const std::vector<uint8_t>& data, int32_t length = -1);

	//! Bytes appended as they are, with no action header.
	ActionAssembler& bytes(const std::vector<uint8_t>& data);

	ActionAssembler& push(std::initializer_list<Item> items);
	ActionAssembler& constantPool(const std::vector<std::string>& strings);
	ActionAssembler& storeRegister(uint8_t index);
	ActionAssembler& getUrl(const std::string& url, const std::string& window);
	//! GotoFrame to a frame index counted from 0.
	ActionAssembler& gotoFrame(uint16_t index);
	ActionAssembler& goToLabel(const std::string& label);
	//! GotoFrame2 of the frame on the stack; a scene bias of 0 or more is written with its flag.
	ActionAssembler& gotoFrame2(bool play, int32_t sceneBias = -1);

	ActionAssembler& label(const std::string& name);
	ActionAssembler& jump(const std::string& target);
	ActionAssembler& ifTrue(const std::string& target);
	//! A Jump by a fixed offset from the next action.
	ActionAssembler& jumpBy(int16_t offset);

	ActionAssembler& defineFunction(const std::string& name, const std::vector<std::string>& parameters);
	//! Parameters as (register, name); register 0 makes a local variable.
	ActionAssembler& defineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
		const std::vector<std::pair<uint8_t, std::string>>& parameters);
	//! Ends the innermost function body begun above.
	ActionAssembler& endFunction();

	ActionAssembler& end() { return op(op::End); }

	//! The code with every jump resolved; an unknown label or an open body is a failure.
	std::vector<uint8_t> code() const;

	bool failed() const { return m_failed; }

	using FailureHandler = void (*)(const std::string& reason);

	//! Where misuses are reported from now on, for every assembler; null restores the error log.
	static void setFailureHandler(FailureHandler handler);

private:
	void appendAction(uint8_t code, const std::vector<uint8_t>& data);
	void fail(const std::string& reason) const;
	void appendJump(uint8_t code, const std::string& target);

	struct Patch
	{
		size_t operand;
		size_t next;
		std::string target;
	};

	std::vector<uint8_t> m_code;
	std::map<std::string, size_t> m_labels;
	std::vector<Patch> m_patches;
	std::vector<size_t> m_openBodies;
	mutable bool m_failed = false;
};

}
