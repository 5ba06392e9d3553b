/*
 * Builds shader graphs node by node, wraps them as shader resources and stores them in the content
 * database. Each graph function fills its own ShaderGraphWriter, whose calls return node handles
 * that later calls take as inputs, and ends with a vertex output, a pixel output and build. Shared
 * helpers supply the position transforms, the shading and the pixel states; shaderOf then names
 * the techniques, and surface adds the depth and shadow passes. Uniform names are the link to the
 * code that sets them, so renaming one here breaks that link.
 */
#include "Tools/ContentBuilder/ShaderContent.h"

#include <string>
#include "Render/Resource/ShaderResource.h"
#include "Render/Shader/ShaderGraph.h"
#include "Tools/Content/ShaderGraphWriter.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"

using namespace korvane;
using korvane::content::ShaderGraphWriter;

namespace game::content
{
namespace
{

struct Rgba
{
	float r, g, b, a;
};

// Makes the XML member that ties an output node to a technique. The name goes in as it stands, so
// it must hold no markup characters.
std::string technique(const char* name)
{
	return std::string("<technique>") + name + "</technique>";
}

//! Render states of a pixel output, written in the order the node stores them.
enum PixelState : uint32_t
{
	PsBlend = 1,
	PsWriteAlpha = 2,
	PsNoCull = 4,
	PsNoDepth = 8
};

std::string pixelStates(const char* name, uint32_t states = 0)
{
	// The tests below follow the order of the node's members, not of the enum's bits, so a new
	// state belongs at its member's place. With no states set, only the technique is written and
	// the node's defaults stand for the rest.
	std::string members = technique(name);
	if (states & PsNoCull)
		members += "<cullMode>CmNever</cullMode>";
	// Source times its alpha plus destination times the remainder: at alpha 0.45 the surface gives
	// 45 percent of the result and what lies behind it 55.
	if (states & PsBlend)
		members += "<blendEnable>true</blendEnable><blendSource>BfSourceAlpha</blendSource><blendDestination>BfOneMinusSourceAlpha</blendDestination>";
	if (states & PsWriteAlpha)
		members += "<colorWriteMask><red>true</red><green>true</green><blue>true</blue><alpha>true</alpha></colorWriteMask>";
	if (states & PsNoDepth)
		members += "<depthEnable>false</depthEnable>";
	// See-through surfaces test depth but do not write it.
	if (states & (PsBlend | PsNoDepth))
		members += "<depthWriteEnable>false</depthWriteEnable>";
	return members;
}

//! The object position in clip space and in view space, for a graph of one technique.
struct Positions
{
	// These are node handles, not coordinates, and mean something only to the writer that made
	// them.
	int32_t object;
	int32_t view;
	int32_t clip;
};

Positions transformPosition(ShaderGraphWriter& g)
{
	const int32_t position = g.node("VertexInput", "<name>Position</name><usage>DuPosition</usage><type>DtFloat3</type>");
	const int32_t world = g.uniform("World", "PtMatrix");
	const int32_t view = g.uniform("View", "PtMatrix");
	const int32_t projection = g.uniform("Projection", "PtMatrix");
	// The matrices are applied one at a time because the view-space position is needed too:
	// depthGraph reads its z.
	const int32_t worldPosition = g.op("Transform", { { "Input", position }, { "Transform", world } });
	const int32_t viewPosition = g.op("Transform", { { "Input", worldPosition }, { "Transform", view } });
	const int32_t clipPosition = g.op("Transform", { { "Input", viewPosition }, { "Transform", projection } });
	return { position, viewPosition, clipPosition };
}

//! Light from a fixed direction over a floor of ambient light: the shade as a scalar in the pixel stage.
int32_t diffuseShade(ShaderGraphWriter& g)
{
	const int32_t normal = g.node("VertexInput", "<name>Normal</name><usage>DuNormal</usage><type>DtFloat3</type>");
	const int32_t world = g.uniform("World", "PtMatrix");
	const int32_t worldNormal = g.op("Transform", { { "Input", normal }, { "Transform", world } });
	const int32_t interpolated = g.op("Interpolator", { { "Input", worldNormal } });
	// Interpolating between unit normals shortens them, so the length is restored per pixel before
	// the dot product.
	const int32_t unit = g.op("Normalize", { { "Input", interpolated } });
	// Close to unit length (the squares add up to about 1.003), so the dot product serves as the
	// cosine of the angle to the light.
	const int32_t light = g.vector(0.37f, 0.82f, 0.44f, 0.0f);
	const int32_t dot = g.op("Dot", { { "Input1", unit }, { "Input2", light } });
	const int32_t zero = g.node("Scalar", "<value>0</value>");
	// A surface turned away has a negative dot product, which would pull the shade below the
	// ambient floor.
	const int32_t lit = g.op("Max", { { "Input1", dot }, { "Input2", zero } });
	const int32_t diffuse = g.op("Mul", { { "Input1", lit }, { "Input2", g.node("Scalar", "<value>0.65</value>") } });
	// The two weights add up to 1: facing the light gives about 1, a dot product of 0.5 gives
	// 0.675, and facing away gives 0.35.
	return g.op("Add", { { "Input1", diffuse }, { "Input2", g.node("Scalar", "<value>0.35</value>") } });
}

//! "Depth": view-space depth in every channel.
Ref<render::ShaderGraph> depthGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op("VertexOutput", { { "Input", p.clip } }, technique("Depth"));
	// This is plain view-space z, not z over w. shadowMaskGraph scales its view corners on that
	// understanding, so the two must change together.
	const int32_t depth = g.swizzle(p.view, "zzzz");
	const int32_t interpolated = g.op("Interpolator", { { "Input", depth } });
	g.op("PixelOutput", { { "Input", interpolated } }, pixelStates("Depth", PsWriteAlpha));
	return g.build();
}

//! "Shadow": depth from the light (the shadow pass sets the light's view and projection), z over w.
Ref<render::ShaderGraph> shadowGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op("VertexOutput", { { "Input", p.clip } }, technique("Shadow"));
	// Clip z and w are interpolated undivided and divided per pixel, since their quotient does not
	// vary linearly over a surface under perspective. shadowMaskGraph forms the same quotient to
	// compare with.
	const int32_t clip = g.op("Interpolator", { { "Input", p.clip } });
	const int32_t z = g.swizzle(clip, "zzzz");
	const int32_t w = g.swizzle(clip, "wwww");
	const int32_t depth = g.op("Div", { { "Input1", z }, { "Input2", w } });
	g.op("PixelOutput", { { "Input", depth } }, pixelStates("Shadow", PsWriteAlpha));
	return g.build();
}

