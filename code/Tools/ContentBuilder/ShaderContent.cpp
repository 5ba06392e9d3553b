#include "Tools/ContentBuilder/ShaderContent.h"

#include <string>
#include "Render/Resource/ShaderResource.h"
#include "Render/Shader/ShaderGraph.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/ShaderGraphWriter.h"

using namespace korvane;

namespace game::content
{
namespace
{

struct Rgba
{
	float r, g, b, a;
};

std::wstring vec(float x, float y, float z, float w)
{
	return L"<value>" + std::to_wstring(x) + L", " + std::to_wstring(y) + L", " + std::to_wstring(z) + L", " + std::to_wstring(w) + L"</value>";
}

std::wstring uniform(const wchar_t* name, const wchar_t* type)
{
	return std::wstring(L"<parameterName>") + name + L"</parameterName><type>" + type + L"</type>";
}

std::wstring technique(const wchar_t* name)
{
	return std::wstring(L"<technique>") + name + L"</technique>";
}

//! Render states of a pixel output, written in the order the node stores them.
enum PixelState : uint32_t
{
	PsBlend = 1,
	PsWriteAlpha = 2,
	PsNoCull = 4,
	PsNoDepth = 8
};

std::wstring pixelStates(const wchar_t* name, uint32_t states = 0)
{
	std::wstring members = technique(name);
	if (states & PsNoCull)
		members += L"<cullMode>CmNever</cullMode>";
	if (states & PsBlend)
		members += L"<blendEnable>true</blendEnable><blendSource>BfSourceAlpha</blendSource><blendDestination>BfOneMinusSourceAlpha</blendDestination>";
	if (states & PsWriteAlpha)
		members += L"<colorWriteMask><red>true</red><green>true</green><blue>true</blue><alpha>true</alpha></colorWriteMask>";
	if (states & PsNoDepth)
		members += L"<depthEnable>false</depthEnable>";
	// See-through surfaces test depth but do not write it.
	if (states & (PsBlend | PsNoDepth))
		members += L"<depthWriteEnable>false</depthWriteEnable>";
	return members;
}

//! The object position in clip space and in view space, for a graph of one technique.
struct Positions
{
	int32_t object;
	int32_t view;
	int32_t clip;
};

Positions transformPosition(ShaderGraphWriter& g)
{
	const int32_t position = g.node(L"VertexInput", L"<name>Position</name><usage>DuPosition</usage><type>DtFloat3</type>");
	const int32_t world = g.node(L"Uniform", uniform(L"World", L"PtMatrix"));
	const int32_t view = g.node(L"Uniform", uniform(L"View", L"PtMatrix"));
	const int32_t projection = g.node(L"Uniform", uniform(L"Projection", L"PtMatrix"));
	const int32_t worldPosition = g.op(L"Transform", { { L"Input", position }, { L"Transform", world } });
	const int32_t viewPosition = g.op(L"Transform", { { L"Input", worldPosition }, { L"Transform", view } });
	const int32_t clipPosition = g.op(L"Transform", { { L"Input", viewPosition }, { L"Transform", projection } });
	return { position, viewPosition, clipPosition };
}

//! Light from a fixed direction over a floor of ambient light: the shade as a scalar in the pixel stage.
int32_t diffuseShade(ShaderGraphWriter& g)
{
	const int32_t normal = g.node(L"VertexInput", L"<name>Normal</name><usage>DuNormal</usage><type>DtFloat3</type>");
	const int32_t world = g.node(L"Uniform", uniform(L"World", L"PtMatrix"));
	const int32_t worldNormal = g.op(L"Transform", { { L"Input", normal }, { L"Transform", world } });
	const int32_t interpolated = g.op(L"Interpolator", { { L"Input", worldNormal } });
	const int32_t unit = g.op(L"Normalize", { { L"Input", interpolated } });
	const int32_t light = g.node(L"Vector", vec(0.37f, 0.82f, 0.44f, 0.0f));
	const int32_t dot = g.op(L"Dot", { { L"Input1", unit }, { L"Input2", light } });
	const int32_t zero = g.node(L"Scalar", L"<value>0</value>");
	const int32_t lit = g.op(L"Max", { { L"Input1", dot }, { L"Input2", zero } });
	const int32_t diffuse = g.op(L"Mul", { { L"Input1", lit }, { L"Input2", g.node(L"Scalar", L"<value>0.65</value>") } });
	return g.op(L"Add", { { L"Input1", diffuse }, { L"Input2", g.node(L"Scalar", L"<value>0.35</value>") } });
}

//! "Depth": view-space depth in every channel.
Ref<render::ShaderGraph> depthGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op(L"VertexOutput", { { L"Input", p.clip } }, technique(L"Depth"));
	const int32_t depth = g.op(L"Swizzle", { { L"Input", p.view } }, L"<swizzle>zzzz</swizzle>");
	const int32_t interpolated = g.op(L"Interpolator", { { L"Input", depth } });
	g.op(L"PixelOutput", { { L"Input", interpolated } }, pixelStates(L"Depth", PsWriteAlpha));
	return g.read();
}

//! "Shadow": depth from the light (the shadow pass sets the light's view and projection), z over w.
Ref<render::ShaderGraph> shadowGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op(L"VertexOutput", { { L"Input", p.clip } }, technique(L"Shadow"));
	const int32_t clip = g.op(L"Interpolator", { { L"Input", p.clip } });
	const int32_t z = g.op(L"Swizzle", { { L"Input", clip } }, L"<swizzle>zzzz</swizzle>");
	const int32_t w = g.op(L"Swizzle", { { L"Input", clip } }, L"<swizzle>wwww</swizzle>");
	const int32_t depth = g.op(L"Div", { { L"Input1", z }, { L"Input2", w } });
	g.op(L"PixelOutput", { { L"Input", depth } }, pixelStates(L"Shadow", PsWriteAlpha));
	return g.read();
}

