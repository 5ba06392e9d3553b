#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>
#include <gtest/gtest.h>
#include "Common/RenderFakes.h"
#include "Common/TestDatabase.h"
#include "Core/Guid.h"
#include "Core/Math/Frustum.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Resource/IResourceFactory.h"
#include "Weather/CloudMaskFactory.h"
#include "World/ParameterRecords.h"
#include "World/WorldRenderView.h"
#include "World/WorldViewProjection.h"

namespace korvane::weather::test
{

//! Serves objects the test made, by GUID, as resources of one type.
class TestResourceFactory : public resource::IResourceFactory
{
public:
	explicit TestResourceFactory(const TypeInfo& type) : m_type(&type) {}

	TypeSet getResourceTypes() const override { return { m_type }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = objects.find(guid);
		return it != objects.end() ? it->second : nullptr;
	}

	//! The object under a new GUID.
	Guid add(Object* object)
	{
		Guid guid;
		guid.create();
		objects[guid] = object;
		return guid;
	}

	std::map<Guid, Ref<Object>> objects;

private:
	const TypeInfo* m_type;
};

//! A shader that has the named techniques, each drawing with a program that keeps nothing.
inline Ref<render::Shader> nullShader(std::initializer_list<const wchar_t*> techniques)
{
	Ref<render::Shader> shader = new render::Shader();
	for (const wchar_t* technique : techniques)
		shader->addTechnique(render::getParameterHandle(technique)).combinations.push_back({ 0, new korvane::test::NullProgram() });
	shader->setTechnique(render::getParameterHandle(L"Default"));
	return shader;
}

/*! A compact database with the cloud mask factory, test factories for shaders and textures and the
 * null render system: what weather descriptions bind when no device is at hand.
 */
struct NullWeatherAssets
{
	NullWeatherAssets()
	{
		assets.resourceManager->addFactory(shaders);
		assets.resourceManager->addFactory(textures);
		assets.resourceManager->addFactory(new CloudMaskFactory(assets.database));
		defaultShader = shaders->add(nullShader({ L"Default" }));
		texture = textures->add(new korvane::test::FakeTexture(16, 16));
	}

	korvane::test::TestDatabase assets{ "weather.compact" };
	Ref<korvane::test::NullRenderSystem> renderSystem = new korvane::test::NullRenderSystem();
	Ref<TestResourceFactory> shaders = new TestResourceFactory(render::Shader::getClassTypeInfo());
	Ref<TestResourceFactory> textures = new TestResourceFactory(render::ITexture::getClassTypeInfo());
	//! A shader with only the "Default" technique, and a 16 × 16 texture.
	Guid defaultShader;
	Guid texture;
};

/*! A 64 × 64 perspective view of the given vertical field of view from the origin along +z
 * (unless a view matrix is given), in the "Default" technique.
 */
inline Ref<world::WorldRenderView> perspectiveView(float fov, float nearZ, float farZ, const Matrix44& view = Matrix44::identity(),
	const wchar_t* technique = L"Default")
{
	Ref<world::WorldRenderView> renderView = new world::WorldRenderView();
	world::WorldViewPerspective perspective;
	perspective.width = 64;
	perspective.height = 64;
	perspective.aspect = 1.0f;
	perspective.fov = fov;
	world::setupRenderView(perspective, nearZ, farZ, *renderView);
	renderView->setTechnique(render::getParameterHandle(technique));
	renderView->setView(view);
	const Matrix44 inverse = view.inverse();
	renderView->setEyePosition(inverse.getRow(3));
	return renderView;
}

//! The record of a handle that comes last in the list, or null.
inline const korvane::test::ParameterRecord* lastRecord(const std::vector<korvane::test::ParameterRecord>& records, const wchar_t* name)
{
	const int32_t handle = render::getParameterHandle(name);
	const korvane::test::ParameterRecord* found = nullptr;
	for (const auto& record : records)
	{
		if (record.handle == handle)
			found = &record;
	}
	return found;
}

//! The 16 floats of a matrix, row by row.
inline std::vector<float> matrixFloats(const Matrix44& m)
{
	std::vector<float> values;
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			values.push_back(m(r, c));
	}
	return values;
}

//! Keeps the last value of every parameter it is given.
class RecordingProgram : public korvane::test::NullProgram
{
public:
	void setFloatParameter(int32_t handle, float value) override { floats[handle] = value; }

	void setMatrixParameter(int32_t handle, const Matrix44& value) override { matrices[handle] = matrixFloats(value); }

	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t count) override
	{
		vectorArrays[handle].assign(values, values + std::max(count, 0));
	}

	void setTextureParameter(int32_t handle, render::ITexture* texture) override { textures[handle] = texture; }

	std::map<int32_t, float> floats;
	std::map<int32_t, std::vector<float>> matrices;
	std::map<int32_t, std::vector<Vector4>> vectorArrays;
	std::map<int32_t, render::ITexture*> textures;
};

//! A shader whose technique "Default" draws with the program.
inline Ref<render::Shader> recordingShader(RecordingProgram* program)
{
	Ref<render::Shader> shader = new render::Shader();
	shader->addTechnique(render::getParameterHandle(L"Default")).combinations.push_back({ 0, program });
	shader->setTechnique(render::getParameterHandle(L"Default"));
	return shader;
}

/*! Notes each call as the recording view does and, at every draw, what the program then held
 * when it is a recording program.
 */
class SnapshotRenderView : public korvane::test::RecordingRenderView
{
public:
	struct Draw
	{
		render::Primitives primitives;
		const render::IProgram* program = nullptr;
		RecordingProgram state;
		//! The target set begun last, when the draw went into one.
		const render::RenderTargetSet* target = nullptr;
	};

	bool begin(render::RenderTargetSet* set, int32_t index, bool keep) override
	{
		m_targets.push_back(set);
		return RecordingRenderView::begin(set, index, keep);
	}

	bool begin() override
	{
		m_targets.push_back(nullptr);
		return RecordingRenderView::begin();
	}

	void end() override
	{
		if (!m_targets.empty())
			m_targets.pop_back();
		RecordingRenderView::end();
	}

	void setProgram(render::IProgram* program) override { m_program = program; }

	void draw(const render::Primitives& primitives) override
	{
		RecordingRenderView::draw(primitives);
		Draw d;
		d.primitives = primitives;
		d.program = m_program;
		if (const auto* recording = dynamic_cast<const RecordingProgram*>(m_program))
		{
			d.state.floats = recording->floats;
			d.state.matrices = recording->matrices;
			d.state.vectorArrays = recording->vectorArrays;
			d.state.textures = recording->textures;
		}
		d.target = m_targets.empty() ? nullptr : m_targets.back();
		snapshots.push_back(d);
	}

	std::vector<Draw> snapshots;

private:
	render::IProgram* m_program = nullptr;
	std::vector<const render::RenderTargetSet*> m_targets;
};

inline void expectFloatsNear(const std::vector<float>& expected, const std::vector<float>& actual, float tolerance)
{
	ASSERT_EQ(expected.size(), actual.size());
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_NEAR(expected[i], actual[i], tolerance) << "value " << i;
}

}
