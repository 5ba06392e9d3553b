/*
 * Checks the shader parameters that a world render view writes, for the view alone and for single
 * objects. A test sets up a view, viewRecords or objectRecords lets it fill a fresh parameter
 * list, and the list is read back as records that are compared by order, name and value. The
 * expected projections, light lists and matrices are worked out by hand. Under the Default
 * technique three flags come first, then the matrix block, the light arrays and, if set, the
 * textures; this order matters, since several tests index the records directly.
 */
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "World/ParameterRecords.h"
#include "Common/RenderFakes.h"
#include "World/WorldRenderView.h"
#include "World/WorldTestSupport.h"
#include "World/WorldViewProjection.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::ParameterRecord;

constexpr float Pi = 3.14159265358979f;

// Writes one parameter list through the view and reads its records back.
class ParameterList
{
public:
	// The parameter list is allocated from the context, so the context is held as a member for as
	// long as the raw m_params pointer is in use.
	ParameterList() : m_context(new render::RenderContext(64 * 1024))
	{
		m_params = m_context->allocBlock<render::ProgramParameters>();
		m_params->beginParameters(m_context);
	}

	// Call once, after the view has written its parameters: the list is closed first and then
	// decoded. The records are returned by value and may outlive this object.
	std::vector<ParameterRecord> end()
	{
		m_params->endParameters(m_context);
		return test::readRecords(*m_params);
	}

	render::ProgramParameters* get() const { return m_params; }

private:
	Ref<render::RenderContext> m_context;
	render::ProgramParameters* m_params = nullptr;
};

std::vector<ParameterRecord> viewRecords(const WorldRenderView& view)
{
	ParameterList list;
	view.setProgramParameters(list.get());
	return list.end();
}

std::vector<ParameterRecord> objectRecords(const WorldRenderView& view, const Matrix44& world, const Matrix44& worldPrevious, const Aabb& box)
{
	ParameterList list;
	view.setObjectProgramParameters(list.get(), world, worldPrevious, box);
	return list.end();
}

// In the order written. With the three flags in front, Time is record 3, World 7 and ViewDistance
// 12; without them World is record 4.
const std::vector<std::wstring> MatrixBlock = { L"Time", L"Projection", L"View", L"ViewPrevious", L"World", L"WorldInverse",
	L"WorldPrevious", L"ViewSize", L"EyePosition", L"ViewDistance" };
// Each is an array of four vectors, one for each light slot, so 16 floats.
const std::vector<std::wstring> LightArrays = { L"LightPositionAndType", L"LightDirectionAndRange", L"LightSunColor",
	L"LightBaseColor", L"LightShadowColor" };

