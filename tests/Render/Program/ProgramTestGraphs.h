#pragma once

#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Render/Shader/ShaderGraph.h"
#include "../Shader/ShaderGraphTestSupport.h"

namespace korvane::render::test
{

inline const wchar_t* const TintTextureGuidText = L"{01234567-89AB-CDEF-0123-456789ABCDEF}";

//! The sampler parameter name the generator gives the texture of TintTextureGuidText.
inline const wchar_t* const TintTextureName = L"pmg_0123456789ABCDEF0123456789ABCDEF";

inline NodeSpec uniformNode(const std::string& name, const std::string& type)
{
	return { "Uniform", "<parameterName>" + name + "</parameterName><type>" + type + "</type>" };
}

inline NodeSpec textureNode(const std::string& guidText)
{
	return { "Texture", "<external>" + guidText + "</external>" };
}

inline const NodeSpec PositionInput = { "VertexInput", "<name>Position</name><type>DtFloat3</type>" };
inline const NodeSpec TexCoordInput = { "VertexInput", "<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>" };

/*! The texture of TintTextureGuidText sampled with the vertex's first texture coordinate and
 * multiplied by the vector parameter "Tint"; positions pass through untransformed.
 */
inline Ref<ShaderGraph> tintedTextureGraph()
{
	return makeGraph({ PositionInput, { "VertexOutput", "" }, TexCoordInput, { "Interpolator", "" }, textureNode("{01234567-89AB-CDEF-0123-456789ABCDEF}"),
						 { "Sampler", "<minFilter>FtPoint</minFilter><magFilter>FtPoint</magFilter>" }, uniformNode("Tint", "PtVector"), { "Mul", "" },
						 { "PixelOutput", "" } },
		{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 4, "Output", 5, "Texture" }, { 3, "Output", 5, "TexCoord" },
			{ 5, "Output", 7, "Input1" }, { 6, "Output", 7, "Input2" }, { 7, "Output", 8, "Input" } });
}

//! Positions pass through; the pixel shader writes what `pixel` (node 2 onwards) gives PixelOutput.
inline Ref<ShaderGraph> passGraph(const std::vector<NodeSpec>& pixelNodes, const std::vector<EdgeSpec>& pixelEdges)
{
	std::vector<NodeSpec> nodes = { PositionInput, { "VertexOutput", "" } };
	nodes.insert(nodes.end(), pixelNodes.begin(), pixelNodes.end());
	std::vector<EdgeSpec> edges = { { 0, "Output", 1, "Input" } };
	edges.insert(edges.end(), pixelEdges.begin(), pixelEdges.end());
	return makeGraph(nodes, edges);
}

//! A pixel shader whose only uniform is named "return": it generates but does not compile.
inline Ref<ShaderGraph> uncompilableGraph()
{
	return passGraph({ uniformNode("return", "PtScalar"), { "PixelOutput", "" } }, { { 2, "Output", 3, "Input" } });
}

}
