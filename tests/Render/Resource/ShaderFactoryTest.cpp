#include <filesystem>
#include <string>
#include <vector>
#include <stdlib.h>
#include "../Program/ProgramTestGraphs.h"
#include "Common/LogCapture.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/ISimpleTexture.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Resource/ShaderResource.h"
#include "Resource/ResourceManager.h"

namespace korvane::render::test
{

using korvane::test::LogCapture;

namespace
{

// Gives the one 1 × 1 texture the tinted graph samples: red 0xCC, green 0x66, blue 0x80 (stored R, G, B, A).
class OneTextureFactory : public resource::IResourceFactory
{
public:
	explicit OneTextureFactory(IRenderSystem* renderSystem) : m_renderSystem(renderSystem) {}

	TypeSet getResourceTypes() const override { return { &ITexture::getClassTypeInfo() }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		if (guid != Guid(TintTextureGuidText))
			return nullptr;
		static const uint8_t texel[4] = { 0xCC, 0x66, 0x80, 0xFF };
		SimpleTextureCreateDesc desc;
		desc.width = 1;
		desc.height = 1;
		desc.mipCount = 1;
		desc.format = TfR8G8B8A8;
		desc.immutable = true;
		desc.initialData[0].data = texel;
		desc.initialData[0].pitch = 4;
		return m_renderSystem->createSimpleTexture(desc);
	}

private:
	IRenderSystem* m_renderSystem;
};

// Shader resources in a compact database file, bound through a resource manager.
class ShaderFactoryTest : public RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		forceLinkType(db::CompactDatabase::getClassTypeInfo());
		forceLinkType(ProgramCompilerWin32::getClassTypeInfo());
		std::string pattern = (std::filesystem::temp_directory_path() / "korvane-shaders-XXXXXX").string();
		ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
		m_folder = pattern;
		const std::string file = m_folder + "/shaders.compact";
		m_connection = L"provider=korvane.db.CompactDatabase;fileName=" + std::wstring(file.begin(), file.end());
		m_database = new db::Database();
		ASSERT_TRUE(m_database->create(db::ConnectionString(m_connection)));
		useDatabase();
	}

	void TearDown() override
	{
		m_manager = nullptr;
		m_factory = nullptr;
		if (m_database)
			m_database->close();
		m_database = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(m_folder, ignored);
		RenderFixture::TearDown();
	}

	void useDatabase()
	{
		m_manager = new resource::ResourceManager();
		m_factory = new ShaderFactory(m_database, m_renderSystem);
		m_manager->addFactory(m_factory);
		m_manager->addFactory(new OneTextureFactory(m_renderSystem));
	}

	//! Closes the file and opens it again, so that everything is read back from what was written.
	void reopen()
	{
		m_manager = nullptr;
		m_factory = nullptr;
		m_database->close();
		m_database = new db::Database();
		ASSERT_TRUE(m_database->open(db::ConnectionString(m_connection)));
		useDatabase();
	}

	Guid store(const std::wstring& path, ISerializable* object)
	{
		Ref<db::Instance> instance = m_database->createInstance(path);
		EXPECT_TRUE(instance && instance->checkout() && instance->setObject(object) && instance->commit());
		return instance ? instance->getGuid() : Guid();
	}

	Ref<Shader> create(const Guid& guid) { return checkedCast<Shader>(m_factory->create(m_manager, Shader::getClassTypeInfo(), guid)); }

	//! One combination per program of the "Default" technique (bits in order), one "Depth" program.
	static Ref<ShaderResource> shaderResource(std::vector<Ref<ISerializable>> defaults, Ref<ISerializable> depth)
	{
		Ref<ShaderResource> resource = new ShaderResource();
		resource->parameterBits()[L"Bright"] = 1;
		ShaderResource::Technique technique;
		technique.name = L"Default";
		technique.parameterMask = 1;
		for (size_t i = 0; i < defaults.size(); ++i)
			technique.combinations.push_back({ uint32_t(i), defaults[i] });
		resource->techniques().push_back(technique);
		if (depth)
			resource->techniques().push_back({ L"Depth", 0, { { 0, depth } } });
		resource->textures().push_back(Guid(TintTextureGuidText));
		return resource;
	}

