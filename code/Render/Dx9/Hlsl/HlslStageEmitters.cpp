/*
 * Turns the shader graph's parameter, texture, vertex and pixel stage nodes into HLSL text and
 * Direct3D 9 states. An emitter with inputs asks the context for their variables first, so that
 * their code stands ahead of its own, then writes declarations to the uniform, input or output
 * block and statements to the body. It returns false when the node cannot be expressed. Sampler
 * and pixel output nodes also record device states in the context's state block. Output nodes
 * choose the stage their sub-graph is emitted in, and the interpolator is where pixel code reaches
 * back into the vertex shader.
 */
#include "Core/Guid.h"
#include "Platform/D3d9/D3d9Types.h"
#include "Render/Dx9/Hlsl/HlslContext.h"
#include "Render/Dx9/Hlsl/HlslEmitter.h"
#include "Render/Dx9/Hlsl/HlslEmitters.h"
#include "Render/Resource/TextureLinker.h"
#include "Render/Shader/IndexedUniform.h"
#include "Render/Shader/Interpolator.h"
#include "Render/Shader/PixelOutput.h"
#include "Render/Shader/Sampler.h"
#include "Render/Shader/Texture.h"
#include "Render/Shader/Uniform.h"
#include "Render/Shader/VertexInput.h"
#include "Render/Shader/VertexOutput.h"