//! "Default" of a plain lit surface of one colour.
Ref<render::ShaderGraph> litGraph(const Rgba& colour)
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op("VertexOutput", { { "Input", p.clip } });
	const int32_t shade = diffuseShade(g);
	// The colour carries 0 in w, so shading leaves alpha at 0 and the next node adds the opacity
	// unshaded: an alpha of 0.45 stays 0.45 in full light and in the dark.
	const int32_t rgb = g.op("Mul", { { "Input1", g.vector(colour.r, colour.g, colour.b, 0.0f) }, { "Input2", shade } });
	const int32_t rgba = g.op("Add", { { "Input1", rgb }, { "Input2", g.vector(0.0f, 0.0f, 0.0f, colour.a) } });
	// Only an alpha below 1 turns blending on, and with it the depth write off. Of the colours in
	// write these are BlockGhost (0.45) and BallDeath (0.6).
	g.op("PixelOutput", { { "Input", rgba } }, pixelStates("Default", colour.a < 1.0f ? uint32_t(PsBlend) : 0u));
	return g.build();
}

/*! The ball: a band across the body that turns with "StripeTransform", so it keeps pointing
 * along the heading while the ball rolls; "Transparency" fades the whole ball.
 */
Ref<render::ShaderGraph> ballGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op("VertexOutput", { { "Input", p.clip } });
	const int32_t stripe = g.uniform("StripeTransform", "PtMatrix");
	// Starts from the object-space position, so World has no say in the band: StripeTransform
	// alone decides which part of the mesh it covers.
	const int32_t turned = g.op("Transform", { { "Input", p.object }, { "Transform", stripe } });
	const int32_t across = g.swizzle(turned, "x");
	const int32_t interpolated = g.op("Interpolator", { { "Input", across } });
	// Taken per pixel on purpose: taken per vertex, an edge from x = -0.1 to 0.1 would hold 0.1
	// all along and lose the band in its middle.
	const int32_t distance = g.op("Abs", { { "Input", interpolated } });
	// The blend is the distance times 12, held to 1: all stripe at 0, about half at 0.042, and all
	// body from about 0.083 outwards.
	const int32_t scaled = g.op("Mul", { { "Input1", distance }, { "Input2", g.node("Scalar", "<value>12</value>") } });
	const int32_t band = g.op("Clamp", { { "Input", scaled } }, "<min>0</min><max>1</max>");
	const int32_t body = g.vector(0.95f, 0.55f, 0.1f, 0.0f);
	const int32_t stripeColour = g.vector(0.15f, 0.15f, 0.2f, 0.0f);
	const int32_t colour = g.op("Lerp", { { "Input1", stripeColour }, { "Input2", body }, { "Blend", band } });
	const int32_t shaded = g.op("Mul", { { "Input1", colour }, { "Input2", diffuseShade(g) } });
	const int32_t transparency = g.uniform("Transparency", "PtScalar");
	// Transparency runs opposite to alpha: 0 leaves the ball opaque, 0.25 gives alpha 0.75, and 1
	// makes it vanish.
	const int32_t alpha = g.op("Sub", { { "Input1", g.node("Scalar", "<value>1</value>") }, { "Input2", transparency } });
	const int32_t alphaVector = g.op("Mul", { { "Input1", g.vector(0.0f, 0.0f, 0.0f, 1.0f) }, { "Input2", alpha } });
	const int32_t rgba = g.op("Add", { { "Input1", shaded }, { "Input2", alphaVector } });
	// Blending stays on even for an opaque ball, because the state is fixed in the graph while the
	// uniform is known only when drawing.
	g.op("PixelOutput", { { "Input", rgba } }, pixelStates("Default", PsBlend));
	return g.build();
}