	static Ref<ShaderGraph> colourGraph(const std::string& colour)
	{
		return passGraph({ { "Color", "<color>" + colour + "</color>" }, { "PixelOutput", "" } }, { { 2, "Output", 3, "Input" } });
	}

	//! One frame of a full quad drawn by the shader into an 8 × 8 target; its pixels as B, G, R, A.
	std::vector<uint8_t> drawShader(Shader* shader)
	{
		Ref<RenderTargetSet> set = createTargetSet(8, 8, TfR8G8B8A8);
		Ref<VertexBuffer> quad = createQuad();
		EXPECT_TRUE(set && quad);
		if (!set || !quad)
			return {};
		// Generated programs write no alpha by default: it stays as cleared.
		const Color4f black{ 0.0f, 0.0f, 0.0f, 1.0f };
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(set, 0, false));
		m_view->clear(ClearColor, &black, 1.0f, 0);
		m_view->setVertexBuffer(quad);
		m_view->setIndexBuffer(nullptr);
		shader->draw(m_view, strip());
		m_view->end();
		m_view->end();
		m_view->present();
		return readTarget(set);
	}

	std::string m_folder;
	std::wstring m_connection;
	Ref<db::Database> m_database;
	Ref<resource::ResourceManager> m_manager;
	Ref<ShaderFactory> m_factory;
};

const Vector4 Tint(0.5f, 1.0f, 0.25f, 1.0f);

TEST_F(ShaderFactoryTest, GraphCombinationsCompileAndSwitchesPickTheirPrograms)
{
	const Guid guid = store(L"shaders/tinted", shaderResource({ tintedTextureGraph(), colourGraph("255, 255, 255, 255") }, colourGraph("0, 0, 255, 255")));

	EXPECT_EQ(m_factory->getResourceTypes(), resource::IResourceFactory::TypeSet{ &Shader::getClassTypeInfo() });
	EXPECT_TRUE(m_factory->isCacheable());
	resource::ResourceRef<Shader> reference(guid);
	ASSERT_TRUE(m_manager->bind(reference));
	ASSERT_TRUE(reference.validate());
	Ref<Shader> shader = reference.get();

	// "Default" is selected; the texture came through the manager and the linker.
	shader->setVectorParameter(getParameterHandle(L"Tint"), Tint);
	std::vector<uint8_t> pixels = drawShader(shader);
	// 0xCC × 0.5 = 0x66, 0x66 × 1 = 0x66, 0x80 × 0.25 = 0x20.
	expectEveryPixel(pixels, 0x20, 0x66, 0x66, 0xFF);

	shader->setCombination(getParameterHandle(L"Bright"), true);
	expectEveryPixel(drawShader(shader), 0xFF, 0xFF, 0xFF, 0xFF);

	shader->setTechnique(getParameterHandle(L"Depth"));
	expectEveryPixel(drawShader(shader), 0xFF, 0x00, 0x00, 0xFF);
}

