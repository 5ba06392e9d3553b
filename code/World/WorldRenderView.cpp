/*
 * Turns the state of one render pass into shader parameters. Callers fill a view through its
 * setters; two public writers then emit it, one for the whole view with an identity world matrix
 * and one for a single object with the lights picked for it. Both use the same private helpers in
 * the same order: switches, matrices, light arrays, textures. Techniques other than the default
 * get only the matrix part, which also carries time, view size, eye and view distances.
 */
#include "Render/Context/ProgramParameters.h"
#include "Render/ParameterHandle.h"
#include "World/WorldRenderView.h"

namespace korvane::world
{
namespace
{

// Resolved once for the process; the registry hands out the same handle for a name every time.
struct Handles
{
	// The constructor stores this as the starting technique, and both writers compare m_technique
	// with it to decide whether lighting and textures are sent.
	int32_t techniqueDefault = render::getParameterHandle(L"Default");
	int32_t projection = render::getParameterHandle(L"Projection");
	int32_t view = render::getParameterHandle(L"View");
	int32_t viewPrevious = render::getParameterHandle(L"ViewPrevious");
	int32_t viewDistance = render::getParameterHandle(L"ViewDistance");
	int32_t viewSize = render::getParameterHandle(L"ViewSize");
	int32_t world = render::getParameterHandle(L"World");
	int32_t worldInverse = render::getParameterHandle(L"WorldInverse");
	int32_t worldPrevious = render::getParameterHandle(L"WorldPrevious");
	int32_t eyePosition = render::getParameterHandle(L"EyePosition");
	int32_t lightEnableComplex = render::getParameterHandle(L"LightEnableComplex");
	int32_t lightPositionAndType = render::getParameterHandle(L"LightPositionAndType");
	int32_t lightDirectionAndRange = render::getParameterHandle(L"LightDirectionAndRange");
	int32_t lightSunColor = render::getParameterHandle(L"LightSunColor");
	int32_t lightBaseColor = render::getParameterHandle(L"LightBaseColor");
	int32_t lightShadowColor = render::getParameterHandle(L"LightShadowColor");
	int32_t shadowEnable = render::getParameterHandle(L"ShadowEnable");
	int32_t shadowMask = render::getParameterHandle(L"ShadowMask");
	int32_t shadowMaskSize = render::getParameterHandle(L"ShadowMaskSize");
	int32_t depthEnable = render::getParameterHandle(L"DepthEnable");
	int32_t depthMap = render::getParameterHandle(L"DepthMap");
	int32_t time = render::getParameterHandle(L"Time");
};

const Handles& handles()
{
	// Built on the first call, not during static initialisation; C++ makes the initialisation of a
	// function-local static thread-safe.
	static const Handles s_handles;
	return s_handles;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.WorldRenderView", WorldRenderView, Object)

WorldRenderView::WorldRenderView()
:	m_technique(handles().techniqueDefault)
{
}

void WorldRenderView::setView(const Matrix44& view)
{
	// Assigning m_view first would make both matrices equal and lose the motion between them. A
	// second call with the same matrix has that effect too.
	m_viewPrevious = m_view;
	m_view = view;
}

void WorldRenderView::setViewSize(float width, float height)
{
	m_viewSize[0] = width;
	m_viewSize[1] = height;
}

void WorldRenderView::addLight(const Light& light)
{
	if (m_lightCount < MaxLightCount)
		m_lights[m_lightCount++] = light;
}

void WorldRenderView::setShadowMask(render::ISimpleTexture* shadowMask)
{
	m_shadowMask = shadowMask;
	// A mask 512 pixels wide gives 0.5 / 512, about 0.00098. The value left after a null mask does
	// not reach the shaders, because setTextureParameters sends it only along with a mask.
	if (shadowMask)
		m_shadowMaskSize = 0.5f / float(shadowMask->getWidth());
}

void WorldRenderView::setDepthMap(render::ISimpleTexture* depthMap)
{
	m_depthMap = depthMap;
}

void WorldRenderView::setTimes(float time, float deltaTime, float interval)
{
	m_time = time;
	m_deltaTime = deltaTime;
	m_interval = interval;
}

void WorldRenderView::setProgramParameters(render::ProgramParameters* programParams) const
{
	const Handles& h = handles();
	const bool defaultTechnique = m_technique == h.techniqueDefault;

	if (defaultTechnique)
	{
		// Only a single directional light counts as simple. A lone point light, several lights or
		// no light at all set the complex switch.
		const bool simple = m_lightCount == 1 && m_lights[0].type == LtDirectional;
		setSwitches(programParams, !simple);
	}

	setMatrixParameters(programParams, Matrix44::identity(), Matrix44::identity());

	if (defaultTechnique)
	{
		const Light* lights[MaxLightCount];
		for (int32_t i = 0; i < m_lightCount; ++i)
			lights[i] = &m_lights[i];
		setLightArrays(programParams, lights, m_lightCount, false);
		setTextureParameters(programParams);
	}
}

void WorldRenderView::setObjectProgramParameters(render::ProgramParameters* programParams, const Matrix44& world,
	const Matrix44& worldPrevious, const Aabb& boundingBox) const
{
	const Handles& h = handles();
	const bool defaultTechnique = m_technique == h.techniqueDefault;

	const Light* lights[MaxLightCount];
	int32_t lightCount = 0;
	if (defaultTechnique)
	{
		// Half the box diagonal: a box from (-1, -1, -1) to (1, 1, 1) gives about 1.73. An empty
		// box counts as a point.
		const float radius = boundingBox.empty() ? 0.0f : length3((boundingBox.mx - boundingBox.mn) * SimdScalar(0.5f));
		const Vector4& position = world.getRow(3);

		// Every sun first, then the point lights whose range reaches the object's bounding sphere, each in view order.
		int32_t directionalCount = 0;
		// A light has one type and so enters the list through at most one of the two loops;
		// lightCount cannot exceed m_lightCount, and the array of MaxLightCount pointers is
		// enough.
		for (int32_t i = 0; i < m_lightCount; ++i)
		{
			if (m_lights[i].type == LtDirectional)
			{
				lights[lightCount++] = &m_lights[i];
				++directionalCount;
			}
		}
		int32_t pointCount = 0;
		for (int32_t i = 0; i < m_lightCount; ++i)
		{
			const Light& light = m_lights[i];
			// Subtracting the radius measures from the sphere's surface: with range 10 and radius
			// 1.73, a light 11.5 away is kept (9.77 <= 10) and one 12 away is dropped (10.27).
			if (light.type == LtPoint && length4(position - light.position) - radius <= light.range.x)
			{
				lights[lightCount++] = &light;
				++pointCount;
			}
		}

		// One sun, or no light in reach, stays simple; a point light in reach or a second sun
		// needs the complex path.
		setSwitches(programParams, pointCount > 0 || directionalCount > 1);
	}

	setMatrixParameters(programParams, world, worldPrevious);

	if (defaultTechnique)
	{
		setLightArrays(programParams, lights, lightCount, true);
		setTextureParameters(programParams);
	}
}

void WorldRenderView::setSwitches(render::ProgramParameters* programParams, bool complexLighting) const
{
	const Handles& h = handles();
	programParams->setBooleanParameter(h.lightEnableComplex, complexLighting);
	programParams->setBooleanParameter(h.shadowEnable, bool(m_shadowMask));
	programParams->setBooleanParameter(h.depthEnable, bool(m_depthMap));
}

void WorldRenderView::setMatrixParameters(render::ProgramParameters* programParams, const Matrix44& world, const Matrix44& worldPrevious) const
{
	const Handles& h = handles();
	const float width = m_viewSize[0];
	const float height = m_viewSize[1];

	programParams->setFloatParameter(h.time, m_time);
	programParams->setMatrixParameter(h.projection, m_projection);
	programParams->setMatrixParameter(h.view, m_view);
	programParams->setMatrixParameter(h.viewPrevious, m_viewPrevious);
	programParams->setMatrixParameter(h.world, world);
	// The cofactor inverse gives the identity for a singular matrix.
	programParams->setMatrixParameter(h.worldInverse, world.inverse());
	programParams->setMatrixParameter(h.worldPrevious, worldPrevious);
	// The zero guards matter for a view whose size was never set, such as the shadow view the
	// renderer builds. A size of 1280 by 720 gives (1280, 720, 0.00078, 0.00139).
	programParams->setVectorParameter(h.viewSize, Vector4(width, height, width != 0.0f ? 1.0f / width : 0.0f, height != 0.0f ? 1.0f / height : 0.0f));
	programParams->setVectorParameter(h.eyePosition, m_eyePosition);
	programParams->setVectorParameter(h.viewDistance,
		Vector4(m_viewFrustum.getNearZ(), m_viewFrustum.getFarZ(), m_cullFrustum.getNearZ(), m_cullFrustum.getFarZ()));
}

void WorldRenderView::setLightArrays(render::ProgramParameters* programParams, const Light* const* lights, int32_t count,
	bool objectForm) const
{
	const Handles& h = handles();
	Vector4 positionAndType[MaxLightCount];
	Vector4 directionAndRange[MaxLightCount];
	Vector4 sunColor[MaxLightCount];
	Vector4 baseColor[MaxLightCount];
	Vector4 shadowColor[MaxLightCount];

	for (int32_t i = 0; i < count; ++i)
	{
		const Light& light = *lights[i];
		const float range = light.range.x;
		// The view form passes each light's own type value and all its fields. The object form
		// writes fixed codes, 1 for a sun and 2 for a point light, and zeroes what that kind does
		// not use: position and range for a sun, direction for a point light.
		if (!objectForm)
		{
			positionAndType[i] = Vector4(light.position.x, light.position.y, light.position.z, float(light.type));
			directionAndRange[i] = Vector4(light.direction.x, light.direction.y, light.direction.z, range);
		}
		else if (light.type == LtDirectional)
		{
			positionAndType[i] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
			directionAndRange[i] = Vector4(light.direction.x, light.direction.y, light.direction.z, 0.0f);
		}
		else
		{
			positionAndType[i] = Vector4(light.position.x, light.position.y, light.position.z, 2.0f);
			directionAndRange[i] = Vector4(0.0f, 0.0f, 0.0f, range);
		}
		sunColor[i] = light.sunColor;
		baseColor[i] = light.baseColor;
		shadowColor[i] = light.shadowColor;
	}

	programParams->setVectorArrayParameter(h.lightPositionAndType, positionAndType, MaxLightCount);
	programParams->setVectorArrayParameter(h.lightDirectionAndRange, directionAndRange, MaxLightCount);
	programParams->setVectorArrayParameter(h.lightSunColor, sunColor, MaxLightCount);
	programParams->setVectorArrayParameter(h.lightBaseColor, baseColor, MaxLightCount);
	programParams->setVectorArrayParameter(h.lightShadowColor, shadowColor, MaxLightCount);
}

void WorldRenderView::setTextureParameters(render::ProgramParameters* programParams) const
{
	const Handles& h = handles();
	// A null texture writes nothing; the shadowEnable and depthEnable switches sent by setSwitches
	// tell the shader that it is absent.
	if (m_shadowMask)
	{
		programParams->setTextureParameter(h.shadowMask, m_shadowMask);
		programParams->setFloatParameter(h.shadowMaskSize, m_shadowMaskSize);
	}
	if (m_depthMap)
		programParams->setTextureParameter(h.depthMap, m_depthMap);
}

}