/*! The trail: each vertex takes the trail point its second coordinate numbers from
 * "TrailPositions" (world space) and moves sideways by "Width" times its first coordinate;
 * it fades toward the tail.
 */
Ref<render::ShaderGraph> trailGraph()
{
	ShaderGraphWriter g;
	const int32_t vertex = g.node("VertexInput", "<name>Position</name><usage>DuPosition</usage><type>DtFloat2</type>");
	const int32_t index = g.swizzle(vertex, "y");
	// Point numbers run from 0 to 20. The fade factor further down rests on the same count, so
	// change both together.
	const int32_t point = g.op("IndexedUniform", { { "Index", index } }, "<parameterName>TrailPositions</parameterName><type>PtVector</type><length>21</length>");
	// Only x is kept, so the sideways move is along the world's x axis: a first coordinate of -1
	// with Width 0.2 shifts the point by (-0.2, 0, 0).
	const int32_t side = g.swizzle(vertex, "x000");
	const int32_t width = g.uniform("Width", "PtScalar");
	const int32_t offset = g.op("Mul", { { "Input1", side }, { "Input2", width } });
	const int32_t moved = g.op("Add", { { "Input1", point }, { "Input2", offset } });
	// Sets w to 1 whatever the trail point holds there, so that the view matrix's translation
	// applies in full. No World matrix is needed, as the points are in world space already.
	const int32_t placed = g.swizzle(moved, "xyz1");
	const int32_t view = g.uniform("View", "PtMatrix");
	const int32_t projection = g.uniform("Projection", "PtMatrix");
	const int32_t viewPosition = g.op("Transform", { { "Input", placed }, { "Transform", view } });
	const int32_t clip = g.op("Transform", { { "Input", viewPosition }, { "Transform", projection } });
	g.op("VertexOutput", { { "Input", clip } });
	// 0.05 is one over 20, the last point's number: the fade is 1 at point 0, 0.5 at point 10 and
	// 0 at point 20. The 0.6 below then caps the alpha.
	const int32_t along = g.op("Mul", { { "Input1", index }, { "Input2", g.node("Scalar", "<value>0.05</value>") } });
	const int32_t fade = g.op("Sub", { { "Input1", g.node("Scalar", "<value>1</value>") }, { "Input2", along } });
	const int32_t interpolated = g.op("Interpolator", { { "Input", fade } });
	const int32_t alpha = g.op("Mul", { { "Input1", g.vector(0.0f, 0.0f, 0.0f, 0.6f) }, { "Input2", interpolated } });
	const int32_t rgba = g.op("Add", { { "Input1", g.vector(1.0f, 0.9f, 0.6f, 0.0f) }, { "Input2", alpha } });
	g.op("PixelOutput", { { "Input", rgba } }, pixelStates("Default", PsBlend | PsNoCull));
	return g.build();
}