// The graph road (compiled when the shader is made) and the stored road (compiled ahead, kept in
// the database as a program resource, read back and made directly) draw the same pixels.
TEST_F(ShaderFactoryTest, StoredCompiledProgramDrawsLikeTheGraph)
{
	const Guid graphGuid = store(L"shaders/graph", shaderResource({ tintedTextureGraph() }, nullptr));

	Ref<IProgramCompiler> compiler = m_renderSystem->createProgramCompiler();
	ASSERT_TRUE(compiler);
	Ref<ProgramResource> compiled = compiler->compile(tintedTextureGraph(), 4, false, nullptr);
	ASSERT_TRUE(checkedCast<ProgramResourceDx9>(compiled));
	const Guid compiledGuid = store(L"shaders/compiled", shaderResource({ compiled }, nullptr));
	reopen();

	Ref<ShaderResource> readBack = m_database->getObjectReadOnly<ShaderResource>(compiledGuid);
	ASSERT_TRUE(readBack);
	ASSERT_EQ(readBack->getTechniques().size(), 1u);
	ASSERT_EQ(readBack->getTechniques()[0].combinations.size(), 1u);
	Ref<ProgramResourceDx9> stored = checkedCast<ProgramResourceDx9>(readBack->getTechniques()[0].combinations[0].program);
	ASSERT_TRUE(stored);
	EXPECT_EQ(stored->pixelShaderHash, checkedCast<ProgramResourceDx9>(compiled)->pixelShaderHash);

	std::vector<std::vector<uint8_t>> drawn;
	for (const Guid& guid : { graphGuid, compiledGuid })
	{
		Ref<Shader> shader = create(guid);
		ASSERT_TRUE(shader);
		shader->setVectorParameter(getParameterHandle(L"Tint"), Tint);
		drawn.push_back(drawShader(shader));
	}
	expectEveryPixel(drawn[0], 0x20, 0x66, 0x66, 0xFF);
	EXPECT_EQ(drawn[1], drawn[0]);

	// A stored program is made directly, as well.
	Ref<IProgram> program = m_renderSystem->createProgram(stored);
	EXPECT_TRUE(program);
}

TEST_F(ShaderFactoryTest, FailuresGiveNoShaderAndNoLine)
{
	const Guid failing = store(L"shaders/failing", shaderResource({ colourGraph("1, 2, 3, 255"), uncompilableGraph() }, nullptr));
	const Guid graph = store(L"shaders/notashader", colourGraph("1, 2, 3, 255"));
	{
		// The compiler says why; the factory itself adds nothing.
		LogCapture log;
		EXPECT_FALSE(create(failing));
		ASSERT_FALSE(log.lines().empty());
		EXPECT_EQ(log.lines().back(), L"ProgramCompilerWin32 failed; unable to compile pixel shader");
		// Bound through the manager, the reference gets a handle that holds nothing.
		resource::ResourceRef<Shader> reference(failing);
		EXPECT_TRUE(m_manager->bind(reference));
		EXPECT_FALSE(reference.validate());
	}
	LogCapture log;
	EXPECT_FALSE(create(graph));
	EXPECT_FALSE(create(Guid(L"{00000000-0000-0000-0000-00000000ABCD}")));
	EXPECT_TRUE(log.lines().empty());
}

TEST_F(ShaderFactoryTest, EmptyCombinationsSkippedAndUnboundTexturesLeftOut)
{
	Ref<ShaderResource> resource = shaderResource({ nullptr, colourGraph("0, 255, 0, 255") }, nullptr);
	resource->textures().push_back(Guid(L"{00000000-0000-0000-0000-00000000DEAD}"));
	// Without "Default" nothing is selected; "Other" has the one program.
	resource->techniques()[0].name = L"Other";
	const Guid guid = store(L"shaders/sparse", resource);

	Ref<Shader> shader = create(guid);
	ASSERT_TRUE(shader);
	EXPECT_FALSE(shader->hasTechnique(getParameterHandle(L"Default")));
	EXPECT_FALSE(shader->getCurrentProgram());
	expectEveryPixel(drawShader(shader), 0, 0, 0, 0xFF);

	shader->setTechnique(getParameterHandle(L"Other"));
	// The empty combination of value 0 was skipped: value 0 has no program.
	EXPECT_FALSE(shader->getCurrentProgram());
	shader->setCombination(getParameterHandle(L"Bright"), true);
	ASSERT_TRUE(shader->getCurrentProgram());
	expectEveryPixel(drawShader(shader), 0, 0xFF, 0, 0xFF);
}

}

}