//! "Default" of a plain lit surface of one colour.
Ref<render::ShaderGraph> litGraph(const Rgba& colour)
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op(L"VertexOutput", { { L"Input", p.clip } });
	const int32_t shade = diffuseShade(g);
	const int32_t rgb = g.op(L"Mul", { { L"Input1", g.node(L"Vector", vec(colour.r, colour.g, colour.b, 0.0f)) }, { L"Input2", shade } });
	const int32_t rgba = g.op(L"Add", { { L"Input1", rgb }, { L"Input2", g.node(L"Vector", vec(0.0f, 0.0f, 0.0f, colour.a)) } });
	g.op(L"PixelOutput", { { L"Input", rgba } }, pixelStates(L"Default", colour.a < 1.0f ? PsBlend : 0));
	return g.read();
}

/*! The ball: a band across the body that turns with "StripeTransform", so it keeps pointing
 * along the heading while the ball rolls; "Transparency" fades the whole ball.
 */
Ref<render::ShaderGraph> ballGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op(L"VertexOutput", { { L"Input", p.clip } });
	const int32_t stripe = g.node(L"Uniform", uniform(L"StripeTransform", L"PtMatrix"));
	const int32_t turned = g.op(L"Transform", { { L"Input", p.object }, { L"Transform", stripe } });
	const int32_t across = g.op(L"Swizzle", { { L"Input", turned } }, L"<swizzle>x</swizzle>");
	const int32_t interpolated = g.op(L"Interpolator", { { L"Input", across } });
	const int32_t distance = g.op(L"Abs", { { L"Input", interpolated } });
	const int32_t scaled = g.op(L"Mul", { { L"Input1", distance }, { L"Input2", g.node(L"Scalar", L"<value>12</value>") } });
	const int32_t band = g.op(L"Clamp", { { L"Input", scaled } }, L"<min>0</min><max>1</max>");
	const int32_t body = g.node(L"Vector", vec(0.95f, 0.55f, 0.1f, 0.0f));
	const int32_t stripeColour = g.node(L"Vector", vec(0.15f, 0.15f, 0.2f, 0.0f));
	const int32_t colour = g.op(L"Lerp", { { L"Input1", stripeColour }, { L"Input2", body }, { L"Blend", band } });
	const int32_t shaded = g.op(L"Mul", { { L"Input1", colour }, { L"Input2", diffuseShade(g) } });
	const int32_t transparency = g.node(L"Uniform", uniform(L"Transparency", L"PtScalar"));
	const int32_t alpha = g.op(L"Sub", { { L"Input1", g.node(L"Scalar", L"<value>1</value>") }, { L"Input2", transparency } });
	const int32_t alphaVector = g.op(L"Mul", { { L"Input1", g.node(L"Vector", vec(0.0f, 0.0f, 0.0f, 1.0f)) }, { L"Input2", alpha } });
	const int32_t rgba = g.op(L"Add", { { L"Input1", shaded }, { L"Input2", alphaVector } });
	g.op(L"PixelOutput", { { L"Input", rgba } }, pixelStates(L"Default", PsBlend));
	return g.read();
}

/*! The trail: each vertex takes the trail point its second coordinate numbers from
 * "TrailPositions" (world space) and moves sideways by "Width" times its first coordinate;
 * it fades toward the tail.
 */
