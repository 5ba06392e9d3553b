/*
 * Turns expression nodes into HLSL statements, with one emit function per node type, and enters
 * those functions in the HlslEmitter table. An emitter typically asks the context for its input
 * variables, checks or casts their types, requests a variable for its output pin and then writes
 * that variable's declaration to the shader's body block. Inputs come first because the output
 * type often depends on theirs. An emitter that can't go on answers false, which HlslEmitter::emit
 * logs with the node's type. The functions keep no state between calls; what they share is the
 * context they are handed.
 */
#include <algorithm>
#include <initializer_list>
#include "Render/Dx9/Hlsl/HlslContext.h"
#include "Render/Dx9/Hlsl/HlslEmitter.h"
#include "Render/Dx9/Hlsl/HlslEmitters.h"
#include "Render/Shader/Abs.h"
#include "Render/Shader/Add.h"
#include "Render/Shader/ArcusCos.h"
#include "Render/Shader/ArcusTan.h"
#include "Render/Shader/Clamp.h"
#include "Render/Shader/Color.h"
#include "Render/Shader/Cos.h"
#include "Render/Shader/Cross.h"
#include "Render/Shader/Derivative.h"
#include "Render/Shader/Div.h"
#include "Render/Shader/Dot.h"
#include "Render/Shader/Exp.h"
#include "Render/Shader/FragmentPosition.h"
#include "Render/Shader/Fraction.h"
#include "Render/Shader/Length.h"
#include "Render/Shader/Lerp.h"
#include "Render/Shader/Log.h"
#include "Render/Shader/Matrix.h"
#include "Render/Shader/Max.h"
#include "Render/Shader/Min.h"
#include "Render/Shader/MixIn.h"
#include "Render/Shader/MixOut.h"
#include "Render/Shader/Mul.h"
#include "Render/Shader/MulAdd.h"
#include "Render/Shader/Neg.h"
#include "Render/Shader/Normalize.h"
#include "Render/Shader/Polynomial.h"
#include "Render/Shader/Pow.h"
#include "Render/Shader/Reflect.h"
#include "Render/Shader/Scalar.h"
#include "Render/Shader/Sign.h"
#include "Render/Shader/Sin.h"
#include "Render/Shader/Sqrt.h"
#include "Render/Shader/Sub.h"
#include "Render/Shader/Swizzle.h"
#include "Render/Shader/Tan.h"
#include "Render/Shader/TargetSize.h"
#include "Render/Shader/Transform.h"
#include "Render/Shader/Transpose.h"
#include "Render/Shader/Vector.h"

