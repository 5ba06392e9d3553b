/*
 * Checks the accelerated renderer's shaders from their role numbers up to programs on the device,
 * and the type records of its classes. The roles below AsShaderCount drive the loops. Each role's
 * graph is first compiled on its own, then the set is stored in a database and fetched back by the
 * GUID of the role, so the GUID table and the stored shaders have to agree.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Common/TypeRecords.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/Acc/AccGlyph.h"
#include "Flash/Acc/PathTesselator.h"
#include "Flash/Acc/Triangulator.h"
#include "Flash/Acc/AccShaders.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/IProgramCompiler.h"
#include "Render/ProgramResource.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Shader/ShaderGraph.h"
#include "Tools/Content/FlashShaders.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

class AccShadersTest : public render::test::RenderFixture
{
protected:
	// The tests on this fixture compile and create programs but draw nothing, so they ask for no
	// view.
	bool openView() const override { return false; }
};

}

// The start-up table: twelve distinct valid GUIDs, the first as its text gives it.
TEST(AccShaderGuidTest, TwelveDistinctGuids)
{
	EXPECT_EQ(getAccShaderGuid(AsSolid).format(), L"{4F6F6CCE-97EC-624D-96B7-842F1D99D060}");
	EXPECT_EQ(getAccShaderGuid(AsQuadFourth).format(), L"{98A59F6A-1D90-144C-B688-4CEF382453F2}");
	for (int32_t i = 0; i < AsShaderCount; ++i)
	{
		EXPECT_TRUE(getAccShaderGuid(AccShaderRole(i)).isValid()) << i;
		// Comparing only with smaller roles meets each pair once: 66 comparisons for twelve roles.
		for (int32_t j = 0; j < i; ++j)
			EXPECT_NE(getAccShaderGuid(AccShaderRole(i)), getAccShaderGuid(AccShaderRole(j))) << i << " " << j;
	}
	// The count is one past the last role, so the lookup has to answer it with an invalid GUID
	// instead of reading beyond its table.
	EXPECT_FALSE(getAccShaderGuid(AsShaderCount).isValid());
}

// Every graph compiles for the device, and the helper's database serves all twelve as shaders.
TEST_F(AccShadersTest, GraphsCompileAndTheDatabaseServesThem)
{
	Ref<render::IProgramCompiler> compiler = m_renderSystem->createProgramCompiler();
	ASSERT_TRUE(compiler);
	for (int32_t i = 0; i < AsShaderCount; ++i)
	{
		Ref<render::ShaderGraph> graph = content::createFlashShaderGraph(AccShaderRole(i));
		ASSERT_TRUE(graph) << i;
		// Made anew for each graph, so the lines it holds belong to this compilation alone. A
		// compilation that succeeds but still logs something fails the test.
		korvane::test::LogCapture errors;
		EXPECT_TRUE(compiler->compile(graph, 4, false, nullptr)) << i;
		EXPECT_TRUE(errors.lines().empty()) << i;
	}

	korvane::test::TestDatabase assets("shaders.compact");
	ASSERT_TRUE(assets.valid());
	ASSERT_TRUE(content::addFlashShaders(assets.database));
	// A second run replaces what the first stored.
	ASSERT_TRUE(content::addFlashShaders(assets.database));
	// The factory has to be registered before the loop binds, since it is what turns the stored
	// resources into shaders for this device.
	assets.resourceManager->addFactory(new render::ShaderFactory(assets.database, m_renderSystem));
	for (int32_t i = 0; i < AsShaderCount; ++i)
	{
		resource::ResourceRef<render::Shader> shader(getAccShaderGuid(AccShaderRole(i)));
		ASSERT_TRUE(assets.resourceManager->bind(shader));
		EXPECT_TRUE(shader.validate()) << i;
		EXPECT_TRUE(shader.get() && shader.get()->getCurrentProgram()) << i;
	}
	assets.close();
}

// The renderer's classes with a type record: registered by name, version 0, no factory.
TEST(AccTypeRecordTest, RendererClassesAreRegistered)
{
	korvane::test::expectTypeRecords({
		{ AccDisplayRenderer::getClassTypeInfo(), L"korvane.flash.AccDisplayRenderer", &IDisplayRenderer::getClassTypeInfo(), 0, false },
		{ AccGlyph::getClassTypeInfo(), L"korvane.flash.AccGlyph", &Object::getClassTypeInfo(), 0, false },
		{ PathTesselator::getClassTypeInfo(), L"korvane.flash.PathTesselator", &Object::getClassTypeInfo(), 0, false },
		{ Triangulator::getClassTypeInfo(), L"korvane.flash.Triangulator", &Object::getClassTypeInfo(), 0, false },
	});
	// The type is known by name, but without a factory there is nothing to create it with, so the
	// result is null.
	EXPECT_FALSE(TypeInfo::createInstanceByName(L"korvane.flash.AccDisplayRenderer"));
}