std::vector<std::wstring> concat(std::initializer_list<std::vector<std::wstring>> parts)
{
	std::vector<std::wstring> all;
	for (const auto& part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

// The count is checked first so that the loop cannot run past the records. A failed ASSERT leaves
// only this helper; the calling test goes on.
void expectNames(const std::vector<std::wstring>& names, const std::vector<ParameterRecord>& records)
{
	ASSERT_EQ(names.size(), records.size());
	for (size_t i = 0; i < names.size(); ++i)
		EXPECT_EQ(render::getParameterHandle(names[i]), records[i].handle) << "record " << i;
}

// Returns a reference into records, so the vector must outlive it. An unknown name reports a
// failure and yields an empty record, whose missing values then fail the size check in
// expectValues too.
const ParameterRecord& find(const std::vector<ParameterRecord>& records, const wchar_t* name)
{
	static const ParameterRecord none;
	const int32_t handle = render::getParameterHandle(name);
	for (const ParameterRecord& record : records)
	{
		if (record.handle == handle)
			return record;
	}
	ADD_FAILURE() << "no record of that name";
	return none;
}

void expectValues(const std::vector<float>& expected, const ParameterRecord& record, float tolerance = 1e-6f)
{
	ASSERT_EQ(expected.size(), record.values.size());
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_NEAR(expected[i], record.values[i], tolerance) << "value " << i;
}

// Goes row by row. Points are row vectors multiplied from the left, so a translation ends up in
// values 12 to 14.
std::vector<float> floats(const Matrix44& m)
{
	std::vector<float> values;
	for (int row = 0; row < 4; ++row)
		for (int column = 0; column < 4; ++column)
			values.push_back(m(row, column));
	return values;
}

const std::vector<float> Identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// The position 7, 8, 9 acts as a marker: the view's light list passes it through, while an
// object's list shows zeros for a sun.
Light directionalLight(const Vector4& direction)
{
	Light light;
	light.type = LtDirectional;
	light.position = Vector4(7, 8, 9, 1);
	light.direction = direction;
	light.sunColor = Vector4(1, 0.5f, 0.25f, 0);
	light.baseColor = Vector4(0.1f, 0.2f, 0.3f, 0);
	light.shadowColor = Vector4(0.01f, 0.02f, 0.03f, 0);
	return light;
}

Light pointLight(const Vector4& position, float range)
{
	Light light;
	light.type = LtPoint;
	light.position = position;
	light.direction = Vector4::zero();
	light.sunColor = Vector4(0, 1, 0, 0);
	light.baseColor = Vector4(0, 0, 1, 0);
	light.shadowColor = Vector4(0.5f, 0, 0, 0);
	light.range = Vector4(range, range, range, range);
	return light;
}

TEST(WorldRenderViewTest, InitialValues)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	EXPECT_EQ(render::getParameterHandle(L"Default"), view->getTechnique());
	EXPECT_EQ(0, view->getLightCount());
	expectNear(Vector4(0, 0, 0, 1), view->getEyePosition());
	EXPECT_TRUE(view->getShadowBox().empty());
	EXPECT_EQ(nullptr, view->getShadowMask());
	const Light& light = view->getLight(0);
	EXPECT_EQ(LtNone, light.type);
	expectNear(Vector4(0, 0, 0, 1), light.position);
	expectNear(Vector4(0, 0, 1, 0), light.direction);
	expectNear(Vector4(1, 1, 1, 0), light.sunColor);
	expectNear(Vector4(0.5f, 0.5f, 0.5f, 0), light.baseColor);
	expectNear(Vector4(0, 0, 0, 0), light.range);
}

// Perspective: fov 90° gives h = cos 45° / sin 45° = 1; near 1, far 101 give f/(f−n) = 1.01.
TEST(WorldRenderViewTest, PerspectiveProjectionByHand)
{
	WorldViewPerspective perspective;
	perspective.width = 640;
	perspective.height = 320;
	// The x scale is h / aspect = 1 / 2 = 0.5 and the y scale is h = 1.
	perspective.aspect = 2.0f;
	perspective.fov = Pi / 2.0f;
	Ref<WorldRenderView> view = new WorldRenderView();
	setupRenderView(perspective, 1.0f, 101.0f, *view);

	ParameterRecord projection;
	projection.values = floats(view->getProjection());
	// The 1 at the end of the third row copies view z into w for the later divide. At z = 101 the
	// depth is (101 * 1.01 - 1.01) / 101 = 1.
	expectValues({ 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0 }, projection, 1e-5f);
	EXPECT_EQ(640.0f, view->getViewWidth());
	EXPECT_EQ(320.0f, view->getViewHeight());

	// The near plane maps to depth 0, the far plane to 1, and the frustum's right edge at depth 1 (x = aspect) to x = 1.
	const Vector4 nearPoint = Vector4(0, 0, 1, 1) * view->getProjection();
	EXPECT_NEAR(0.0f, nearPoint.z / nearPoint.w, 1e-6f);
	const Vector4 farPoint = Vector4(0, 0, 101, 1) * view->getProjection();
	EXPECT_NEAR(1.0f, farPoint.z / farPoint.w, 1e-5f);
	// At z = 1 the half width is aspect * tan 45° = 2 and the half height is 1, so this point is a
	// corner of the near plane.
	const Vector4 edge = Vector4(2, 1, 1, 1) * view->getProjection();
	EXPECT_NEAR(1.0f, edge.x / edge.w, 1e-5f);
	EXPECT_NEAR(1.0f, edge.y / edge.w, 1e-5f);

	const std::vector<ParameterRecord> records = viewRecords(*view);
	expectValues({ 1, 101, 1, 101 }, find(records, L"ViewDistance"), 1e-4f);
	expectValues({ 640, 320, 1.0f / 640, 1.0f / 320 }, find(records, L"ViewSize"));
	expectValues(floats(view->getProjection()), find(records, L"Projection"));
}

// Orthographic over 4 × 2 world units with far 50: depth from −50 to 50, scale 1/100, offset 0.5.
TEST(WorldRenderViewTest, OrthographicProjectionByHand)
{
	WorldViewOrtho ortho;
	ortho.width = 4.0f;
	ortho.height = 2.0f;
	Ref<WorldRenderView> view = new WorldRenderView();
	setupRenderView(ortho, 50.0f, *view);

	const std::vector<ParameterRecord> records = viewRecords(*view);
	// The scales are 2 / 4 = 0.5 and 2 / 2 = 1. The last column leaves w at 1, so no perspective
	// divide is involved.
	expectValues({ 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0.5f, 1 }, find(records, L"Projection"));
	expectValues({ -50, 50, -50, 50 }, find(records, L"ViewDistance"), 1e-4f);
	expectValues({ 4, 2, 0.25f, 0.5f }, find(records, L"ViewSize"));

	const Vector4 corner = Vector4(2, -1, 50, 1) * view->getProjection();
	expectNear(Vector4(1, -1, 1, 1), corner);
}

TEST(WorldRenderViewTest, ViewLevelRecordsInOrder)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	const Matrix44 a(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
	const Matrix44 b(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
	// The second call makes a the previous view and b the current one. They differ in rotation and
	// translation, so a mix-up would show.
	view->setView(a);
	view->setView(b);
	// The zero width tests the reciprocal, which is written as 0 instead of infinity; the height
	// gives 1 / 200 = 0.005.
	view->setViewSize(0.0f, 200.0f);
	view->setEyePosition(Vector4(1, 2, 3, 1));
	view->setTimes(1.5f, 0.25f, 0.75f);

	const std::vector<ParameterRecord> records = viewRecords(*view);
	expectNames(concat({ { L"LightEnableComplex", L"ShadowEnable", L"DepthEnable" }, MatrixBlock, LightArrays }), records);
	// Needed beside expectNames: an ASSERT in there does not stop this test, and the checks below
	// index up to record 17.
	ASSERT_EQ(18u, records.size());

	// No light at all counts as complex lighting; no mask and no depth map.
	EXPECT_EQ(0, records[0].code);
	EXPECT_TRUE(records[0].flag);
	EXPECT_FALSE(records[1].flag);
	EXPECT_FALSE(records[2].flag);
	EXPECT_EQ(1, records[3].code);
	expectValues({ 1.5f }, records[3]);
	expectValues(floats(b), records[5]);
	expectValues(floats(a), records[6]);
	expectValues(Identity, records[7]);
	expectValues(Identity, records[8]);
	expectValues(Identity, records[9]);
	expectValues({ 0, 200, 0, 0.005f }, records[10]);
	expectValues({ 1, 2, 3, 1 }, records[11]);
	// With no lights the five arrays are still written in full, four zero vectors each.
	for (size_t i = 13; i < 18; ++i)
	{
		EXPECT_EQ(4, records[i].code);
		EXPECT_EQ(4, records[i].count);
		expectValues(std::vector<float>(16, 0.0f), records[i]);
	}
	EXPECT_EQ(0.25f, view->getDeltaTime());
	EXPECT_EQ(0.75f, view->getInterval());
}

TEST(WorldRenderViewTest, OtherTechniqueWritesOnlyTheMatrixBlock)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	view->setTechnique(render::getParameterHandle(L"Depth"));
	// The light and the mask would show in the records under Default; with another technique
	// neither they nor the three flags appear.
	view->addLight(directionalLight(Vector4(0, 0, 1, 0)));
	view->setShadowMask(new test::FakeTexture(128, 128));
	expectNames(MatrixBlock, viewRecords(*view));

	const Matrix44 world = test::translation(6, 0, 0).toMatrix44();
	const std::vector<ParameterRecord> records = objectRecords(*view, world, world, Aabb());
	expectNames(MatrixBlock, records);
	expectValues(floats(world), records[4]);
}

TEST(WorldRenderViewTest, FifthLightIsIgnored)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	// Position x carries the light's index, so the checks show that slots 0 to 3 keep the first
	// four and the light with x = 4 is dropped.
	for (int32_t i = 0; i < 5; ++i)
		view->addLight(pointLight(Vector4(float(i), 0, 0, 1), 1.0f));
	EXPECT_EQ(4, view->getLightCount());
	for (int32_t i = 0; i < 4; ++i)
		EXPECT_EQ(float(i), view->getLight(i).position.x);
	view->resetLights();
	EXPECT_EQ(0, view->getLightCount());
}