namespace korvane::render
{

namespace
{

// Looks the stream up on each call, because getBlock answers the top of a stack that pushBlock and
// popBlock change. A reference held across such a change would write to the wrong block, so
// callers fetch it after their inputs are emitted.
StringOutputStream& body(HlslContext& cx)
{
	return cx.getShader().getBlock(HlslShader::BtBody);
}

// Functions of one input whose output has the input's type: "name(A)".
template <typename NodeType>
bool emitUnary(HlslContext& cx, NodeType* node, const wchar_t* prefix, const wchar_t* suffix)
{
	// Without an input the function stops here, before an output variable is requested or any text
	// of its own is written.
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", in->getType());
	// Prefix and suffix wrap the bare variable name, so an input named v0 gives abs(v0) for Abs
	// and -v0 for Neg, whose suffix is empty.
	declareVariable(body(cx), out) << prefix << in->getName() << suffix << L";" << Endl;
	return true;
}

// Functions of one float angle.
template <typename NodeType>
bool emitAngle(HlslContext& cx, NodeType* node, const wchar_t* function)
{
	HlslVariable* in = cx.emitInput(node, L"Theta");
	// The angle is not cast: anything but a single float fails, so a float3 of angles is rejected
	// rather than handled per component.
	if (!in || in->getType() != HtFloat)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat);
	declareVariable(body(cx), out) << function << L"(" << in->getName() << L");" << Endl;
	return true;
}

/*! Inputs converted to one type and joined into one expression: prefix, the inputs with
 * the separators between them, suffix. The conversion type is the larger input type unless
 * given; the output type is the conversion type unless given.
 */
bool emitCombined(HlslContext& cx, Node* node, std::initializer_list<const wchar_t*> pins, std::initializer_list<const wchar_t*> separators,
	const wchar_t* prefix, const wchar_t* suffix, HlslType castType = HtVoid, HlslType outputType = HtVoid)
{
	std::vector<HlslVariable*> inputs;
	// The variables land in inputs in the order of pins, which the separators below and operators
	// such as minus and divide depend on.
	if (!cx.emitInputs(node, pins, inputs))
		return false;
	HlslType t = castType;
	if (t == HtVoid)
	{
		// std::max compares enumerators, so HlslType has to declare its types from small to large
		// with HtVoid lowest. For a float and a float3, t ends as HtFloat3 and the float is the
		// one converted.
		for (const HlslVariable* v : inputs)
			t = std::max(t, v->getType());
	}
	std::vector<std::wstring> e;
	for (const HlslVariable* v : inputs)
	{
		// An empty text means there is no conversion to t. All casts are done before the output is
		// requested, so a failure can't leave half a statement in the body.
		e.push_back(v->cast(t));
		if (e.back().empty())
			return false;
	}
	// The two types differ for Dot, where the operands keep their common type while the result is
	// a float.
	HlslVariable* out = cx.emitOutput(node, L"Output", outputType == HtVoid ? t : outputType);
	StringOutputStream& f = body(cx);
	declareVariable(f, out) << prefix;
	// There must be one separator fewer than there are pins, since the iterator advances without a
	// check against the end. MulAdd passes three pins with a multiply and a plus, which gives a *
	// b + c.
	auto separator = separators.begin();
	for (size_t i = 0; i < e.size(); ++i)
	{
		if (i > 0)
			f << *separator++;
		f << e[i];
	}
	f << suffix << L";" << Endl;
	return true;
}

bool emitAbs(HlslContext& cx, Abs* node) { return emitUnary(cx, node, L"abs(", L")"); }
bool emitExp(HlslContext& cx, Exp* node) { return emitUnary(cx, node, L"exp(", L")"); }
bool emitFraction(HlslContext& cx, Fraction* node) { return emitUnary(cx, node, L"frac(", L")"); }
bool emitNeg(HlslContext& cx, Neg* node) { return emitUnary(cx, node, L"-", L""); }
bool emitNormalize(HlslContext& cx, Normalize* node) { return emitUnary(cx, node, L"normalize(", L")"); }
bool emitSign(HlslContext& cx, Sign* node) { return emitUnary(cx, node, L"sign(", L")"); }
bool emitSqrt(HlslContext& cx, Sqrt* node) { return emitUnary(cx, node, L"sqrt(", L")"); }
bool emitTranspose(HlslContext& cx, Transpose* node) { return emitUnary(cx, node, L"transpose(", L")"); }

// Differentiates the input along one screen axis, ddx for DaX and ddy for DaY, keeping the input's
// type. It can't use emitUnary directly with fixed text because the function name depends on the
// node.
bool emitDerivative(HlslContext& cx, Derivative* node)
{
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", in->getType());
	switch (node->getAxis())
	{
	case Derivative::DaX:
		declareVariable(body(cx), out) << L"ddx(" << in->getName() << L");" << Endl;
		return true;
	case Derivative::DaY:
		declareVariable(body(cx), out) << L"ddy(" << in->getName() << L");" << Endl;
		return true;
	}
	// Reached for an axis outside the two cases; failing here reports the node instead of leaving
	// its output variable undeclared in the text.
	return false;
}

bool emitSin(HlslContext& cx, Sin* node) { return emitAngle(cx, node, L"sin"); }
bool emitCos(HlslContext& cx, Cos* node) { return emitAngle(cx, node, L"cos"); }
bool emitTan(HlslContext& cx, Tan* node) { return emitAngle(cx, node, L"tan"); }
bool emitArcusCos(HlslContext& cx, ArcusCos* node) { return emitAngle(cx, node, L"acos"); }

// Takes both arguments of atan2 from one float2, so a single pin feeds the function. Other input
// types fail without a cast.
bool emitArcusTan(HlslContext& cx, ArcusTan* node)
{
	HlslVariable* in = cx.emitInput(node, L"XY");
	if (!in || in->getType() != HtFloat2)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat);
	declareVariable(body(cx), out) << L"atan2(" << in->getName() << L".x, " << in->getName() << L".y);" << Endl;
	return true;
}

