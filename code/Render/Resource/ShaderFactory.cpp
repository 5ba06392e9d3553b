/*
 * Turns a stored shader resource into a live Shader. The create method reads the resource, copies
 * the switch bits, then walks techniques and combinations, taking a stored program resource or
 * compiling a graph into one, and has the render system make a program from it. Textures are
 * linked after the programs through BindingTextureReader, which answers with an empty reference
 * when it cannot bind one. A missing texture therefore does not fail the shader, whereas a program
 * that cannot be made does.
 */
#include "Render/Resource/ShaderFactory.h"

#include "Database/Database.h"
#include "Render/IProgram.h"
#include "Render/IProgramCompiler.h"
#include "Render/IRenderSystem.h"
#include "Render/ITexture.h"
#include "Render/ParameterHandle.h"
#include "Render/ProgramResource.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/Resource/TextureLinker.h"
#include "Render/Shader/ShaderGraph.h"
#include "Resource/IResourceManager.h"

namespace korvane::render
{
namespace
{

// Binds each texture through the manager the shader is being made for.
class BindingTextureReader : public TextureLinker::TextureReader
{
public:
	explicit BindingTextureReader(resource::IResourceManager* resourceManager) : m_resourceManager(resourceManager) {}

	resource::ResourceRef<ITexture> read(const Guid& guid) override
	{
		resource::ResourceRef<ITexture> texture(guid);
		// The order of the tests matters: a null manager is never called, and a reference that
		// failed to bind is not validated.
		if (!m_resourceManager || !m_resourceManager->bind(texture) || !texture.validate())
			return resource::ResourceRef<ITexture>();
		return texture;
	}

private:
	resource::IResourceManager* m_resourceManager;
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ShaderFactory", ShaderFactory, resource::IResourceFactory)

ShaderFactory::ShaderFactory(db::Database* database, IRenderSystem* renderSystem)
:	m_database(database)
,	m_renderSystem(renderSystem)
{
}

ShaderFactory::TypeSet ShaderFactory::getResourceTypes() const
{
	return { &Shader::getClassTypeInfo() };
}

bool ShaderFactory::isCacheable() const
{
	return true;
}

Ref<Object> ShaderFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const
{
	Ref<ShaderResource> shaderResource = m_database->getObjectReadOnly<ShaderResource>(guid);
	if (!shaderResource)
		return nullptr;

	// Programs made so far are destroyed with the shader when a later step fails.
	Ref<Shader> shader = new Shader();
	// Made on the first graph and shared by the rest.
	Ref<IProgramCompiler> compiler;

	for (const auto& [name, bit] : shaderResource->getParameterBits())
		shader->setParameterBit(getParameterHandle(name), bit);

	for (const ShaderResource::Technique& resourceTechnique : shaderResource->getTechniques())
	{
		// Techniques of the same name share one entry: the later mask replaces the earlier one and
		// the combinations are appended.
		Shader::Technique& technique = shader->addTechnique(getParameterHandle(resourceTechnique.name));
		technique.mask = resourceTechnique.parameterMask;
		for (const ShaderResource::Combination& combination : resourceTechnique.combinations)
		{
			// A combination without a program is left out rather than failing the shader; switches
			// that match only this one then draw nothing.
			if (!combination.program)
				continue;

			Ref<ProgramResource> programResource;
			if (auto* graph = checkedCast<ShaderGraph>(combination.program.ptr()))
			{
				if (!compiler)
					compiler = m_renderSystem->createProgramCompiler();
				if (!compiler)
					return nullptr;
				programResource = compiler->compile(graph, 4, false, nullptr);
			}
			else
				programResource = checkedCast<ProgramResource>(combination.program.ptr());
			// Catches a failed compile as well as a stored object that is neither a graph nor a
			// program resource.
			if (!programResource)
				return nullptr;

			Ref<IProgram> program = m_renderSystem->createProgram(programResource);
			if (!program)
				return nullptr;
			technique.combinations.push_back({ combination.parameterValue, program });
		}
	}

	BindingTextureReader reader(resourceManager);
	TextureLinker linker(&reader);
	if (!linker.link(*shaderResource, *shader))
		return nullptr;

	// Has to follow the loop above, because the handle is looked up at once. No switch is set yet,
	// so this selects the combination with value 0, if there is one.
	shader->setTechnique(getParameterHandle(L"Default"));
	return shader;
}

}
