/*
 * Turns a shader graph into vertex and pixel HLSL. It finds the one output node of each kind,
 * emits both through a shared HlslContext, then packs the texts, samplers and state into the
 * program. The context carries what one graph's emission leaves for the other, so both must go
 * through the same instance.
 */
#include "Render/Dx9/Hlsl/Hlsl.h"

#include "Core/Log/Log.h"
#include "Core/RefArray.h"
#include "Render/Dx9/Hlsl/HlslContext.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "Render/Shader/PixelOutput.h"
#include "Render/Shader/ShaderGraph.h"
#include "Render/Shader/VertexOutput.h"

namespace korvane::render
{

bool Hlsl::generateShader(const ShaderGraph* shaderGraph, HlslProgram& outProgram)
{
	RefArray<Node> vertexOutputs;
	RefArray<Node> pixelOutputs;
	if (shaderGraph)
	{
		shaderGraph->findNodesOf(VertexOutput::getClassTypeInfo(), vertexOutputs);
		shaderGraph->findNodesOf(PixelOutput::getClassTypeInfo(), pixelOutputs);
	}
	// A null graph leaves both lists empty and so fails here as well.
	if (vertexOutputs.size() != 1 || pixelOutputs.size() != 1)
	{
		log::error << L"Unable to generate HLSL shader; incorrect number of outputs" << Endl;
		return false;
	}

	HlslContext context(shaderGraph);

	// The pixel graph goes first: its interpolators write into the vertex shader.
	if (!context.emit(pixelOutputs[0]))
	{
		log::error << L"Unable to generate HLSL shader; emitter failed with pixel graph" << Endl;
		return false;
	}
	if (!context.emit(vertexOutputs[0]))
	{
		log::error << L"Unable to generate HLSL shader; emitter failed with vertex graph" << Endl;
		return false;
	}

	// The texts are built only after both graphs are emitted, so a need for VPos raised by either
	// one reaches both.
	const std::wstring pixelText = context.getPixelShader().getGeneratedShader(context.getNeedVPos());
	const std::wstring vertexText = context.getVertexShader().getGeneratedShader(context.getNeedVPos());
	outProgram = HlslProgram(vertexText, pixelText, context.getVertexShader().getSamplers(),
		context.getPixelShader().getSamplers(), context.getState());
	return true;
}

}