namespace korvane::render
{
namespace
{

StringOutputStream& block(HlslShader& shader, HlslShader::BlockType type)
{
	return shader.getBlock(type);
}

// A parameter type without a case gives HtVoid, which emitIndexedUniform refuses together with
// textures.
HlslType parameterType(ParameterType type)
{
	switch (type)
	{
	case PtScalar:
		return HtFloat;
	case PtVector:
		return HtFloat4;
	case PtMatrix:
		return HtFloat4x4;
	case PtTexture:
		return HtTexture;
	}
	return HtVoid;
}

// Serves the minification, mip and magnification filters alike; a value without a case falls back
// to linear.
uint32_t d3dFilter(Sampler::Filter filter)
{
	switch (filter)
	{
	case Sampler::FtPoint:
		return D3DTEXF_POINT;
	case Sampler::FtLinear:
		return D3DTEXF_LINEAR;
	case Sampler::FtAnisotropic:
		return D3DTEXF_ANISOTROPIC;
	}
	return D3DTEXF_LINEAR;
}

uint32_t d3dAddress(Sampler::Address address)
{
	switch (address)
	{
	case Sampler::AdWrap:
		return D3DTADDRESS_WRAP;
	case Sampler::AdMirror:
		return D3DTADDRESS_MIRROR;
	case Sampler::AdClamp:
		return D3DTADDRESS_CLAMP;
	case Sampler::AdBorder:
		return D3DTADDRESS_BORDER;
	}
	return D3DTADDRESS_WRAP;
}

// A mode without a case culls counter-clockwise faces, which is also Direct3D's own default.
uint32_t d3dCull(PixelOutput::CullMode mode)
{
	switch (mode)
	{
	case PixelOutput::CmNever:
		return D3DCULL_NONE;
	case PixelOutput::CmClockWise:
		return D3DCULL_CW;
	case PixelOutput::CmCounterClockWise:
		return D3DCULL_CCW;
	}
	return D3DCULL_CCW;
}

uint32_t d3dBlendOp(PixelOutput::BlendOperation operation)
{
	// BoAdd to BoMax are D3DBLENDOP_ADD (1) to D3DBLENDOP_MAX (5) in order.
	return uint32_t(operation) + 1;
}

uint32_t d3dBlend(PixelOutput::BlendFactor factor)
{
	// Indexed by the enum's value, so the order must follow BlendFactor. The mapping is not a
	// plain offset as in d3dBlendOp: factor 4 gives 9 and factor 6 gives 5. A factor outside 0 to
	// 9 gets 2, the same as factor 0.
	static const uint32_t values[] = { 2, 1, 3, 4, 9, 10, 5, 6, 7, 8 };
	return (factor >= 0 && factor < 10) ? values[factor] : 2;
}

uint32_t d3dCompare(PixelOutput::CompareFunction function)
{
	// Indexed by the enum's value and shared by the depth, alpha and stencil tests: function 3
	// gives 4, and a value outside 0 to 7 gives 8, the same as function 0.
	static const uint32_t values[] = { 8, 1, 2, 4, 5, 7, 3, 6 };
	return (function >= 0 && function < 8) ? values[function] : 8;
}

uint32_t d3dStencilOp(PixelOutput::StencilOperation operation)
{
	// SoKeep to SoDecrement are D3DSTENCILOP_KEEP (1) to D3DSTENCILOP_DECR (8) in order.
	return uint32_t(operation) + 1;
}

// The output variable bears the parameter's own name, so code that uses it refers straight to the
// uniform and no body statement is written.
bool emitUniform(HlslContext& cx, Uniform* node)
{
	HlslShader& shader = cx.getShader();
	const HlslType type = parameterType(node->getType());
	shader.createVariable(node->findOutputPin(L"Output"), node->getParameterName(), type);
	// A texture takes no constant register; emitSampler declares a sampler for it, with this
	// variable's name as the key.
	if (type == HtTexture)
		return true;
	// Several nodes may read one parameter, but HLSL accepts only one declaration of the name. The
	// set is shared with emitIndexedUniform.
	if (shader.getUniformNames().count(node->getParameterName()) != 0)
		return true;
	// The call also records the name, which is what the test above finds for the next node. With 4
	// as the first register, a vector is declared as register(c4).
	const int32_t first = shader.allocateConstantRegisters(1, node->getParameterName(), type);
	if (first < 0)
		return false;
	block(shader, HlslShader::BtUniform) << L"uniform " << getHlslTypeName(type) << L" " << node->getParameterName()
		<< L" : register(c" << first << L");" << Endl;
	return true;
}

bool emitIndexedUniform(HlslContext& cx, IndexedUniform* node)
{
	// Emitted before anything of this node is written, because the body statement below names the
	// index variable.
	HlslVariable* index = cx.emitInput(node, L"Index");
	if (!index)
		return false;
	HlslShader& shader = cx.getShader();
	const HlslType type = parameterType(node->getType());
	// Only scalars, vectors and matrices can form an array in constant registers.
	if (type == HtVoid || type == HtTexture)
		return false;
	HlslVariable* out = cx.emitOutput(node, L"Output", type);
	declareVariable(block(shader, HlslShader::BtBody), out) << node->getParameterName() << L"[" << index->getName() << L"];"
		<< Endl;
	// The first node to use the name declares the array, length included; later nodes with that
	// name only index it.
	if (shader.getUniformNames().count(node->getParameterName()) == 0)
	{
		const int32_t first = shader.allocateConstantRegisters(node->getLength(), node->getParameterName(), type);
		if (first < 0)
			return false;
		block(shader, HlslShader::BtUniform) << L"uniform " << getHlslTypeName(type) << L" " << node->getParameterName() << L"["
			<< node->getLength() << L"] : register(c" << first << L");" << Endl;
	}
	return true;
}

// Writes no HLSL. The variable only carries a name derived from the texture's GUID, and the type
// HtTexture that emitSampler checks for.
bool emitTexture(HlslContext& cx, Texture* node)
{
	cx.getShader().createVariable(node->findOutputPin(L"Output"), getParameterNameFromGuid(node->getExternal()), HtTexture);
	return true;
}

// A sampler belongs to a texture name within one shader, not to a node: the first node that
// samples the texture declares the sampler and sets its states, and later nodes reuse both.
bool emitSampler(HlslContext& cx, Sampler* node)
{
	HlslVariable* texture = cx.emitInput(node, L"Texture");
	if (!texture || texture->getType() != HtTexture)
		return false;
	HlslVariable* texCoord = cx.emitInput(node, L"TexCoord");
	if (!texCoord)
		return false;
	HlslShader& shader = cx.getShader();
	HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat4);