Ref<render::ShaderGraph> trailGraph()
{
	ShaderGraphWriter g;
	const int32_t vertex = g.node(L"VertexInput", L"<name>Position</name><usage>DuPosition</usage><type>DtFloat2</type>");
	const int32_t index = g.op(L"Swizzle", { { L"Input", vertex } }, L"<swizzle>y</swizzle>");
	const int32_t point = g.op(L"IndexedUniform", { { L"Index", index } }, uniform(L"TrailPositions", L"PtVector") + L"<length>21</length>");
	const int32_t side = g.op(L"Swizzle", { { L"Input", vertex } }, L"<swizzle>x000</swizzle>");
	const int32_t width = g.node(L"Uniform", uniform(L"Width", L"PtScalar"));
	const int32_t offset = g.op(L"Mul", { { L"Input1", side }, { L"Input2", width } });
	const int32_t moved = g.op(L"Add", { { L"Input1", point }, { L"Input2", offset } });
	const int32_t placed = g.op(L"Swizzle", { { L"Input", moved } }, L"<swizzle>xyz1</swizzle>");
	const int32_t view = g.node(L"Uniform", uniform(L"View", L"PtMatrix"));
	const int32_t projection = g.node(L"Uniform", uniform(L"Projection", L"PtMatrix"));
	const int32_t viewPosition = g.op(L"Transform", { { L"Input", placed }, { L"Transform", view } });
	const int32_t clip = g.op(L"Transform", { { L"Input", viewPosition }, { L"Transform", projection } });
	g.op(L"VertexOutput", { { L"Input", clip } });
	const int32_t along = g.op(L"Mul", { { L"Input1", index }, { L"Input2", g.node(L"Scalar", L"<value>0.05</value>") } });
	const int32_t fade = g.op(L"Sub", { { L"Input1", g.node(L"Scalar", L"<value>1</value>") }, { L"Input2", along } });
	const int32_t interpolated = g.op(L"Interpolator", { { L"Input", fade } });
	const int32_t alpha = g.op(L"Mul", { { L"Input1", g.node(L"Vector", vec(0.0f, 0.0f, 0.0f, 0.6f)) }, { L"Input2", interpolated } });
	const int32_t rgba = g.op(L"Add", { { L"Input1", g.node(L"Vector", vec(1.0f, 0.9f, 0.6f, 0.0f)) }, { L"Input2", alpha } });
	g.op(L"PixelOutput", { { L"Input", rgba } }, pixelStates(L"Default", PsBlend | PsNoCull));
	return g.read();
}

//! The menu screen: the movie drawn into "MovieTexture", mapped by the mesh's texture coordinates.
Ref<render::ShaderGraph> movieScreenGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op(L"VertexOutput", { { L"Input", p.clip } });
	const int32_t uv = g.node(L"VertexInput", L"<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>");
	const int32_t interpolated = g.op(L"Interpolator", { { L"Input", uv } });
	const int32_t texture = g.node(L"Uniform", uniform(L"MovieTexture", L"PtTexture"));
	const int32_t sample = g.op(L"Sampler", { { L"Texture", texture }, { L"TexCoord", interpolated } }, L"<addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	g.op(L"PixelOutput", { { L"Input", sample } }, pixelStates(L"Default"));
	return g.read();
}

