/*
 * Builds the accelerated movie renderer's shaders node by node and stores them as assets. A role
 * selects one of three graph builders, for shapes, glyphs or quads, together with flags for
 * texture, blending and stencil. Each builder appends nodes to a shared ShaderGraphWriter, passing
 * node indices from helper to helper, until one chain ends in the vertex output and another in the
 * pixel output. The finished graph is wrapped in a shader resource, which addFlashShaders() stores
 * under the GUID of its role.
 */
#include "Tools/Content/FlashShaders.h"

#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Group.h"
#include "Database/Instance.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/Shader/ShaderGraph.h"
#include "Tools/Content/ShaderGraphWriter.h"

namespace korvane::content
{
namespace
{

using flash::AccShaderRole;

// Indexed by the role's number in addFlashShaders(), so the order has to follow AccShaderRole;
// each name becomes the last part of an asset path.
const wchar_t* const RoleNames[flash::AsShaderCount] = {
	L"Solid", L"Textured", L"SolidMasked", L"TexturedMasked", L"MaskIncrement", L"MaskDecrement",
	L"Glyph", L"GlyphMasked", L"Quad", L"QuadTextured", L"QuadBlended", L"QuadTexturedBlended",
};

// Every value but StNone turns on a test for equality; they differ in what a passing pixel does to
// the stored stencil value.
enum Stencil
{
	StNone,
	StEqual,
	StIncrement,
	StDecrement
};

// Movie twips (xy of a node) to a clip-space position fed to the vertex output.
void outputPosition(ShaderGraphWriter& g, int32_t point)
{
	const int32_t frame = g.uniform("FrameSize", "PtVector");
	const int32_t frameMin = g.swizzle(frame, "xy");
	const int32_t frameExtent = g.binary("Sub", g.swizzle(frame, "zw"), frameMin);
	// The extent is a divisor, so "FrameSize" needs a width and height other than zero. With a
	// frame from (0, 0) to (2000, 1000), the point (500, 250) becomes (0.25, 0.25).
	const int32_t unit = g.binary("Div", g.binary("Sub", point, frameMin), frameExtent);
	const int32_t viewOffset = g.uniform("ViewOffset", "PtVector");
	const int32_t placed = g.binary("MulAdd", unit, g.swizzle(viewOffset, "zw"), g.swizzle(viewOffset, "xy"));
	// The view runs from 0 to 1 with y down and clip space from -1 to 1 with y up, hence the
	// negative y factor: (0.25, 0.25) becomes (-0.5, 0.5).
	const int32_t clip = g.binary("MulAdd", placed, g.swizzle(g.vector(2.0f, -2.0f, 0.0f, 0.0f), "xy"),
		g.swizzle(g.vector(-1.0f, 1.0f, 0.0f, 0.0f), "xy"));
	const int32_t halfPixel = g.swizzle(g.uniform("ViewSize", "PtVector"), "zw");
	// The shift goes left and up: with a "ViewSize".zw of (0.001, 0.002), (-0.5, 0.5) moves to
	// (-0.501, 0.502).
	const int32_t shifted = g.binary("MulAdd", halfPixel, g.swizzle(g.vector(-1.0f, 1.0f, 0.0f, 0.0f), "xy"), clip);
	g.unary("VertexOutput", shifted);
}

// The point (x, y, 1, 1) of a 2-D vertex input through a matrix uniform acting on columns.
int32_t transformed(ShaderGraphWriter& g, int32_t position, const std::string& matrixName)
{
	const int32_t columns = g.unary("Transpose", g.uniform(matrixName, "PtMatrix"));
	const int32_t n = g.node("Transform");
	// The third component is 1 so that the translation in the third column of the movie matrix
	// takes effect. The fourth is 1 as well, so a value in the fourth column is added unscaled.
	g.edge(g.swizzle(position, "xy11"), "Output", n, "Input");
	g.edge(columns, "Output", n, "Transform");
	return n;
}

int32_t vertexInput(ShaderGraphWriter& g, const std::string& name, const std::string& usage, const std::string& type)
{
	return g.node("VertexInput", "<name>" + name + "</name><usage>" + usage + "</usage><type>" + type + "</type>");
}

// The vertex colour as red, green, blue, alpha. The vertices hold the bytes in that order, while the
// device reads a byte colour as D3DCOLOR, blue first.
int32_t vertexColor(ShaderGraphWriter& g)
{
	// Bytes 10, 20, 30 for red, green and blue are read as (30, 20, 10), and "zyxw" turns them
	// back into (10, 20, 30) with alpha in its place.
	return g.unary("Interpolator", g.swizzle(vertexInput(g, "Color", "DuColor", "DtByte4N"), "zyxw"));
}

int32_t sample(ShaderGraphWriter& g, int32_t texCoord)
{
	// Addressing clamps for repeating fills too; shapeGraph() makes the repeat itself by wrapping
	// the coordinate before it gets here.
	const int32_t n = g.node("Sampler", "<minFilter>FtLinear</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtLinear</magFilter>"
		"<addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	g.edge(g.uniform("Texture", "PtTexture"), "Output", n, "Texture");
	g.edge(texCoord, "Output", n, "TexCoord");
	return n;
}

int32_t colorTransformed(ShaderGraphWriter& g, int32_t color)
{
	return g.binary("MulAdd", color, g.uniform("CxFormMul", "PtVector"), g.uniform("CxFormAdd", "PtVector"));
}

void pixelOutput(ShaderGraphWriter& g, int32_t color, bool blend, bool writeColor, Stencil stencil)
{
	// With no culling and no depth test, the winding of a triangle does not matter and later draws
	// cover earlier ones.
	std::string members = "<cullMode>CmNever</cullMode><depthEnable>false</depthEnable><depthWriteEnable>false</depthWriteEnable>";
	if (blend)
		members += "<blendEnable>true</blendEnable><blendOperation>BoAdd</blendOperation><blendSource>BfSourceAlpha</blendSource>"
			"<blendDestination>BfOneMinusSourceAlpha</blendDestination>";
	const char* write = writeColor ? "true" : "false";
	// A blended draw leaves the target's alpha alone. Blending it as well would lower an opaque
	// target: a source alpha of 0.5 over 1 would give 0.5 × 0.5 + 1 × 0.5 = 0.75.
	members += std::string("<colorWriteMask><red>") + write + "</red><green>" + write + "</green><blue>" + write + "</blue><alpha>" +
		(writeColor && !blend ? "true" : "false") + "</alpha></colorWriteMask>";
	// With a reference of 1, an increment turns 1 into 2 and leaves 0 as it is, so a nested mask
	// counts only inside the outer one.
	if (stencil != StNone)
	{
		const char* pass = stencil == StIncrement ? "SoIncrement" : stencil == StDecrement ? "SoDecrement" : "SoKeep";
		members += std::string("<stencilEnable>true</stencilEnable><stencilFail>SoKeep</stencilFail><stencilZFail>SoKeep</stencilZFail>"
			"<stencilPass>") + pass + "</stencilPass><stencilFunction>CfEqual</stencilFunction>";
	}
	g.unary("PixelOutput", color, members);
}

void shapeGraph(ShaderGraphWriter& g, bool textured, Stencil stencil)
{
	const int32_t position = vertexInput(g, "Position", "DuPosition", "DtFloat2");
	outputPosition(g, g.swizzle(transformed(g, position, "Transform"), "xy"));
	int32_t color = vertexColor(g);
	if (textured)
	{
		// (s, t, 1, repeat): the fraction is taken per pixel, or the repeat would smear across the seams.
		const int32_t texCoord = g.unary("Interpolator", transformed(g, position, "TextureMatrix"));
		const int32_t st = g.swizzle(texCoord, "xy");
		// The blend input chooses between the plain and the wrapped coordinate. For s = 2.25, w =
		// 1 gives 0.25, while w = 0 keeps 2.25, which the sampler clamps to the texture's edge.
		const int32_t wrapped = g.node("Lerp");
		g.edge(st, "Output", wrapped, "Input1");
		g.edge(g.unary("Fraction", st), "Output", wrapped, "Input2");
		g.edge(g.swizzle(texCoord, "w"), "Output", wrapped, "Blend");
		color = g.binary("Mul", sample(g, wrapped), color);
	}
	// Mask shapes still run the whole colour chain, but the write mask drops its result.
	const bool mask = stencil == StIncrement || stencil == StDecrement;
	pixelOutput(g, colorTransformed(g, color), !mask, !mask, stencil);
}

// Neither "Transform" nor the colour transform is applied here, so glyph vertices must already be
// in movie twips and carry their final colour.
void glyphGraph(ShaderGraphWriter& g, Stencil stencil)
{
	const int32_t position = vertexInput(g, "Position", "DuPosition", "DtFloat2");
	outputPosition(g, g.swizzle(position, "xy"));
	const int32_t texCoord = g.unary("Interpolator", vertexInput(g, "TexCoord", "DuCustom", "DtFloat2"));
	// Coverage is read from the red channel and moved to alpha beside white, so the product scales
	// alpha alone: (1, 0.5, 0, 0.8) at a coverage of 0.5 becomes (1, 0.5, 0, 0.4).
	const int32_t coverage = g.swizzle(sample(g, texCoord), "111x");
	const int32_t color = vertexColor(g);
	pixelOutput(g, g.binary("Mul", color, coverage), true, true, stencil);
}

void quadGraph(ShaderGraphWriter& g, bool textured, bool blend)
{
	const int32_t position = vertexInput(g, "Position", "DuPosition", "DtFloat2");
	outputPosition(g, g.swizzle(transformed(g, position, "Transform"), "xy"));
	int32_t color = g.vector(1.0f, 1.0f, 1.0f, 1.0f);
	if (textured)
	{
		// The coordinate is the vertex position before "Transform", so with a zero offset corners
		// from 0 to 1 span the whole texture wherever the quad is placed.
		const int32_t offset = g.swizzle(g.uniform("TextureOffset", "PtVector"), "xy");
		const int32_t texCoord = g.binary("Add", g.unary("Interpolator", g.swizzle(position, "xy")), offset);
		color = sample(g, texCoord);
	}
	pixelOutput(g, colorTransformed(g, color), blend, true, StNone);
}

}

// Null for a number that is none of the roles, and also when the written graph does not read back.
Ref<render::ShaderGraph> createFlashShaderGraph(AccShaderRole role)
{
	ShaderGraphWriter g;
	switch (role)
	{
	case flash::AsSolid: shapeGraph(g, false, StNone); break;
	case flash::AsTextured: shapeGraph(g, true, StNone); break;
	case flash::AsSolidMasked: shapeGraph(g, false, StEqual); break;
	case flash::AsTexturedMasked: shapeGraph(g, true, StEqual); break;
	case flash::AsMaskIncrement: shapeGraph(g, false, StIncrement); break;
	case flash::AsMaskDecrement: shapeGraph(g, false, StDecrement); break;
	case flash::AsGlyph: glyphGraph(g, StNone); break;
	case flash::AsGlyphMasked: glyphGraph(g, StEqual); break;
	case flash::AsQuad: quadGraph(g, false, false); break;
	case flash::AsQuadSecond: quadGraph(g, true, false); break;
	case flash::AsQuadThird: quadGraph(g, false, true); break;
	case flash::AsQuadFourth: quadGraph(g, true, true); break;
	default: return nullptr;
	}
	return g.build();
}

Ref<render::ShaderResource> createFlashShader(AccShaderRole role)
{
	Ref<render::ShaderGraph> graph = createFlashShaderGraph(role);
	if (!graph)
		return nullptr;
	Ref<render::ShaderResource> resource = new render::ShaderResource();
	render::ShaderResource::Technique technique;
	technique.name = L"Default";
	technique.combinations.push_back({ 0, graph.ptr() });
	resource->techniques().push_back(technique);
	return resource;
}

bool addFlashShaders(db::Database* database)
{
	for (int32_t i = 0; i < flash::AsShaderCount; ++i)
	{
		const AccShaderRole role = AccShaderRole(i);
		const Guid& guid = flash::getAccShaderGuid(role);
		Ref<render::ShaderResource> shader = createFlashShader(role);
		// An asset of that GUID elsewhere in the database is replaced too.
		if (Ref<db::Instance> existing = database ? database->getInstance(guid) : nullptr)
		{
			// The removal is committed on its own, so the GUID is free before createInstance()
			// asks for it.
			if (!existing->checkout() || !existing->remove() || !existing->commit())
			{
				log::error << L"Adding movie shaders failed; the asset " << guid.format() << L" cannot be replaced" << Endl;
				return false;
			}
		}
		// A null database and a null shader both end as a null instance, so the test below reports
		// them like any other failure to store.
		Ref<db::Instance> instance = database && shader ? database->createInstance(std::wstring(L"System/Flash/") + RoleNames[i],
			db::CifReplaceExisting, &guid) : nullptr;
		if (!instance || !instance->checkout() || !instance->setObject(shader) || !instance->commit())
		{
			log::error << L"Adding movie shaders failed; \"" << RoleNames[i] << L"\" cannot be stored" << Endl;
			return false;
		}
	}
	return true;
}

}