// One sun: simple lighting for the view and for an object; a point light that reaches the object makes both complex.
TEST(WorldRenderViewTest, LightEnableComplexAndObjectLights)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	view->addLight(directionalLight(Vector4(0, 0, 1, 0)));
	const Matrix44 near = test::translation(6, 0, 0).toMatrix44();
	const Matrix44 far = test::translation(20, 0, 0).toMatrix44();
	const Aabb unitBox(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1));

	// Record 0 is LightEnableComplex. In these tests it is false only when the list holds a single
	// sun and nothing else.
	EXPECT_FALSE(viewRecords(*view)[0].flag);
	EXPECT_FALSE(objectRecords(*view, near, near, unitBox)[0].flag);

	// The point light comes first in the view; objects list the sun first.
	view->resetLights();
	view->addLight(pointLight(Vector4(10, 0, 0, 1), 3.0f));
	view->addLight(directionalLight(Vector4(0, 0, 1, 0)));

	const std::vector<ParameterRecord> viewList = viewRecords(*view);
	EXPECT_TRUE(viewList[0].flag);
	// The view keeps the lights in the order they were added. The fourth value is the type, 2 for
	// a point light and 1 for a sun, and unused slots are zero.
	expectValues({ 10, 0, 0, 2, 7, 8, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0 }, find(viewList, L"LightPositionAndType"));
	expectValues({ 0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, find(viewList, L"LightDirectionAndRange"));
	expectValues({ 0, 1, 0, 0, 1, 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, find(viewList, L"LightSunColor"));

	// Distance 4 less the unit box's radius √3 (2.27) is within range 3.
	const std::vector<ParameterRecord> nearList = objectRecords(*view, near, near, unitBox);
	expectNames(concat({ { L"LightEnableComplex", L"ShadowEnable", L"DepthEnable" }, MatrixBlock, LightArrays }), nearList);
	EXPECT_TRUE(nearList[0].flag);
	// The sun has moved to slot 0 with a zeroed position, and the other arrays must follow the
	// same order.
	expectValues({ 0, 0, 0, 1, 10, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0 }, find(nearList, L"LightPositionAndType"));
	expectValues({ 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0 }, find(nearList, L"LightDirectionAndRange"));
	expectValues({ 1, 0.5f, 0.25f, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, find(nearList, L"LightSunColor"));
	expectValues({ 0.1f, 0.2f, 0.3f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, find(nearList, L"LightBaseColor"));
	expectValues({ 0.01f, 0.02f, 0.03f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, find(nearList, L"LightShadowColor"));

	// Distance 10 less √3 (8.27) is out of range: the sun alone, simple lighting.
	const std::vector<ParameterRecord> farList = objectRecords(*view, far, far, unitBox);
	EXPECT_FALSE(farList[0].flag);
	expectValues({ 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, find(farList, L"LightPositionAndType"));

	// Without a box the radius is 0: at distance exactly 3 the light still reaches.
	const Matrix44 edge = test::translation(7, 0, 0).toMatrix44();
	EXPECT_TRUE(objectRecords(*view, edge, edge, Aabb())[0].flag);
	// The distance of 3.01 is just beyond the range, which leaves the sun alone in the list.
	const Matrix44 beyond = test::translation(6.99f, 0, 0).toMatrix44();
	EXPECT_FALSE(objectRecords(*view, beyond, beyond, Aabb())[0].flag);
}

TEST(WorldRenderViewTest, TwoSunsAreComplexForObjects)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	view->addLight(directionalLight(Vector4(0, 0, 1, 0)));
	view->addLight(directionalLight(Vector4(0, 1, 0, 0)));
	const Matrix44 world;
	// Both suns count for the object though the test gives neither a range, and two lights are no
	// longer simple.
	EXPECT_TRUE(objectRecords(*view, world, world, Aabb())[0].flag);
	EXPECT_TRUE(viewRecords(*view)[0].flag);
}

TEST(WorldRenderViewTest, ObjectMatrices)
{
	Ref<WorldRenderView> view = new WorldRenderView();
	const Matrix44 world = test::translation(6, -2, 1).toMatrix44();
	// One unit back in x, so that the current and the previous matrix can be told apart.
	const Matrix44 previous = test::translation(5, -2, 1).toMatrix44();
	std::vector<ParameterRecord> records = objectRecords(*view, world, previous, Aabb());
	expectValues(floats(world), find(records, L"World"));
	// The inverse of a translation is its negation: 6, -2, 1 becomes -6, 2, -1.
	expectValues({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -6, 2, -1, 1 }, find(records, L"WorldInverse"));
	expectValues(floats(previous), find(records, L"WorldPrevious"));

	// A singular world matrix (a flattened axis) gets the identity as its inverse.
	const Matrix44 flat(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1);
	records = objectRecords(*view, flat, flat, Aabb());
	expectValues(Identity, find(records, L"WorldInverse"));
}

TEST(WorldRenderViewTest, ShadowMaskAndDepthMap)
{
	Ref<test::FakeTexture> mask = new test::FakeTexture(256, 128);
	Ref<test::FakeTexture> depth = new test::FakeTexture(64, 64);
	Ref<WorldRenderView> view = new WorldRenderView();
	view->setShadowMask(mask);
	view->setDepthMap(depth);
	// Half a texel of the width: 0.5 / 256 = 0.001953125. The height of 128 would give 0.00390625,
	// so the test tells which side is used.
	EXPECT_EQ(0.5f / 256.0f, view->getShadowMaskSize());

	// A null mask keeps the size of the last one.
	Ref<WorldRenderView> copy = new WorldRenderView(*view);
	copy->setShadowMask(nullptr);
	EXPECT_EQ(0.5f / 256.0f, copy->getShadowMaskSize());
	EXPECT_EQ(nullptr, copy->getShadowMask());

	const std::vector<ParameterRecord> records = viewRecords(*view);
	expectNames(concat({ { L"LightEnableComplex", L"ShadowEnable", L"DepthEnable" }, MatrixBlock, LightArrays,
		{ L"ShadowMask", L"ShadowMaskSize", L"DepthMap" } }), records);
	EXPECT_TRUE(records[1].flag);
	EXPECT_TRUE(records[2].flag);
	EXPECT_EQ(7, records[18].code);
	// The record holds an untyped pointer, so the mask is cast to ITexture first: the address of a
	// base part may differ from that of the whole object.
	EXPECT_EQ(static_cast<const void*>(static_cast<render::ITexture*>(mask.ptr())), records[18].texture);
	expectValues({ 0.001953125f }, records[19]);
	EXPECT_EQ(static_cast<const void*>(static_cast<render::ITexture*>(depth.ptr())), records[20].texture);

	const std::vector<ParameterRecord> objectList = objectRecords(*view, Matrix44(), Matrix44(), Aabb());
	// 3 flags, 10 records of the matrix block, 5 light arrays and 3 for the mask, its size and the
	// depth map make 21.
	EXPECT_EQ(21u, objectList.size());
	EXPECT_EQ(render::getParameterHandle(L"DepthMap"), objectList.back().handle);
}

// A copy holds its own references: the textures outlive the view they were set on.
TEST(WorldRenderViewTest, CopyHoldsItsOwnTextureReferences)
{
	Ref<test::FakeTexture> mask = new test::FakeTexture(32, 32);
	Ref<WorldRenderView> view = new WorldRenderView();
	view->setShadowMask(mask);
	view->setView(test::translation(1, 0, 0).toMatrix44());
	// One reference is the local mask, the other the view's.
	EXPECT_EQ(2, mask->getReferenceCount());
	{
		WorldRenderView copy(*view);
		// A copy that took the bare pointer would leave the count at 2 here.
		EXPECT_EQ(3, mask->getReferenceCount());
		EXPECT_EQ(view->getView(), copy.getView());
	}
	EXPECT_EQ(2, mask->getReferenceCount());
	view = nullptr;
	EXPECT_EQ(1, mask->getReferenceCount());
}

}
}