// Any input type is accepted, but the output is fixed to float because HLSL's length reduces a
// vector to one number. That is why emitUnary, which copies the input type, does not fit.
bool emitLength(HlslContext& cx, Length* node)
{
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat);
	declareVariable(body(cx), out) << L"length(" << in->getName() << L");" << Endl;
	return true;
}

// Picks the HLSL function by base. Plain log in HLSL is the natural logarithm, so it belongs to
// LbNatural, while the other two bases have functions of their own.
bool emitLog(HlslContext& cx, Log* node)
{
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat);
	switch (node->getBase())
	{
	case Log::LbTwo:
		declareVariable(body(cx), out) << L"log2(" << in->getName() << L");" << Endl;
		break;
	case Log::LbTen:
		declareVariable(body(cx), out) << L"log10(" << in->getName() << L");" << Endl;
		break;
	case Log::LbNatural:
		declareVariable(body(cx), out) << L"log(" << in->getName() << L");" << Endl;
		break;
	}
	return true;
}

// The arithmetic emitters need no parentheses around the whole expression, because each result is
// assigned to a variable of its own and later nodes refer to it by name.
bool emitAdd(HlslContext& cx, Add* node) { return emitCombined(cx, node, { L"Input1", L"Input2" }, { L" + " }, L"", L""); }
bool emitSub(HlslContext& cx, Sub* node) { return emitCombined(cx, node, { L"Input1", L"Input2" }, { L" - " }, L"", L""); }
bool emitMul(HlslContext& cx, Mul* node) { return emitCombined(cx, node, { L"Input1", L"Input2" }, { L" * " }, L"", L""); }
bool emitDiv(HlslContext& cx, Div* node) { return emitCombined(cx, node, { L"Input1", L"Input2" }, { L" / " }, L"", L""); }
bool emitMin(HlslContext& cx, Min* node) { return emitCombined(cx, node, { L"Input1", L"Input2" }, { L", " }, L"min(", L")"); }
bool emitMax(HlslContext& cx, Max* node) { return emitCombined(cx, node, { L"Input1", L"Input2" }, { L", " }, L"max(", L")"); }

// Relies on HLSL precedence: the first two inputs are multiplied before the third is added. All
// three are first cast to their largest common type, so a float factor with a float3 addend is
// widened.
bool emitMulAdd(HlslContext& cx, MulAdd* node)
{
	return emitCombined(cx, node, { L"Input1", L"Input2", L"Input3" }, { L" * ", L" + " }, L"", L"");
}

// HtVoid leaves the operand type to be worked out from the inputs; only the output type is fixed,
// since a dot product is a single number.
bool emitDot(HlslContext& cx, Dot* node)
{
	return emitCombined(cx, node, { L"Input1", L"Input2" }, { L", " }, L"dot(", L")", HtVoid, HtFloat);
}

// HLSL defines cross for three components, so both inputs are cast to float3 whatever their own
// types. The output follows the cast type and is float3 too.
bool emitCross(HlslContext& cx, Cross* node)
{
	return emitCombined(cx, node, { L"Input1", L"Input2" }, { L", " }, L"cross(", L")", HtFloat3);
}

// Base and exponent are cast to the larger of their types, so a float exponent applies to each
// component of a float3 base.
bool emitPow(HlslContext& cx, Pow* node)
{
	return emitCombined(cx, node, { L"Input", L"Exponent" }, { L", " }, L"pow(", L")");
}

bool emitReflect(HlslContext& cx, Reflect* node)
{
	std::vector<HlslVariable*> in;
	if (!cx.emitInputs(node, { L"Direction", L"Normal" }, in))
		return false;
	// Only the normal is converted, to the direction's type, so the result keeps the type of the
	// direction even when the normal is the larger of the two.
	const std::wstring normal = in[1]->cast(in[0]->getType());
	if (normal.empty())
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", in[0]->getType());
	declareVariable(body(cx), out) << L"reflect(" << in[0]->getName() << L", " << normal << L");" << Endl;
	return true;
}