	int32_t sampler = 0;
	const bool isNew = shader.defineSampler(texture->getName(), sampler);
	const std::wstring samplerName = L"sampler_" + toString(sampler);
	if (isNew)
	{
		// The register number counts from 0 in both shaders; only the device stage differs.
		// Sampler 1 of a vertex shader is still s1 here, while its states go to
		// D3DVERTEXTEXTURESAMPLER0 + 1.
		block(shader, HlslShader::BtUniform) << L"sampler " << samplerName << L" : register(s" << sampler << L");" << Endl;

		// Vertex samplers have stages of their own on the device; sharing the pixel samplers'
		// numbers would let one shader's states overwrite the other's.
		const uint32_t stage = cx.inVertex() ? uint32_t(D3DVERTEXTEXTURESAMPLER0) + uint32_t(sampler) : uint32_t(sampler);
		StateBlockDx9& state = cx.getState();
		state.setSamplerState(stage, D3DSAMP_MINFILTER, d3dFilter(node->getMinFilter()));
		state.setSamplerState(stage, D3DSAMP_MIPFILTER, d3dFilter(node->getMipFilter()));
		state.setSamplerState(stage, D3DSAMP_MAGFILTER, d3dFilter(node->getMagFilter()));
		state.setSamplerState(stage, D3DSAMP_ADDRESSU, d3dAddress(node->getAddressU()));
		state.setSamplerState(stage, D3DSAMP_ADDRESSV, d3dAddress(node->getAddressV()));
		state.setSamplerState(stage, D3DSAMP_ADDRESSW, d3dAddress(node->getAddressW()));
		// Opaque white, which shows only on axes that use border addressing.
		state.setSamplerState(stage, D3DSAMP_BORDERCOLOR, 0xFFFFFFFFu);
	}

