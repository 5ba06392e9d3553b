#pragma once

#include <string>
#include "Render/Shader/ShaderGraph.h"
#include "Render/Shader/ShaderGraphTestSupport.h"

// The shaders the terrain tests and benchmarks draw with, written as shader graphs.
namespace korvane::terrain::test
{

using render::test::EdgeSpec;
using render::test::NodeSpec;

/*! A surface shader: the full-screen quad's texture coordinate (u right, v down) spans the patch,
 * PatchOrigin + uv · PatchExtent is the texel's world position, and its place in the world box
 * picks the texel of the external material texture (point sampled), which is the output.
 */
inline Ref<render::ShaderGraph> surfaceGraph(const std::string& materialTextureGuid)
{
	return render::test::makeGraph(
		{
			{ "VertexInput", "<name>Position</name><type>DtFloat2</type>" },				// 0
			{ "Swizzle", "<swizzle>xy01</swizzle>" },										// 1
			{ "VertexOutput", "" },															// 2
			{ "VertexInput", "<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>" }, // 3
			{ "Interpolator", "" },															// 4
			{ "Swizzle", "<swizzle>xy</swizzle>" },											// 5
			{ "Uniform", "<parameterName>PatchExtent</parameterName><type>PtVector</type>" },	// 6
			{ "Swizzle", "<swizzle>xz</swizzle>" },											// 7
			{ "Uniform", "<parameterName>PatchOrigin</parameterName><type>PtVector</type>" },	// 8
			{ "Swizzle", "<swizzle>xz</swizzle>" },											// 9
			{ "MulAdd", "" },																// 10 uv · extent + origin
			{ "Uniform", "<parameterName>WorldOrigin</parameterName><type>PtVector</type>" },	// 11
			{ "Swizzle", "<swizzle>xz</swizzle>" },											// 12
			{ "Sub", "" },																	// 13
			{ "Uniform", "<parameterName>WorldExtent</parameterName><type>PtVector</type>" },	// 14
			{ "Swizzle", "<swizzle>xz</swizzle>" },											// 15
			{ "Div", "" },																	// 16
			{ "Texture", "<external>" + materialTextureGuid + "</external>" },				// 17
			{ "Sampler", "<minFilter>FtPoint</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtPoint</magFilter>"
				"<addressU>AdClamp</addressU><addressV>AdClamp</addressV>" },				// 18
			{ "PixelOutput", "<cullMode>CmNever</cullMode>" },								// 19
		},
		{
			{ 0, "Output", 1, "Input" }, { 1, "Output", 2, "Input" }, { 3, "Output", 4, "Input" }, { 4, "Output", 5, "Input" },
			{ 6, "Output", 7, "Input" }, { 8, "Output", 9, "Input" }, { 5, "Output", 10, "Input1" }, { 7, "Output", 10, "Input2" },
			{ 9, "Output", 10, "Input3" }, { 11, "Output", 12, "Input" }, { 10, "Output", 13, "Input1" }, { 12, "Output", 13, "Input2" },
			{ 14, "Output", 15, "Input" }, { 13, "Output", 16, "Input1" }, { 15, "Output", 16, "Input2" }, { 17, "Output", 18, "Texture" },
			{ 16, "Output", 18, "TexCoord" }, { 18, "Output", 19, "Input" },
		});
}

/*! A patch shader: the vertex (c / (D − 1), height, r / (D − 1)) placed with PatchOrigin and
 * PatchExtent, then View and Projection; the pixel is the patch's baked "Surface" at (x, z).
 */
inline Ref<render::ShaderGraph> patchGraph()
{
	return render::test::makeGraph(
		{
			{ "VertexInput", "<name>Position</name><type>DtFloat3</type>" },				// 0
			{ "Swizzle", "<swizzle>xyz1</swizzle>" },										// 1
			{ "Uniform", "<parameterName>PatchExtent</parameterName><type>PtVector</type>" },	// 2
			{ "Uniform", "<parameterName>PatchOrigin</parameterName><type>PtVector</type>" },	// 3
			{ "MulAdd", "" },																// 4 world point
			{ "Uniform", "<parameterName>View</parameterName><type>PtMatrix</type>" },		// 5
			{ "Transform", "" },															// 6
			{ "Uniform", "<parameterName>Projection</parameterName><type>PtMatrix</type>" },	// 7
			{ "Transform", "" },															// 8
			{ "VertexOutput", "" },															// 9
			{ "Swizzle", "<swizzle>xz</swizzle>" },											// 10
			{ "Interpolator", "" },															// 11
			{ "Uniform", "<parameterName>Surface</parameterName><type>PtTexture</type>" },	// 12
			{ "Sampler", "<addressU>AdClamp</addressU><addressV>AdClamp</addressV>" },		// 13
			{ "PixelOutput", "<cullMode>CmNever</cullMode>" },								// 14
		},
		{
			{ 0, "Output", 1, "Input" }, { 1, "Output", 4, "Input1" }, { 2, "Output", 4, "Input2" }, { 3, "Output", 4, "Input3" },
			{ 4, "Output", 6, "Input" }, { 5, "Output", 6, "Transform" }, { 6, "Output", 8, "Input" }, { 7, "Output", 8, "Transform" },
			{ 8, "Output", 9, "Input" }, { 0, "Output", 10, "Input" }, { 10, "Output", 11, "Input" }, { 12, "Output", 13, "Texture" },
			{ 11, "Output", 13, "TexCoord" }, { 13, "Output", 14, "Input" },
		});
}

}