// The matrix is the first argument of mul, so HLSL treats the input as a column vector. Swapping
// the arguments would multiply by the transposed matrix instead.
bool emitTransform(HlslContext& cx, Transform* node)
{
	std::vector<HlslVariable*> in;
	if (!cx.emitInputs(node, { L"Input", L"Transform" }, in))
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", in[0]->getType());
	declareVariable(body(cx), out) << L"mul(" << in[1]->getName() << L", " << in[0]->getName() << L");" << Endl;
	return true;
}

bool emitLerp(HlslContext& cx, Lerp* node)
{
	std::vector<HlslVariable*> in;
	// Blend must already be a single float, used as one factor for all components; it is not cast,
	// and another type fails the node.
	if (!cx.emitInputs(node, { L"Input1", L"Input2", L"Blend" }, in) || in[2]->getType() != HtFloat)
		return false;
	const HlslType t = std::max(in[0]->getType(), in[1]->getType());
	const std::wstring a = in[0]->cast(t);
	const std::wstring b = in[1]->cast(t);
	if (a.empty() || b.empty())
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", in[0]->getType());
	declareVariable(body(cx), out) << L"lerp(" << a << L", " << b << L", " << in[2]->getName() << L");" << Endl;
	return true;
}

// The value is written into the shader text as a constant, so a different value needs the shader
// to be generated again.
bool emitScalar(HlslContext& cx, Scalar* node)
{
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat);
	body(cx) << L"const float " << out->getName() << L" = " << formatHlslFloat(node->getValue()) << L";" << Endl;
	return true;
}

bool emitVector(HlslContext& cx, Vector* node)
{
	const Vector4& v = node->getValue();
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat4);
	declareVariable(body(cx), out) << L"float4(" << formatHlslFloat(v.x) << L", " << formatHlslFloat(v.y) << L", "
		<< formatHlslFloat(v.z) << L", " << formatHlslFloat(v.w) << L");" << Endl;
	return true;
}

// Writes the colour as a float4 constant in the order r, g, b, a, with the channels already scaled
// so the shader does no conversion.
bool emitColor(HlslContext& cx, Color* node)
{
	const ColorRgba8& c = node->getColor();
	// Maps a channel from 0..255 to 0..1: 255 becomes 1.0 and 51 becomes about 0.2. The scaling is
	// linear, with no gamma conversion.
	const float scale = 1.0f / 255.0f;
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat4);
	body(cx) << L"const float4 " << out->getName() << L" = float4(" << formatHlslFloat(c.r * scale) << L", "
		<< formatHlslFloat(c.g * scale) << L", " << formatHlslFloat(c.b * scale) << L", " << formatHlslFloat(c.a * scale)
		<< L");" << Endl;
	return true;
}

// Reads the uniform that HlslShader::getGeneratedShader declares at register c0. The name must
// match that declaration exactly, and the HlslShader constructor reserves the register so that no
// other constant is placed there.
bool emitTargetSize(HlslContext& cx, TargetSize* node)
{
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat2);
	declareVariable(body(cx), out) << L"_dx9_targetSize;" << Endl;
	return true;
}

bool emitFragmentPosition(HlslContext& cx, FragmentPosition* node)
{
	// getGeneratedShader can give a vPos parameter only to a pixel shader's main, so the node
	// fails in a vertex shader instead of naming something undeclared.
	if (!cx.inPixel())
		return false;
	// Records that the text below uses vPos, which getGeneratedShader adds to main's parameters
	// only when its needVPos argument is true.
	cx.setNeedVPos();
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat2);
	declareVariable(body(cx), out) << L"vPos;" << Endl;
	return true;
}

bool emitClamp(HlslContext& cx, Clamp* node)
{
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", in->getType());
	// The exact comparison is meant for bounds of precisely 0 and 1, where saturate gives the same
	// result as clamp. Other bounds are written as scalar literals, which HLSL spreads over all
	// components of a vector input.
	if (node->getMin() == 0.0f && node->getMax() == 1.0f)
		declareVariable(body(cx), out) << L"saturate(" << in->getName() << L");" << Endl;
	else
		declareVariable(body(cx), out) << L"clamp(" << in->getName() << L", " << formatHlslFloat(node->getMin()) << L", "
			<< formatHlslFloat(node->getMax()) << L");" << Endl;
	return true;
}