	StringOutputStream& f = block(shader, HlslShader::BtBody);
	// A pixel shader picks the mip level from the change of the coordinate between neighbouring
	// pixels. A vertex shader has no such derivatives, so the other branch needs the lod
	// functions, which are told the level.
	if (cx.inPixel())
	{
		const wchar_t* function = nullptr;
		switch (node->getLookup())
		{
		case Sampler::LuSimple:
			function = L"tex2D(";
			break;
		case Sampler::LuCube:
			function = L"texCUBE(";
			break;
		case Sampler::LuVolume:
			function = L"tex3D(";
			break;
		}
		if (function)
			declareVariable(f, out) << function << samplerName << L", " << texCoord->getName() << L");" << Endl;
	}
	else
	{
		// The lod functions take a float4 and read the mip level from w. The cast turns a float2
		// named v into float4(v.xy, 0, 0), so level 0 is sampled; a float4 passes its own w on. A
		// matrix has no such cast and fails the node.
		const std::wstring coordinates = texCoord->cast(HtFloat4);
		if (coordinates.empty())
			return false;
		const wchar_t* function = nullptr;
		switch (node->getLookup())
		{
		case Sampler::LuSimple:
			function = L"tex2Dlod(";
			break;
		case Sampler::LuCube:
			function = L"texCUBElod(";
			break;
		case Sampler::LuVolume:
			function = L"tex3Dlod(";
			break;
		}
		if (function)
			declareVariable(f, out) << function << samplerName << L", " << coordinates << L");" << Endl;
	}
	return true;
}

bool emitVertexInput(HlslContext& cx, VertexInput* node)
{
	// Vertex attributes exist only in the vertex shader; pixel code gets their values through an
	// interpolator.
	if (!cx.inVertex())
		return false;
	HlslShader& shader = cx.getShader();

	// The type follows the number of components, not their storage: short and half pairs reach the
	// shader as floats, hence float2. Formats without a case are read as float4.
	HlslType type = HtFloat4;
	switch (node->getType())
	{
	case DtFloat1:
		type = HtFloat;
		break;
	case DtFloat2:
	case DtShort2:
	case DtShort2N:
	case DtHalf2:
		type = HtFloat2;
		break;
	case DtFloat3:
		type = HtFloat3;
		break;
	default:
		type = HtFloat4;
		break;
	}

	const wchar_t* semantic = L"TEXCOORD";
	switch (node->getUsage())
	{
	case DuPosition:
		semantic = L"POSITION";
		break;
	case DuNormal:
		semantic = L"NORMAL";
		break;
	case DuTangent:
		semantic = L"TANGENT";
		break;
	case DuBinormal:
		semantic = L"BINORMAL";
		break;
	case DuColor:
		semantic = L"COLOR";
		break;
	case DuCustom:
		semantic = L"TEXCOORD";
		break;
	}

	const std::wstring& name = node->getName();
	// Nodes that read the same attribute share one member of the input structure, since a second
	// member of that name would not compile.
	if (!shader.haveInput(name))
	{
		block(shader, HlslShader::BtInput) << getHlslTypeName(type) << L" " << name << L" : " << semantic << node->getIndex()
			<< L";" << Endl;
		shader.addInput(name);
	}

	StringOutputStream& f = block(shader, HlslShader::BtBody);
	// Positions and normals are widened to float4 so that they can be multiplied by a 4x4 matrix.
	// With w = 1 a position takes up the translation, with w = 0 a normal does not. A float3
	// position named P becomes float4(i.P.xyz, 1.0f).
	if (node->getUsage() == DuPosition || node->getUsage() == DuNormal)
	{
		const wchar_t* w = node->getUsage() == DuPosition ? L"1.0f" : L"0.0f";
		HlslVariable* out = cx.emitOutput(node, L"Output", HtFloat4);
		switch (type)
		{
		case HtFloat:
			declareVariable(f, out) << L"float4(i." << name << L".x, 0.0f, 0.0f, " << w << L");" << Endl;
			break;
		case HtFloat2:
			declareVariable(f, out) << L"float4(i." << name << L".xy, 0.0f, " << w << L");" << Endl;
			break;
		case HtFloat3:
			declareVariable(f, out) << L"float4(i." << name << L".xyz, " << w << L");" << Endl;
			break;
		default:
			declareVariable(f, out) << L"i." << name << L";" << Endl;
			break;
		}
	}
	else
	{
		// Other attributes keep the width they were declared with.
		HlslVariable* out = cx.emitOutput(node, L"Output", type);
		declareVariable(f, out) << L"i." << name << L";" << Endl;
	}
	return true;
}

bool emitVertexOutput(HlslContext& cx, VertexOutput* node)
{
	// Must come before the input is emitted, or the sub-graph's code would land in whichever
	// shader was current.
	cx.enterVertex();
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	HlslShader& shader = cx.getShader();
	block(shader, HlslShader::BtOutput) << L"float4 Position : POSITION0;" << Endl;
	StringOutputStream& f = block(shader, HlslShader::BtBody);
	// Missing components become 0 and w becomes 1. HlslVariable::cast is not used because it would
	// fill w of a float2 or float3 with 0 and spread a float over the four components.
	switch (in->getType())
	{
	case HtFloat:
		f << L"o.Position = float4(" << in->getName() << L".x, 0.0f, 0.0f, 1.0f);" << Endl;
		break;
	case HtFloat2:
		f << L"o.Position = float4(" << in->getName() << L".xy, 0.0f, 1.0f);" << Endl;
		break;
	case HtFloat3:
		f << L"o.Position = float4(" << in->getName() << L".xyz, 1.0f);" << Endl;
		break;
	case HtFloat4:
		f << L"o.Position = " << in->getName() << L";" << Endl;
		break;
	default:
		break;
	}
	return true;
}

bool emitPixelOutput(HlslContext& cx, PixelOutput* node)
{
	// As for the vertex output, the stage is entered before the input so that the sub-graph is
	// emitted into the pixel shader.
	cx.enterPixel();
	HlslVariable* in = cx.emitInput(node, L"Input");
	if (!in)
		return false;
	// A float c is spread as c.xxxx and a float3 gets an alpha of 0; an input with no cast to
	// float4 fails the node before any output is declared.
	const std::wstring color = in->cast(HtFloat4);
	if (color.empty())
		return false;
	HlslShader& shader = cx.getShader();
	block(shader, HlslShader::BtOutput) << L"float4 Color0 : COLOR0;" << Endl;
	block(shader, HlslShader::BtBody) << L"o.Color0" << L" = " << color << L";" << Endl;

	StateBlockDx9& state = cx.getState();
	state.setRenderState(D3DRS_CULLMODE, d3dCull(node->getCullMode()));
	// The operation and factors are recorded only when blending is on; otherwise the switch alone
	// is set. The alpha test and stencil states below follow the same pattern.
	if (node->getBlendEnable())
	{
		state.setRenderState(D3DRS_ALPHABLENDENABLE, 1);
		state.setRenderState(D3DRS_BLENDOP, d3dBlendOp(node->getBlendOperation()));
		state.setRenderState(D3DRS_SRCBLEND, d3dBlend(node->getBlendSource()));
		state.setRenderState(D3DRS_DESTBLEND, d3dBlend(node->getBlendDestination()));
	}
	else
		state.setRenderState(D3DRS_ALPHABLENDENABLE, 0);
	state.setRenderState(D3DRS_ZENABLE, node->getDepthEnable() ? 1 : 0);
	// Keeps the low four bits, one for each of the red, green, blue and alpha channels.
	state.setRenderState(D3DRS_COLORWRITEENABLE, node->getColorWriteMask() & 15u);
	state.setRenderState(D3DRS_ZWRITEENABLE, node->getDepthWriteEnable() ? 1 : 0);
	state.setRenderState(D3DRS_ZFUNC, d3dCompare(node->getDepthFunction()));
	if (node->getAlphaTestEnable())
	{
		state.setRenderState(D3DRS_ALPHATESTENABLE, 1);
		state.setRenderState(D3DRS_ALPHAFUNC, d3dCompare(node->getAlphaTestFunction()));
		state.setRenderState(D3DRS_ALPHAREF, uint32_t(node->getAlphaTestReference()));
	}
	else
		state.setRenderState(D3DRS_ALPHATESTENABLE, 0);
	state.setRenderState(D3DRS_FILLMODE, node->getWireframe() ? 2 : 3);
	if (node->getStencilEnable())
	{
		state.setRenderState(D3DRS_STENCILENABLE, 1);
		state.setRenderState(D3DRS_STENCILFAIL, d3dStencilOp(node->getStencilFail()));
		state.setRenderState(D3DRS_STENCILZFAIL, d3dStencilOp(node->getStencilZFail()));
		state.setRenderState(D3DRS_STENCILPASS, d3dStencilOp(node->getStencilPass()));
		state.setRenderState(D3DRS_STENCILFUNC, d3dCompare(node->getStencilFunction()));
		state.setRenderState(D3DRS_STENCILREF, node->getStencilReference());
	}
	else
		state.setRenderState(D3DRS_STENCILENABLE, 0);
	return true;
}

bool emitInterpolator(HlslContext& cx, Interpolator* node)
{
	// Already in the vertex shader there is nothing to interpolate, so the value is copied to a
	// new variable and no interpolator is taken.
	if (cx.inVertex())
	{
		HlslVariable* in = cx.emitInput(node, L"Input");
		if (!in)
			return false;
		HlslVariable* out = cx.emitOutput(node, L"Output", in->getType());
		declareVariable(block(cx.getShader(), HlslShader::BtBody), out) << in->getName() << L";" << Endl;
		return true;
	}

	// Reached from pixel code: the input's sub-graph is emitted into the vertex shader, where it
	// is evaluated per vertex, and the pixel shader gets only the interpolated result.
	cx.enterVertex();
	HlslVariable* in = cx.emitInput(node, L"Input");
	// Goes back before the result is tested, so that a failed input also leaves the context in the
	// pixel stage.
	cx.enterPixel();
	if (!in)
		return false;
	// Only float to float4 have a width. Matrices and textures are refused here, before an
	// interpolator is allocated for them.
	const int32_t width = getHlslTypeWidth(in->getType());
	if (width == 0)
		return false;

	int32_t reg = 0;
	int32_t component = 0;
	// Narrow values can share one float4 register, so the answer is a register and the first
	// component within it; isNew tells whether the register still needs its declarations.
	const bool isNew = cx.allocateInterpolator(width, reg, component);
	const std::wstring member = L"Attr" + toString(reg);
	// Width 2 at component 2 of register 1 gives "zw", so the vertex shader writes o.Attr1.zw and
	// the pixel shader reads i.Attr1.zw. The range must stay within the four letters.
	const std::wstring components = std::wstring(L"xyzw").substr(size_t(component), size_t(width));

	HlslShader& vertex = cx.getVertexShader();
	HlslShader& pixel = cx.getPixelShader();
	block(vertex, HlslShader::BtBody) << L"o." << member << L"." << components << L" = " << in->getName() << L";" << Endl;
	// The pixel variable's name is the input member with its swizzle, so users of the value read
	// it in place and no pixel body statement is needed.
	pixel.createOuterVariable(node->findOutputPin(L"Output"), L"i." + member + L"." + components, in->getType());
	// Declared once per register and in both shaders, because the two are linked by the TEXCOORD
	// number.
	if (isNew)
	{
		block(vertex, HlslShader::BtOutput) << L"float4 " << member << L" : TEXCOORD" << reg << L";" << Endl;
		block(pixel, HlslShader::BtInput) << L"float4 " << member << L" : TEXCOORD" << reg << L";" << Endl;
	}
	return true;
}

}

// The emitters above have no linkage outside this unit, so a new one can be reached only after it
// is added here.
void addStageEmitters(HlslEmitter& emitter)
{
	emitter.add(&emitUniform);
	emitter.add(&emitIndexedUniform);
	emitter.add(&emitTexture);
	emitter.add(&emitSampler);
	emitter.add(&emitVertexInput);
	emitter.add(&emitVertexOutput);
	emitter.add(&emitPixelOutput);
	emitter.add(&emitInterpolator);
}

}