//! The menu screen: the movie drawn into "MovieTexture", mapped by the mesh's texture coordinates.
Ref<render::ShaderGraph> movieScreenGraph()
{
	ShaderGraphWriter g;
	const Positions p = transformPosition(g);
	g.op("VertexOutput", { { "Input", p.clip } });
	const int32_t uv = g.node("VertexInput", "<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>");
	const int32_t interpolated = g.op("Interpolator", { { "Input", uv } });
	const int32_t texture = g.uniform("MovieTexture", "PtTexture");
	// Clamping keeps the movie's opposite edge from bleeding in where filtering reaches past the
	// border.
	const int32_t sample = g.op("Sampler", { { "Texture", texture }, { "TexCoord", interpolated } }, "<addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	// Seen from either side, so that the screen's facing does not depend on the scene's camera.
	g.op("PixelOutput", { { "Input", sample } }, pixelStates("Default", PsNoCull));
	return g.build();
}

//! The blur step of the post-processing: the frame, darkened toward its edges as "FxBlur" rises.
Ref<render::ShaderGraph> blurGraph()
{
	ShaderGraphWriter g;
	// The screen renderer's quad: clip-space corners and their texture coordinates.
	const int32_t position = g.node("VertexInput", "<name>Position</name><usage>DuPosition</usage><type>DtFloat2</type>");
	// The corners are in clip space already, so no matrix is applied; z becomes 0 and w 1.
	const int32_t clip = g.swizzle(position, "xy01");
	g.op("VertexOutput", { { "Input", clip } });
	const int32_t texCoord = g.node("VertexInput", "<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>");
	const int32_t uv = g.op("Interpolator", { { "Input", texCoord } });
	const int32_t source = g.uniform("SourceTexture", "PtTexture");
	const int32_t frame = g.op("Sampler", { { "Texture", source }, { "TexCoord", uv } }, "<addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	const int32_t blur = g.uniform("FxBlur", "PtScalar");
	// The factor is the same for each pixel: FxBlur 0 leaves the frame as it is, 0.5 gives 0.75 of
	// its brightness and 1 gives half.
	const int32_t dim = g.op("Sub", { { "Input1", g.node("Scalar", "<value>1</value>") }, { "Input2", g.op("Mul", { { "Input1", blur }, { "Input2", g.node("Scalar", "<value>0.5</value>") } }) } });
	const int32_t rgba = g.op("Mul", { { "Input1", frame }, { "Input2", dim } });
	// The quad has to cover the target whatever its depth buffer holds and whichever way the quad
	// winds.
	g.op("PixelOutput", { { "Input", rgba } }, pixelStates("Default", PsNoDepth | PsNoCull));
	return g.build();
}

/*! The shadow mask: each pixel's view position from the depth map and the far corners of the
 * view, carried into the light's clip space by "ViewToLight" and compared with the shadow map
 * (both hold depth as z over w); 1 lit, 0 in shadow.
 */
Ref<render::ShaderGraph> shadowMaskGraph()
{
	ShaderGraphWriter g;
	const int32_t position = g.node("VertexInput", "<name>Position</name><usage>DuPosition</usage><type>DtFloat2</type>");
	g.op("VertexOutput", { { "Input", g.swizzle(position, "xy01") } });
	const int32_t texCoord = g.node("VertexInput", "<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>");
	const int32_t uv = g.op("Interpolator", { { "Input", texCoord } });
	const int32_t u = g.swizzle(uv, "x");
	const int32_t v = g.swizzle(uv, "y");

	const int32_t topLeft = g.uniform("ViewEdgeTopLeft", "PtVector");
	const int32_t topRight = g.uniform("ViewEdgeTopRight", "PtVector");
	const int32_t bottomLeft = g.uniform("ViewEdgeBottomLeft", "PtVector");
	const int32_t bottomRight = g.uniform("ViewEdgeBottomRight", "PtVector");
	const int32_t top = g.op("Lerp", { { "Input1", topLeft }, { "Input2", topRight }, { "Blend", u } });
	const int32_t bottom = g.op("Lerp", { { "Input1", bottomLeft }, { "Input2", bottomRight }, { "Blend", u } });
	// Blends the four corners by u across and v down, so that (0, 0) gives the top left one. The
	// result is the far point on this pixel's view ray.
	const int32_t edge = g.op("Lerp", { { "Input1", top }, { "Input2", bottom }, { "Blend", v } });

	const int32_t depthMap = g.uniform("Depth", "PtTexture");
	// Point sampling, since a mix of two depths across an outline would be a depth at which no
	// surface lies.
	const int32_t depthSample = g.op("Sampler", { { "Texture", depthMap }, { "TexCoord", uv } },
		"<minFilter>FtPoint</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtPoint</magFilter><addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	const int32_t depth = g.swizzle(depthSample, "x");
	const int32_t farZ = g.swizzle(edge, "z");
	// Positions along one view ray grow in step with z. With the far corners at z 100, a depth of
	// 25 gives 0.25 and takes the far point (40, 20, 100) to (10, 5, 25).
	const int32_t scale = g.op("Div", { { "Input1", depth }, { "Input2", farZ } });
	const int32_t viewPosition = g.swizzle(g.op("Mul", { { "Input1", edge }, { "Input2", scale } }), "xyz1");

	const int32_t viewToLight = g.uniform("ViewToLight", "PtMatrix");
	const int32_t light = g.op("Transform", { { "Input", viewPosition }, { "Transform", viewToLight } });
	const int32_t lightW = g.swizzle(light, "w");
	const int32_t lightDepth = g.op("Div", { { "Input1", g.swizzle(light, "z") }, { "Input2", lightW } });
	const int32_t lightXy = g.op("Div", { { "Input1", g.swizzle(light, "xy") }, { "Input2", lightW } });
	// Maps clip space's -1 to 1 onto the texture's 0 to 1 and flips y, as v runs downwards: (-1,
	// 1) goes to (0, 0) and (1, -1) to (1, 1).
	const int32_t lightUv = g.op("MulAdd", { { "Input1", lightXy }, { "Input2", g.swizzle(g.vector(0.5f, -0.5f, 0.0f, 0.0f), "xy") },
		{ "Input3", g.swizzle(g.vector(0.5f, 0.5f, 0.0f, 0.0f), "xy") } });

	const int32_t shadowMap = g.uniform("ShadowMap", "PtTexture");
	const int32_t shadowSample = g.op("Sampler", { { "Texture", shadowMap }, { "TexCoord", lightUv } },
		"<minFilter>FtPoint</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtPoint</magFilter><addressU>AdClamp</addressU><addressV>AdClamp</addressV>");
	const int32_t occluder = g.swizzle(shadowSample, "x");
	const int32_t bias = g.swizzle(g.uniform("ShadowMapSizeAndBias", "PtVector"), "y");
	// A lit surface meets its own depth in the shadow map, so the difference is about 0 and
	// rounding could tip it either way; a positive bias tips it toward lit.
	const int32_t difference = g.op("Add", { { "Input1", g.op("Sub", { { "Input1", occluder }, { "Input2", lightDepth } }) }, { "Input2", bias } });
	// Turns the comparison into a nearly hard step: 0.0001 or more gives 1, 0.00005 gives 0.5, and
	// 0 or less gives 0.
	const int32_t steep = g.op("Mul", { { "Input1", difference }, { "Input2", g.node("Scalar", "<value>10000</value>") } });
	const int32_t lit = g.op("Clamp", { { "Input", steep } }, "<min>0</min><max>1</max>");
	const int32_t mask = g.swizzle(lit, "xxxx");
	g.op("PixelOutput", { { "Input", mask } }, pixelStates("Default", PsWriteAlpha | PsNoDepth | PsNoCull));
	return g.build();
}

// Gives each technique a single combination that holds its graph. One null graph makes the whole
// result null, which write treats as a failure.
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
	// The depth and shadow graphs place vertices with transformPosition, so the colour graph must
	// do the same, or the passes would disagree on where the surface lies. The trail places its
	// vertices its own way and so does not come through here.
	return shaderOf({ { L"Default", colour }, { L"Depth", depthGraph() }, { L"Shadow", shadowGraph() } });
}

}

Guid ShaderContent::guid(Id id)
{
	// The guid follows from the id's number, so renumbering the enum changes the guids that stored
	// content refers to.
	return guids::make(guids::AreaShader, uint16_t(id));
}

bool ShaderContent::write(ContentDatabase& database)
{
	// The table builds all its graphs before the loop stores the first shader.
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
		{ L"Shaders/BlockJump", BlockJump, surface(litGraph({ 1.0f, 0.55f, 0.15f, 1.0f })) },
		{ L"Shaders/BlockSwitch", BlockSwitch, surface(litGraph({ 0.55f, 0.3f, 0.85f, 1.0f })) },
	};
	for (const auto& shader : shaders)
	{
		// Stops at the first shader that could not be built or stored; those before it stay in the
		// database.
		if (!shader.resource || !database.store(shader.path, guid(shader.id), shader.resource))
			return false;
	}
	return true;
}

}