// Builds a constructor call with one argument per swizzle character, where 0 and 1 stand for
// constants. For an input named v3, XY01 gives float4(v3.x, v3.y, 0.0f, 1.0f), which a plain HLSL
// swizzle could not express.
bool emitSwizzle(HlslContext& cx, Swizzle* node)
{
	const std::wstring& swizzle = node->getSwizzle();
	// Beyond four characters there is no type to hold the result.
	if (swizzle.empty() || swizzle.size() > 4)
		return false;
	const HlslType types[] = { HtFloat, HtFloat2, HtFloat3, HtFloat4 };
	// The length check above keeps this index within 0..3; a swizzle of three characters picks
	// types[2], HtFloat3.
	const HlslType type = types[swizzle.size() - 1];

	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", type);

	StringOutputStream expression;
	expression << getHlslTypeName(type) << L"(";
	for (size_t i = 0; i < swizzle.size(); ++i)
	{
		if (i > 0)
			expression << L", ";
		// Upper-case letters are folded to lower case, as HLSL component names are lower case; the
		// digits pass through unchanged.
		const wchar_t c = (swizzle[i] >= L'A' && swizzle[i] <= L'Z') ? wchar_t(swizzle[i] - L'A' + L'a') : swizzle[i];
		if (c == L'0')
			expression << L"0.0f";
		else if (c == L'1')
			expression << L"1.0f";
		else if (c == L'x' || c == L'y' || c == L'z' || c == L'w')
			expression << in->getName() << L"." << c;
	}
	expression << L")";
	declareVariable(body(cx), out) << expression.str() << L";" << Endl;
	return true;
}

// Gathers separate inputs into one float4. A pin may lack a variable without failing the node,
// unlike in most emitters here.
bool emitMixIn(HlslContext& cx, MixIn* node)
{
	HlslVariable* x = cx.emitInput(node, L"X");
	HlslVariable* y = cx.emitInput(node, L"Y");
	HlslVariable* z = cx.emitInput(node, L"Z");
	HlslVariable* w = cx.emitInput(node, L"W");
	// A null input is written as the literal zero, so the constructor still gets four arguments:
	// with just X and Y present as v0 and v1 the result is float4(v0, v1, 0.0f, 0.0f).
	auto text = [](const HlslVariable* v) { return v ? v->getName() : std::wstring(L"0.0f"); };
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat4);
	declareVariable(body(cx), out) << L"float4(" << text(x) << L", " << text(y) << L", " << text(z) << L", " << text(w) << L");"
		<< Endl;
	return true;
}

// Splits a vector into one float variable per component. For a float3 input X, Y and Z are
// declared, and no variable is made for W.
bool emitMixOut(HlslContext& cx, MixOut* node)
{
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	// The width drives the loop below and indexes both four-entry arrays, so it must not exceed 4.
	// Types that report 0 have no components to split and fail.
	const int32_t width = getHlslTypeWidth(in->getType());
	if (width == 0)
		return false;
	const wchar_t* const pins[] = { L"X", L"Y", L"Z", L"W" };
	const wchar_t* const components[] = { L".x;", L".y;", L".z;", L".w;" };
	for (int32_t i = 0; i < width; ++i)
	{
		HlslVariable* out = cx.emitOutput(node, pins[i], HtFloat);
		body(cx) << L"float " << out->getName() << L" = " << in->getName() << components[i] << Endl;
	}
	return true;
}

