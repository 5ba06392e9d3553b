/*
 * Writes the HLSL of nodes whose inputs have to sit inside a branch or loop, and of the discard
 * test. capture diverts the body block into a stream of its own while an input is emitted, so that
 * its code can be placed between braces afterwards. Values needed by the test itself are emitted
 * straight into the body, ahead of the statement. The output variable is declared in the enclosing
 * body and assigned inside the braces.
 */
#include <algorithm>
#include "Render/Dx9/Hlsl/HlslContext.h"
#include "Render/Dx9/Hlsl/HlslEmitter.h"
#include "Render/Dx9/Hlsl/HlslEmitters.h"
#include "Render/Shader/Conditional.h"
#include "Render/Shader/Discard.h"
#include "Render/Shader/Iterate.h"
#include "Render/Shader/Sum.h"
#include "Render/Shader/Switch.h"

namespace korvane::render
{
namespace
{

// The code of a sub-graph, captured as text to be placed later, and the variable it ends in.
struct Captured
{
	// False when the pin is null or its source yields no variable; name and type then keep their
	// defaults.
	bool found = false;
	// Name and type are copied because the variable's scope is popped before capture returns.
	std::wstring name;
	HlslType type = HtVoid;
	std::wstring text;

	// Rebuilds a temporary variable from the copied name and type; callers take an empty result as
	// a failed conversion.
	std::wstring cast(HlslType to) const { return HlslVariable(name, type).cast(to); }
};

Captured capture(HlslContext& cx, const InputPin* pin)
{
	HlslShader& shader = cx.getShader();
	Ref<StringOutputStream> stream = new StringOutputStream();
	shader.pushBlock(HlslShader::BtBody, stream);
	// A variable declared between the braces must not be reused outside them, hence a scope for
	// each capture. Block and scope are popped on every path, found or not.
	shader.pushScope();

	Captured result;
	if (const HlslVariable* variable = pin ? cx.emitInput(pin) : nullptr)
	{
		result.found = true;
		result.name = variable->getName();
		result.type = variable->getType();
	}
	result.text = stream->str();

	shader.popScope();
	shader.popBlock(HlslShader::BtBody);
	return result;
}

Captured capture(HlslContext& cx, const Node* node, const wchar_t* pinName)
{
	return capture(cx, node->findInputPin(pinName));
}

StringOutputStream& body(HlslContext& cx)
{
	return cx.getShader().getBlock(HlslShader::BtBody);
}

const wchar_t* comparison(CompareOperator op)
{
	switch (op)
	{
	case CoLess:
		return L" < ";
	case CoLessEqual:
		return L" <= ";
	case CoEqual:
		return L" == ";
	case CoNotEqual:
		return L" != ";
	case CoGreater:
		return L" > ";
	case CoGreaterEqual:
		return L" >= ";
	}
	return nullptr;
}

// The comparison under which a fragment is discarded: the opposite of the one it survives.
const wchar_t* opposite(CompareOperator op)
{
	switch (op)
	{
	case CoLess:
		return L" >= ";
	case CoLessEqual:
		return L" > ";
	case CoEqual:
		return L" != ";
	case CoNotEqual:
		return L" == ";
	case CoGreater:
		return L" <= ";
	case CoGreaterEqual:
		return L" < ";
	}
	return nullptr;
}

// Any other mode writes no attribute, which leaves the choice to the HLSL compiler.
void writeBranchAttribute(StringOutputStream& f, BranchMode mode)
{
	if (mode == BrStatic)
		f << L"[flatten]" << Endl;
	else if (mode == BrDynamic)
		f << L"[branch]" << Endl;
}

// A captured sub-graph one level deeper, then the assignment of its value.
void writeCaptured(StringOutputStream& f, const Captured& captured, const std::wstring& assignment)
{
	// The captured text ends before the assignment, since the assignment reads a variable that the
	// text declares or computes.
	f << IncreaseIndent;
	f << captured.text;
	f << assignment << Endl;
	f << DecreaseIndent;
}

bool emitConditional(HlslContext& cx, Conditional* node)
{
	std::vector<HlslVariable*> compared;
	// Both operands are emitted before the captures, so their code stands ahead of the if that
	// compares them.
	if (!cx.emitInputs(node, { L"Input", L"Reference" }, compared))
		return false;
	const std::wstring inName = compared[0]->getName();
	const std::wstring referenceName = compared[1]->getName();

	const Captured caseTrue = capture(cx, node, L"CaseTrue");
	if (!caseTrue.found)
		return false;
	const Captured caseFalse = capture(cx, node, L"CaseFalse");
	if (!caseFalse.found)
		return false;

	// The higher enumerator serves as the common type and both values are cast to it, so this
	// relies on the order of HlslType.
	const HlslType t = std::max(caseTrue.type, caseFalse.type);
	const std::wstring trueValue = caseTrue.cast(t);
	const std::wstring falseValue = caseFalse.cast(t);
	if (trueValue.empty() || falseValue.empty())
		return false;

	HlslVariable* out = cx.emitOutput(node, L"Output", t);
	StringOutputStream& f = body(cx);
	// Declared ahead of the if because a variable declared within the braces would not outlive
	// them. The branch attribute comes after it, as it must stand directly before the if.
	f << getHlslTypeName(t) << L" " << out->getName() << L";" << Endl;
	writeBranchAttribute(f, node->getBranch());
	if (const wchar_t* op = comparison(node->getOperator()))
		f << L"if (" << inName << op << referenceName << L")" << Endl;
	f << L"{" << Endl;
	writeCaptured(f, caseTrue, out->getName() + L" = " + trueValue + L";");
	f << L"}" << Endl;
	f << L"else" << Endl;
	f << L"{" << Endl;
	writeCaptured(f, caseFalse, out->getName() + L" = " + falseValue + L";");
	f << L"}" << Endl;
	return true;
}

bool emitSwitch(HlslContext& cx, Switch* node)
{
	HlslVariable* select = cx.emitInput(node, L"Select");
	if (!select)
		return false;
	const std::wstring selectValue = select->cast(HtFloat);
	if (selectValue.empty())
		return false;

	const std::vector<int32_t>& cases = node->getCases();
	std::vector<Captured> captured;
	HlslType t = HtVoid;
	// Case i reads input pin i + 2, so the third case comes from pin 4.
	for (size_t i = 0; i < cases.size(); ++i)
	{
		// A case without a value has no defined result; the switch fails.
		captured.push_back(capture(cx, node->getInputPin(int32_t(i + 2))));
		if (!captured.back().found)
			return false;
		t = std::max(t, captured.back().type);
	}
	const Captured defaultCase = capture(cx, node, L"Default");
	if (!defaultCase.found)
		return false;
	t = std::max(t, defaultCase.type);

	// The casts wait until the default is captured too, because only then is t final; one wider
	// case widens them all.
	std::vector<std::wstring> values;
	for (const Captured& c : captured)
	{
		values.push_back(c.cast(t));
		if (values.back().empty())
			return false;
	}
	const std::wstring defaultValue = defaultCase.cast(t);
	if (defaultValue.empty())
		return false;

	HlslVariable* out = cx.emitOutput(node, L"Output", t);
	StringOutputStream& f = body(cx);
	declareVariable(f, out) << L"0;" << Endl;
	writeBranchAttribute(f, node->getBranch());
	for (size_t i = 0; i < cases.size(); ++i)
	{
		// int() drops the fraction, so a selector of 2.7 takes case 2. The first match wins, as
		// the tests form one else-if chain.
		f << (i == 0 ? L"if (" : L"else if (") << L"int(" << selectValue << L") == " << cases[i] << L")" << Endl;
		f << L"{" << Endl;
		writeCaptured(f, captured[i], out->getName() + L" = " + values[i] + L";");
		f << L"}" << Endl;
	}
	if (!cases.empty())
	{
		f << L"else" << Endl;
		f << L"{" << Endl;
		writeCaptured(f, defaultCase, out->getName() + L" = " + defaultValue + L";");
		f << L"}" << Endl;
	}
	else
	{
		// Without cases there is no if for an else to follow, so the default's code goes straight
		// into the body.
		f << defaultCase.text;
		f << out->getName() << L" = " << defaultValue << L";" << Endl;
	}
	return true;
}

bool emitDiscard(HlslContext& cx, Discard* node)
{
	std::vector<HlslVariable*> compared;
	if (!cx.emitInputs(node, { L"Input", L"Reference" }, compared))
		return false;
	StringOutputStream& f = body(cx);
	f << L"[branch]" << Endl;
	// The test is inverted: with CoGreater, an input of 0.3 against a reference of 0.5 does not
	// survive, and the text written is input <= reference.
	if (const wchar_t* op = opposite(node->getOperator()))
		f << L"if (" << compared[0]->getName() << op << compared[1]->getName() << L")" << Endl;
	f << L"\tdiscard;" << Endl;

	// Emitted after the test, so code written for this input now follows the discard in the shader
	// text.
	HlslVariable* pass = cx.emitInput(node, L"Pass");
	if (!pass)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", pass->getType());
	declareVariable(body(cx), out) << pass->getName() << L";" << Endl;
	return true;
}

// Sum and Iterate: a counted loop around the captured body of "Input".
template <typename NodeType>
bool emitLoop(HlslContext& cx, NodeType* node, bool iterate)
{
	// Both outputs exist before the capture, because the loop body may refer to N while it is
	// being emitted. The type of Output is known only from the captured input, so it starts as
	// void and is set afterwards.
	HlslVariable* n = cx.emitOutput(node, L"N", HtFloat);
	HlslVariable* out = cx.emitOutput(node, L"Output", HtVoid);
	const Captured input = capture(cx, node, L"Input");
	if (!input.found)
		return false;
	out->setType(input.type);

	StringOutputStream& f = body(cx);
	// A missing initial value is no error: the loop then starts from 0, as a sum does. When
	// present, its code lands ahead of the loop.
	HlslVariable* initial = iterate ? cx.emitInput(node, L"Initial") : nullptr;
	if (initial)
	{
		const std::wstring value = initial->cast(input.type);
		if (value.empty())
			return false;
		declareVariable(f, out) << value << L";" << Endl;
	}
	else
		declareVariable(f, out) << L"0;" << Endl;

	if (cx.inPixel())
		f << L"[unroll]" << Endl;
	// Both bounds are included: from 0 to 3 the body runs four times.
	f << L"for (float " << n->getName() << L" = " << node->getFrom() << L"; " << n->getName() << L" <= " << node->getTo() << L"; ++"
		<< n->getName() << L")" << Endl;
	f << L"{" << Endl;
	// Sum adds each pass and Iterate replaces the value: with N itself as input and bounds 1 to 3,
	// Sum ends at 6 and Iterate at 3.
	writeCaptured(f, input, out->getName() + (iterate ? L" = " : L" += ") + input.name + L";");
	f << L"}" << Endl;
	return true;
}

bool emitSum(HlslContext& cx, Sum* node)
{
	return emitLoop(cx, node, false);
}

bool emitIterate(HlslContext& cx, Iterate* node)
{
	return emitLoop(cx, node, true);
}

}

void addControlEmitters(HlslEmitter& emitter)
{
	emitter.add(&emitConditional);
	emitter.add(&emitSwitch);
	emitter.add(&emitDiscard);
	emitter.add(&emitSum);
	emitter.add(&emitIterate);
}

}
