#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Tools/Swf/ActionAssembler.h"

namespace game::content
{

/*! Action code for the movies, written as nested expressions and statements over the action
 * assembler, so that a movie's script reads close to the ActionScript it stands for. A value is
 * code that leaves one value on the stack; a block is code that leaves the stack as it found it.
 * Names are looked up as the player does: locals of the running function first, then the
 * timeline, then the globals (where the game places "qel").
 */
class MovieScript
{
public:
	using Value = std::function<void(MovieScript&)>;
	using Block = std::function<void(MovieScript&)>;

	static Value str(const std::string& text);
	static Value num(float value);
	//! A variable by name.
	static Value var(const std::string& name);
	//! A dotted path of members from a variable: "qel.quibra.Game".
	static Value path(const std::string& dotted);
	static Value member(Value object, const std::string& name);
	static Value at(Value object, Value key);
	static Value call(Value object, const std::string& method, std::vector<Value> arguments = {});
	//! The operator new on a global class: new Object().
	static Value construct(const std::string& className, std::vector<Value> arguments = {});
	//! The operator new on a member of an object: new qel.palisar.Configure().
	static Value create(Value object, const std::string& member, std::vector<Value> arguments = {});
	static Value add(Value a, Value b);
	static Value subtract(Value a, Value b);
	static Value multiply(Value a, Value b);
	static Value equals(Value a, Value b);
	static Value less(Value a, Value b);
	static Value logicalNot(Value a);
	static Value logicalAnd(Value a, Value b);
	//! An anonymous function of the named parameters.
	static Value function(const std::vector<std::string>& parameters, Block body);

	MovieScript& local(const std::string& name, Value value);
	MovieScript& set(const std::string& name, Value value);
	MovieScript& setMember(Value object, const std::string& name, Value value);
	//! The value computed and dropped: a call made for what it does.
	MovieScript& evaluate(Value value);
	MovieScript& fsCommand(const std::string& command, const std::string& argument = std::string());
	MovieScript& fsCommand(const std::string& command, Value argument);
	MovieScript& gotoAndStop(const std::string& label);
	MovieScript& gotoAndPlay(const std::string& label);
	MovieScript& gotoFrameAndPlay(uint16_t frame);
	MovieScript& stop();
	MovieScript& play();
	MovieScript& ifThen(Value condition, Block then, Block otherwise = Block());
	MovieScript& returnNothing();

	//! The action block with its end action.
	std::vector<uint8_t> code();

	korvane::swf::ActionAssembler& assembler() { return m_assembler; }

	bool failed() const { return m_assembler.failed(); }

private:
	std::string newLabel();

	korvane::swf::ActionAssembler m_assembler;
	int32_t m_labels = 0;
};

}
