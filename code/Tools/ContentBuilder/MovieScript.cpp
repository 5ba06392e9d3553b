/*
 * Turns nested expression and statement calls into stack-machine actions in one assembler. The
 * static builders emit nothing themselves: they return closures that hold copies of their
 * operands, and a statement method runs those closures to append their actions among its own. Code
 * order therefore follows the order of the statement calls, and an expression used twice is
 * emitted, and evaluated by the player, twice. code() closes the block once the last statement is
 * in.
 */
#include "Tools/ContentBuilder/MovieScript.h"

using namespace korvane;

namespace game::content
{

using Asm = swf::ActionAssembler;
namespace op = swf::op;

namespace
{

//! Arguments go on the stack last first, then their count.
void pushArguments(MovieScript& s, const std::vector<MovieScript::Value>& arguments)
{
	// For call(o, "f", { a, b }) the stack is built as b, a, 2, o, "f": the player pops the
	// method, the object and the count, then meets a before b.
	for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
		(*it)(s);
	s.assembler().push({ Asm::num(float(arguments.size())) });
}

// a is emitted before b, so b ends on top. Subtract and Less2 depend on that order to give a - b
// and a < b.
MovieScript::Value binary(MovieScript::Value a, MovieScript::Value b, uint8_t code)
{
	return [a, b, code](MovieScript& s) {
		a(s);
		b(s);
		s.assembler().op(code);
	};
}

}

MovieScript::Value MovieScript::str(const std::string& text)
{
	return [text](MovieScript& s) { s.m_assembler.push({ Asm::str(text) }); };
}

MovieScript::Value MovieScript::num(float value)
{
	return [value](MovieScript& s) { s.m_assembler.push({ Asm::num(value) }); };
}

MovieScript::Value MovieScript::var(const std::string& name)
{
	return [name](MovieScript& s) { s.m_assembler.push({ Asm::str(name) }).op(op::GetVariable); };
}

MovieScript::Value MovieScript::path(const std::string& dotted)
{
	Value value;
	size_t start = 0;
	while (start <= dotted.size())
	{
		// "qel.quibra" has 10 characters: the first pass takes 0 to 3 as a variable, the second 4
		// to 10 as its member, and start = 11 ends the loop. The min turns the npos of the last
		// part into the length.
		const size_t end = std::min(dotted.find('.', start), dotted.size());
		const std::string name = dotted.substr(start, end - start);
		value = value ? member(value, name) : var(name);
		start = end + 1;
	}
	return value;
}

MovieScript::Value MovieScript::member(Value object, const std::string& name)
{
	return [object, name](MovieScript& s) {
		object(s);
		s.m_assembler.push({ Asm::str(name) }).op(op::GetMember);
	};
}

MovieScript::Value MovieScript::at(Value object, Value key)
{
	return binary(object, key, op::GetMember);
}

MovieScript::Value MovieScript::call(Value object, const std::string& method, std::vector<Value> arguments)
{
	return [object, method, arguments](MovieScript& s) {
		pushArguments(s, arguments);
		object(s);
		s.m_assembler.push({ Asm::str(method) }).op(op::CallMethod);
	};
}

MovieScript::Value MovieScript::construct(const std::string& className, std::vector<Value> arguments)
{
	return [className, arguments](MovieScript& s) {
		pushArguments(s, arguments);
		s.m_assembler.push({ Asm::str(className) }).op(op::NewObject);
	};
}

MovieScript::Value MovieScript::create(Value object, const std::string& memberName, std::vector<Value> arguments)
{
	return [object, memberName, arguments](MovieScript& s) {
		pushArguments(s, arguments);
		object(s);
		s.m_assembler.push({ Asm::str(memberName) }).op(op::NewMethod);
	};
}

MovieScript::Value MovieScript::add(Value a, Value b)
{
	return binary(a, b, op::Add2);
}

MovieScript::Value MovieScript::subtract(Value a, Value b)
{
	return binary(a, b, op::Subtract);
}

MovieScript::Value MovieScript::multiply(Value a, Value b)
{
	return binary(a, b, op::Multiply);
}

MovieScript::Value MovieScript::equals(Value a, Value b)
{
	return binary(a, b, op::Equals2);
}

MovieScript::Value MovieScript::less(Value a, Value b)
{
	return binary(a, b, op::Less2);
}

MovieScript::Value MovieScript::logicalNot(Value a)
{
	return [a](MovieScript& s) {
		a(s);
		s.m_assembler.op(op::Not);
	};
}

MovieScript::Value MovieScript::logicalAnd(Value a, Value b)
{
	// Both operands are evaluated before And runs, so a false a does not keep b from being
	// evaluated. Nest ifThen where b may only run when a holds.
	return binary(a, b, op::And);
}

MovieScript::Value MovieScript::function(const std::vector<std::string>& parameters, Block body)
{
	return [parameters, body](MovieScript& s) {
		// DefineFunction2, whose parameters become the named locals the body reads.
		std::vector<std::pair<uint8_t, std::string>> named;
		for (const std::string& parameter : parameters)
			named.emplace_back(uint8_t(0), parameter);
		s.m_assembler.defineFunction2("", 1, 0, named);
		body(s);
		s.m_assembler.endFunction();
	};
}

MovieScript& MovieScript::local(const std::string& name, Value value)
{
	// The name goes under the value because DefineLocal pops the value first; set and setMember
	// keep the same order.
	m_assembler.push({ Asm::str(name) });
	value(*this);
	m_assembler.op(op::DefineLocal);
	return *this;
}

MovieScript& MovieScript::set(const std::string& name, Value value)
{
	m_assembler.push({ Asm::str(name) });
	value(*this);
	m_assembler.op(op::SetVariable);
	return *this;
}

MovieScript& MovieScript::setMember(Value object, const std::string& name, Value value)
{
	object(*this);
	m_assembler.push({ Asm::str(name) });
	value(*this);
	m_assembler.op(op::SetMember);
	return *this;
}

MovieScript& MovieScript::evaluate(Value value)
{
	value(*this);
	// Without the Pop, a call made as a statement would leave its result on the stack.
	m_assembler.op(op::Pop);
	return *this;
}

MovieScript& MovieScript::fsCommand(const std::string& command, const std::string& argument)
{
	m_assembler.getUrl("FSCommand:" + command, argument);
	return *this;
}

MovieScript& MovieScript::fsCommand(const std::string& command, Value argument)
{
	m_assembler.push({ Asm::str("FSCommand:" + command) });
	argument(*this);
	// GetUrl2 takes the URL and the target from the stack, so the argument can be computed while
	// the movie plays; the 0 sends no variables along.
	m_assembler.raw(op::GetUrl2, { 0 });
	return *this;
}

MovieScript& MovieScript::gotoAndStop(const std::string& label)
{
	return evaluate(call(var("_root"), "gotoAndStop", { str(label) }));
}

MovieScript& MovieScript::gotoAndPlay(const std::string& label)
{
	return evaluate(call(var("_root"), "gotoAndPlay", { str(label) }));
}

MovieScript& MovieScript::gotoFrameAndPlay(uint16_t frame)
{
	m_assembler.gotoFrame(frame).op(op::Play);
	return *this;
}

MovieScript& MovieScript::stop()
{
	m_assembler.op(op::Stop);
	return *this;
}

MovieScript& MovieScript::play()
{
	m_assembler.op(op::Play);
	return *this;
}

MovieScript& MovieScript::ifThen(Value condition, Block then, Block otherwise)
{
	// Both labels are drawn before the blocks run, so a nested ifThen gets its own: the outer one
	// holds L0 and L1, the inner one L2 and L3. The condition is inverted because the branch is
	// taken on true, which lets a true condition fall through into the then block.
	const std::string skip = newLabel();
	const std::string end = newLabel();
	condition(*this);
	m_assembler.op(op::Not).ifTrue(skip);
	then(*this);
	if (otherwise)
		m_assembler.jump(end);
	m_assembler.label(skip);
	if (otherwise)
	{
		otherwise(*this);
		m_assembler.label(end);
	}
	return *this;
}

MovieScript& MovieScript::returnNothing()
{
	// Return pops its result, so undefined is pushed to give it one.
	m_assembler.push({ Asm::undef() }).op(op::Return);
	return *this;
}

std::vector<uint8_t> MovieScript::code()
{
	m_assembler.end();
	return m_assembler.code();
}

std::string MovieScript::newLabel()
{
	return "L" + std::to_string(m_labels++);
}

}
