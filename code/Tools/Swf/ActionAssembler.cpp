/*
 * Assembles action byte code into one growing buffer. Each call appends an action, and the calls
 * return the assembler so that they can be chained. Two things are unknown when written and are
 * filled in later: function body sizes, by endFunction() in the buffer itself, and jump offsets,
 * by code() in a copy. Both rely on the buffer only being appended to, so that remembered
 * positions stay true. Misuse is reported through fail(), which does not stop the assembly.
 */
#include "Tools/Swf/ActionAssembler.h"

#include <cstring>
#include "Core/Log/Log.h"
#include "Core/Io/Utf8Encoding.h"

namespace korvane::swf
{
namespace
{

void logFailure(const std::string& reason)
{
	log::error << L"Action assembler failed; " << core::utf8ToUtf16(reason) << Endl;
}

// Shared by every assembler and never null, since setFailureHandler() replaces null with the
// default; fail() calls it unchecked.
ActionAssembler::FailureHandler s_failureHandler = &logFailure;

// Multi-byte values are little-endian: 0x012C becomes 2C 01.
void putU16(std::vector<uint8_t>& out, uint32_t value)
{
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value)
{
	putU16(out, value & 0xffff);
	putU16(out, value >> 16);
}

// Strings end with a zero byte and carry no length, so a zero inside the text would end it early
// for a reader.
void putString(std::vector<uint8_t>& out, const std::string& text)
{
	out.insert(out.end(), text.begin(), text.end());
	out.push_back(0);
}

}

ActionAssembler::Item ActionAssembler::str(const std::string& text)
{
	Item item{ 0, {} };
	putString(item.payload, text);
	return item;
}

ActionAssembler::Item ActionAssembler::num(float value)
{
	uint32_t bits;
	// Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and is written 00 00
	// 80 3F.
	std::memcpy(&bits, &value, sizeof(bits));
	Item item{ 1, {} };
	putU32(item.payload, bits);
	return item;
}

ActionAssembler::Item ActionAssembler::null() { return Item{ 2, {} }; }

ActionAssembler::Item ActionAssembler::undef() { return Item{ 3, {} }; }

ActionAssembler::Item ActionAssembler::reg(uint8_t index) { return Item{ 4, { index } }; }

ActionAssembler::Item ActionAssembler::boolean(bool value) { return Item{ 5, { uint8_t(value ? 1 : 0) } }; }

ActionAssembler::Item ActionAssembler::dbl(double value)
{
	uint64_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	Item item{ 6, {} };
	// The high half goes first, though each half is little-endian in itself: 1.0 is written 00 00
	// F0 3F 00 00 00 00.
	putU32(item.payload, uint32_t(bits >> 32));
	putU32(item.payload, uint32_t(bits));
	return item;
}

ActionAssembler::Item ActionAssembler::integer(int32_t value)
{
	Item item{ 7, {} };
	putU32(item.payload, uint32_t(value));
	return item;
}

ActionAssembler::Item ActionAssembler::constant(uint16_t index)
{
	// Type 8 holds a one-byte index and type 9 a two-byte one, so 255 still takes the short form
	// and 256 becomes 00 01.
	if (index < 256)
		return Item{ 8, { uint8_t(index) } };
	Item item{ 9, {} };
	putU16(item.payload, index);
	return item;
}

void ActionAssembler::appendAction(uint8_t code, const std::vector<uint8_t>& data)
{
	m_code.push_back(code);
	// Codes from 0x80 up are followed by a 16-bit length and their data. Below that the action is
	// the code byte alone, and any data passed is ignored.
	if (code >= 0x80)
	{
		putU16(m_code, uint32_t(data.size()));
		m_code.insert(m_code.end(), data.begin(), data.end());
	}
}

ActionAssembler& ActionAssembler::op(uint8_t code)
{
	if (code >= 0x80)
		fail("op is for actions without data");
	m_code.push_back(code);
	return *this;
}

// Writes the length field whatever the code is. A given length may differ from the data's real
// size, which makes truncated or overlong actions possible.
ActionAssembler& ActionAssembler::raw(uint8_t code, const std::vector<uint8_t>& data, int32_t length)
{
	m_code.push_back(code);
	putU16(m_code, length < 0 ? uint32_t(data.size()) : uint32_t(length));
	m_code.insert(m_code.end(), data.begin(), data.end());
	return *this;
}

ActionAssembler& ActionAssembler::bytes(const std::vector<uint8_t>& data)
{
	m_code.insert(m_code.end(), data.begin(), data.end());
	return *this;
}

// All items share one Push action, each as its type byte followed by its payload, in the order
// given.
ActionAssembler& ActionAssembler::push(std::initializer_list<Item> items)
{
	std::vector<uint8_t> data;
	for (const Item& item : items)
	{
		data.push_back(item.type);
		data.insert(data.end(), item.payload.begin(), item.payload.end());
	}
	appendAction(op::Push, data);
	return *this;
}

ActionAssembler& ActionAssembler::constantPool(const std::vector<std::string>& strings)
{
	std::vector<uint8_t> data;
	putU16(data, uint32_t(strings.size()));
	for (const std::string& text : strings)
		putString(data, text);
	appendAction(op::ConstantPool, data);
	return *this;
}

ActionAssembler& ActionAssembler::storeRegister(uint8_t index)
{
	appendAction(op::StoreRegister, { index });
	return *this;
}

ActionAssembler& ActionAssembler::gotoFrame(uint16_t index)
{
	std::vector<uint8_t> data;
	putU16(data, index);
	appendAction(op::GotoFrame, data);
	return *this;
}

ActionAssembler& ActionAssembler::goToLabel(const std::string& label)
{
	std::vector<uint8_t> data;
	putString(data, label);
	appendAction(op::GoToLabel, data);
	return *this;
}

ActionAssembler& ActionAssembler::gotoFrame2(bool play, int32_t sceneBias)
{
	// Bit 1 means play and bit 0 says that a scene bias follows. With play and a bias of 5 the
	// data is 03 05 00; without either it is the single byte 00.
	std::vector<uint8_t> data{ uint8_t((play ? 2 : 0) | (sceneBias >= 0 ? 1 : 0)) };
	if (sceneBias >= 0)
		putU16(data, uint32_t(sceneBias));
	appendAction(op::GotoFrame2, data);
	return *this;
}

ActionAssembler& ActionAssembler::getUrl(const std::string& url, const std::string& window)
{
	std::vector<uint8_t> data;
	putString(data, url);
	putString(data, window);
	appendAction(op::GetUrl, data);
	return *this;
}

ActionAssembler& ActionAssembler::label(const std::string& name)
{
	if (m_labels.count(name) != 0)
		fail("label " + name + " twice");
	// A label marks the position of the next byte written. It may be defined before or after the
	// jumps that use it, since they are resolved in code(). After a duplicate is reported, the
	// later position replaces the earlier one.
	m_labels[name] = m_code.size();
	return *this;
}

void ActionAssembler::appendJump(uint8_t code, const std::string& target)
{
	// Two zero bytes hold the place of the offset until code() fills it in.
	appendAction(code, { 0, 0 });
	// Offsets count from the action after the jump. A jump written at position 10 takes five
	// bytes, so its operand is at 13 and the next action at 15.
	m_patches.push_back({ m_code.size() - 2, m_code.size(), target });
}

ActionAssembler& ActionAssembler::jump(const std::string& target)
{
	appendJump(op::Jump, target);
	return *this;
}

ActionAssembler& ActionAssembler::ifTrue(const std::string& target)
{
	appendJump(op::If, target);
	return *this;
}

// Takes a ready offset, so no patch is recorded and code() leaves it alone.
ActionAssembler& ActionAssembler::jumpBy(int16_t offset)
{
	std::vector<uint8_t> data;
	putU16(data, uint16_t(offset));
	appendAction(op::Jump, data);
	return *this;
}

ActionAssembler& ActionAssembler::defineFunction(const std::string& name, const std::vector<std::string>& parameters)
{
	std::vector<uint8_t> data;
	putString(data, name);
	putU16(data, uint32_t(parameters.size()));
	for (const std::string& parameter : parameters)
		putString(data, parameter);
	// The body size must be the last field of the data, as endFunction() finds it in the two bytes
	// just before the body.
	putU16(data, 0);
	appendAction(op::DefineFunction, data);
	// Remembers where the body starts. The list works as a stack, so functions can be nested, and
	// the body itself is not part of this action's length field.
	m_openBodies.push_back(m_code.size());
	return *this;
}

ActionAssembler& ActionAssembler::defineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
	const std::vector<std::pair<uint8_t, std::string>>& parameters)
{
	std::vector<uint8_t> data;
	putString(data, name);
	putU16(data, uint32_t(parameters.size()));
	data.push_back(registerCount);
	putU16(data, flags);
	// Here each parameter is a register byte followed by its name, while defineFunction() writes
	// names alone.
	for (const auto& [reg, parameterName] : parameters)
	{
		data.push_back(reg);
		putString(data, parameterName);
	}
	putU16(data, 0);
	appendAction(op::DefineFunction2, data);
	m_openBodies.push_back(m_code.size());
	return *this;
}