// Builds a float4x4 from up to four row inputs. A pin without a variable takes the matching
// identity row, so a node with only Translate present keeps unit axes.
bool emitMatrix(HlslContext& cx, Matrix* node)
{
	const wchar_t* const pins[] = { L"XAxis", L"YAxis", L"ZAxis", L"Translate" };
	// Every row a float4: an initializer that mixes float4 rows with scalars does not compile.
	const wchar_t* const identity[] = {
		L"float4(1.0f, 0.0f, 0.0f, 0.0f)",
		L"float4(0.0f, 1.0f, 0.0f, 0.0f)",
		L"float4(0.0f, 0.0f, 1.0f, 0.0f)",
		L"float4(0.0f, 0.0f, 0.0f, 1.0f)"
	};
	std::wstring rows[4];
	for (int32_t i = 0; i < 4; ++i)
	{
		HlslVariable* in = cx.emitInput(node, pins[i]);
		if (!in)
		{
			rows[i] = identity[i];
			continue;
		}
		// Rows that are present must convert to float4 for the same reason as the identity rows;
		// an empty text means the conversion does not exist and fails the node.
		rows[i] = in->cast(HtFloat4);
		if (rows[i].empty())
			return false;
	}
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat4x4);
	StringOutputStream& f = body(cx);
	// The declaration is left open at the end of this line; the braces, the rows and the closing
	// semicolon written below complete it as an initializer list.
	declareVariable(f, out) << Endl;
	f << L"{" << Endl;
	f << IncreaseIndent;
	for (int32_t i = 0; i < 4; ++i)
	{
		f << rows[i];
		if (i < 3)
			f << L",";
		f << Endl;
	}
	f << DecreaseIndent;
	f << L"};" << Endl;
	return true;
}

// Writes a polynomial with the highest power first and no constant term; the type of Coefficients
// sets the degree. With float2 coefficients (3, 2) and X = 2 the shader computes 3 * 4 + 2 * 2 =
// 16.
bool emitPolynomial(HlslContext& cx, Polynomial* node)
{
	std::vector<HlslVariable*> in;
	if (!cx.emitInputs(node, { L"X", L"Coefficients" }, in))
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat);
	StringOutputStream& f = body(cx);
	// Opens the statement once for all cases: each case adds just its right-hand side, and the
	// semicolon after the switch closes it.
	declareVariable(f, out);
	const std::wstring& X = in[0]->getName();
	const std::wstring& C = in[1]->getName();
	switch (in[1]->getType())
	{
	case HtFloat:
		f << C << L".x * " << X;
		break;
	case HtFloat2:
		f << C << L".x * pow(" << X << L", 2) + " << C << L".y * " << X;
		break;
	case HtFloat3:
		f << C << L".x * pow(" << X << L", 3) + " << C << L".y * pow(" << X << L", 2) + " << C << L".z * " << X;
		break;
	case HtFloat4:
		f << C << L".x * pow(" << X << L", 4) + " << C << L".y * pow(" << X << L", 3) + " << C << L".z * pow(" << X << L", 2) + "
			<< C << L".w * " << X;
		break;
	default:
		break;
	}
	f << L";" << Endl;
	return true;
}

}

// The template argument of add is deduced from each function's parameter, which fixes the node
// type it is stored under. The order is free because each type appears once, but a new emitter has
// to be listed here, or HlslEmitter::emit finds no entry for its node.
void addExpressionEmitters(HlslEmitter& emitter)
{
	emitter.add(&emitAbs);
	emitter.add(&emitAdd);
	emitter.add(&emitArcusCos);
	emitter.add(&emitArcusTan);
	emitter.add(&emitClamp);
	emitter.add(&emitColor);
	emitter.add(&emitCos);
	emitter.add(&emitCross);
	emitter.add(&emitDerivative);
	emitter.add(&emitDiv);
	emitter.add(&emitDot);
	emitter.add(&emitExp);
	emitter.add(&emitFraction);
	emitter.add(&emitFragmentPosition);
	emitter.add(&emitLength);
	emitter.add(&emitLerp);
	emitter.add(&emitLog);
	emitter.add(&emitMatrix);
	emitter.add(&emitMax);
	emitter.add(&emitMin);
	emitter.add(&emitMixIn);
	emitter.add(&emitMixOut);
	emitter.add(&emitMul);
	emitter.add(&emitMulAdd);
	emitter.add(&emitNeg);
	emitter.add(&emitNormalize);
	emitter.add(&emitPolynomial);
	emitter.add(&emitPow);
	emitter.add(&emitReflect);
	emitter.add(&emitScalar);
	emitter.add(&emitSign);
	emitter.add(&emitSin);
	emitter.add(&emitSqrt);
	emitter.add(&emitSub);
	emitter.add(&emitSwizzle);
	emitter.add(&emitTan);
	emitter.add(&emitTargetSize);
	emitter.add(&emitTransform);
	emitter.add(&emitTranspose);
	emitter.add(&emitVector);
}

}