//! The blur step of the post-processing: the frame, darkened toward its edges as "FxBlur" rises.
Ref<render::ShaderGraph> blurGraph()
{
	ShaderGraphWriter g;
	// The screen renderer's quad: clip-space corners and their texture coordinates.
	const int32_t position = g.node(L"VertexInput", L"<name>Position</name><usage>DuPosition</usage><type>DtFloat2</type>");
	const int32_t clip = g.op(L"Swizzle", { { L"Input", position } }, L"<swizzle>xy01</swizzle>");
	g.op(L"VertexOutput", { { L"Input", clip } });
	const int32_t texCoord = g.node(L"VertexInput", L"<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>");
	const int32_t uv = g.op(L"Interpolator", { { L"Input", texCoord } });
	const int32_t source = g.node(L"Uniform", uniform(L"SourceTexture", L"PtTexture"));
	const int32_t frame = g.op(L"Sampler", { { L"Texture", source }, { L"TexCoord", uv } }, L"<addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	const int32_t blur = g.node(L"Uniform", uniform(L"FxBlur", L"PtScalar"));
	const int32_t dim = g.op(L"Sub", { { L"Input1", g.node(L"Scalar", L"<value>1</value>") }, { L"Input2", g.op(L"Mul", { { L"Input1", blur }, { L"Input2", g.node(L"Scalar", L"<value>0.5</value>") } }) } });
	const int32_t rgba = g.op(L"Mul", { { L"Input1", frame }, { L"Input2", dim } });
	g.op(L"PixelOutput", { { L"Input", rgba } }, pixelStates(L"Default", PsNoDepth | PsNoCull));
	return g.read();
}

/*! The shadow mask: each pixel's view position from the depth map and the far corners of the
 * view, carried into the light's clip space by "ViewToLight" and compared with the shadow map
 * (both hold depth as z over w); 1 lit, 0 in shadow.
 */
Ref<render::ShaderGraph> shadowMaskGraph()
{
	ShaderGraphWriter g;
	const int32_t position = g.node(L"VertexInput", L"<name>Position</name><usage>DuPosition</usage><type>DtFloat2</type>");
	g.op(L"VertexOutput", { { L"Input", g.op(L"Swizzle", { { L"Input", position } }, L"<swizzle>xy01</swizzle>") } });
	const int32_t texCoord = g.node(L"VertexInput", L"<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>");
	const int32_t uv = g.op(L"Interpolator", { { L"Input", texCoord } });
	const int32_t u = g.op(L"Swizzle", { { L"Input", uv } }, L"<swizzle>x</swizzle>");
	const int32_t v = g.op(L"Swizzle", { { L"Input", uv } }, L"<swizzle>y</swizzle>");

	const int32_t topLeft = g.node(L"Uniform", uniform(L"ViewEdgeTopLeft", L"PtVector"));
	const int32_t topRight = g.node(L"Uniform", uniform(L"ViewEdgeTopRight", L"PtVector"));
	const int32_t bottomLeft = g.node(L"Uniform", uniform(L"ViewEdgeBottomLeft", L"PtVector"));
	const int32_t bottomRight = g.node(L"Uniform", uniform(L"ViewEdgeBottomRight", L"PtVector"));
	const int32_t top = g.op(L"Lerp", { { L"Input1", topLeft }, { L"Input2", topRight }, { L"Blend", u } });
	const int32_t bottom = g.op(L"Lerp", { { L"Input1", bottomLeft }, { L"Input2", bottomRight }, { L"Blend", u } });
	const int32_t edge = g.op(L"Lerp", { { L"Input1", top }, { L"Input2", bottom }, { L"Blend", v } });

	const int32_t depthMap = g.node(L"Uniform", uniform(L"Depth", L"PtTexture"));
	const int32_t depthSample = g.op(L"Sampler", { { L"Texture", depthMap }, { L"TexCoord", uv } },
		L"<minFilter>FtPoint</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtPoint</magFilter><addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	const int32_t depth = g.op(L"Swizzle", { { L"Input", depthSample } }, L"<swizzle>x</swizzle>");
	const int32_t farZ = g.op(L"Swizzle", { { L"Input", edge } }, L"<swizzle>z</swizzle>");
	const int32_t scale = g.op(L"Div", { { L"Input1", depth }, { L"Input2", farZ } });
	const int32_t viewPosition = g.op(L"Swizzle", { { L"Input", g.op(L"Mul", { { L"Input1", edge }, { L"Input2", scale } }) } }, L"<swizzle>xyz1</swizzle>");

	const int32_t viewToLight = g.node(L"Uniform", uniform(L"ViewToLight", L"PtMatrix"));
	const int32_t light = g.op(L"Transform", { { L"Input", viewPosition }, { L"Transform", viewToLight } });
	const int32_t lightW = g.op(L"Swizzle", { { L"Input", light } }, L"<swizzle>w</swizzle>");
	const int32_t lightDepth = g.op(L"Div", { { L"Input1", g.op(L"Swizzle", { { L"Input", light } }, L"<swizzle>z</swizzle>") }, { L"Input2", lightW } });
	const int32_t lightXy = g.op(L"Div", { { L"Input1", g.op(L"Swizzle", { { L"Input", light } }, L"<swizzle>xy</swizzle>") }, { L"Input2", lightW } });
	const int32_t lightUv = g.op(L"MulAdd", { { L"Input1", lightXy }, { L"Input2", g.op(L"Swizzle", { { L"Input", g.node(L"Vector", vec(0.5f, -0.5f, 0.0f, 0.0f)) } }, L"<swizzle>xy</swizzle>") },
		{ L"Input3", g.op(L"Swizzle", { { L"Input", g.node(L"Vector", vec(0.5f, 0.5f, 0.0f, 0.0f)) } }, L"<swizzle>xy</swizzle>") } });

	const int32_t shadowMap = g.node(L"Uniform", uniform(L"ShadowMap", L"PtTexture"));
	const int32_t shadowSample = g.op(L"Sampler", { { L"Texture", shadowMap }, { L"TexCoord", lightUv } },
		L"<minFilter>FtPoint</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtPoint</magFilter><addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	const int32_t occluder = g.op(L"Swizzle", { { L"Input", shadowSample } }, L"<swizzle>x</swizzle>");
	const int32_t bias = g.op(L"Swizzle", { { L"Input", g.node(L"Uniform", uniform(L"ShadowMapSizeAndBias", L"PtVector")) } }, L"<swizzle>y</swizzle>");
	const int32_t difference = g.op(L"Add", { { L"Input1", g.op(L"Sub", { { L"Input1", occluder }, { L"Input2", lightDepth } }) }, { L"Input2", bias } });
	const int32_t steep = g.op(L"Mul", { { L"Input1", difference }, { L"Input2", g.node(L"Scalar", L"<value>10000</value>") } });
	const int32_t lit = g.op(L"Clamp", { { L"Input", steep } }, L"<min>0</min><max>1</max>");
	const int32_t mask = g.op(L"Swizzle", { { L"Input", lit } }, L"<swizzle>xxxx</swizzle>");
	g.op(L"PixelOutput", { { L"Input", mask } }, pixelStates(L"Default", PsWriteAlpha | PsNoDepth | PsNoCull));
	return g.read();
}

Ref<render::ShaderResource> shaderOf(const std::vector<std::pair<std::wstring, Ref<render::ShaderGraph>>>& techniques)
{
	Ref<render::ShaderResource> resource = new render::ShaderResource();
	for (const auto& [name, graph] : techniques)
	{
		if (!graph)
			return nullptr;
		render::ShaderResource::Technique technique;
		technique.name = name;
		render::ShaderResource::Combination combination;
		combination.program = graph;
		technique.combinations.push_back(combination);
		resource->techniques().push_back(technique);
	}
	return resource;
}

//! A surface seen by the world renderer: lit colour, depth and shadow.
Ref<render::ShaderResource> surface(Ref<render::ShaderGraph> colour)
{
	return shaderOf({ { L"Default", colour }, { L"Depth", depthGraph() }, { L"Shadow", shadowGraph() } });
}

}

Guid ShaderContent::guid(Id id)
{
	return guids::make(guids::AreaShader, uint16_t(id));
}

bool ShaderContent::write(ContentDatabase& database)
{
	const struct
	{
		const wchar_t* path;
		Id id;
		Ref<render::ShaderResource> resource;
	} shaders[] = {
		{ L"Shaders/BlockNormal", BlockNormal, surface(litGraph({ 0.55f, 0.75f, 0.4f, 1.0f })) },
		{ L"Shaders/BlockIce", BlockIce, surface(litGraph({ 0.7f, 0.9f, 1.0f, 1.0f })) },
		{ L"Shaders/BlockGhost", BlockGhost, surface(litGraph({ 0.6f, 0.8f, 1.0f, 0.45f })) },
		{ L"Shaders/BlockBroken", BlockBroken, surface(litGraph({ 0.6f, 0.45f, 0.3f, 1.0f })) },
		{ L"Shaders/Flower", Flower, surface(litGraph({ 1.0f, 0.85f, 0.1f, 1.0f })) },
		{ L"Shaders/Goal", Goal, surface(litGraph({ 1.0f, 0.6f, 0.9f, 1.0f })) },
		{ L"Shaders/ButtonOn", ButtonOn, surface(litGraph({ 0.2f, 0.9f, 0.3f, 1.0f })) },
		{ L"Shaders/ButtonOff", ButtonOff, surface(litGraph({ 0.8f, 0.2f, 0.2f, 1.0f })) },
		{ L"Shaders/Ball", Ball, surface(ballGraph()) },
		{ L"Shaders/BallDeath", BallDeath, surface(litGraph({ 0.95f, 0.55f, 0.1f, 0.6f })) },
		{ L"Shaders/Trail", Trail, shaderOf({ { L"Default", trailGraph() } }) },
		{ L"Shaders/MovieScreen", MovieScreen, surface(movieScreenGraph()) },
		{ L"Shaders/Ground", Ground, surface(litGraph({ 0.35f, 0.5f, 0.3f, 1.0f })) },
		{ L"Shaders/PostProcess/Blur", Blur, shaderOf({ { L"Default", blurGraph() } }) },
		{ L"Shaders/PostProcess/ShadowMask", ShadowMask, shaderOf({ { L"Default", shadowMaskGraph() } }) },
	};
	for (const auto& shader : shaders)
	{
		if (!shader.resource || !database.store(shader.path, guid(shader.id), shader.resource))
			return false;
	}
	return true;
}

}