ActionAssembler& ActionAssembler::endFunction()
{
	if (m_openBodies.empty())
	{
		fail("endFunction without a function");
		return *this;
	}
	const size_t start = m_openBodies.back();
	m_openBodies.pop_back();
	// An outer body's size includes the headers and bodies of functions nested in it, as they lie
	// in the same buffer. A 300-byte body is stored as 2C 01.
	const size_t size = m_code.size() - start;
	if (size >= 65536u)
		fail("function body over 65535 bytes");
	m_code[start - 2] = uint8_t(size);
	m_code[start - 1] = uint8_t(size >> 8);
	return *this;
}

std::vector<uint8_t> ActionAssembler::code() const
{
	if (!m_openBodies.empty())
		fail("a function body is not ended");
	// Patching a copy leaves the assembler unchanged apart from its failed flag, so more code can
	// be added and code() called again.
	std::vector<uint8_t> result = m_code;
	for (const Patch& patch : m_patches)
	{
		auto it = m_labels.find(patch.target);
		if (it == m_labels.end())
		{
			fail("no label " + patch.target);
			// The operand stays 0, which makes the jump simply continue with the next action.
			continue;
		}
		// Signed arithmetic, because backward jumps are negative: with the next action at 15, a
		// label at 20 gives 5 and a label at 0 gives -15, written F1 FF.
		const int64_t offset = int64_t(it->second) - int64_t(patch.next);
		if (offset < -32768 || offset > 32767)
			fail("jump to " + patch.target + " out of reach");
		result[patch.operand] = uint8_t(offset);
		result[patch.operand + 1] = uint8_t(uint16_t(offset) >> 8);
	}
	return result;
}

void ActionAssembler::setFailureHandler(FailureHandler handler)
{
	s_failureHandler = handler ? handler : &logFailure;
}

void ActionAssembler::fail(const std::string& reason) const
{
	// The flag is mutable so that the const code() can report too. Nothing resets it, so one
	// misuse marks the assembler for the rest of its life.
	m_failed = true;
	s_failureHandler(reason);
}

}
