/*
 * Builds a table from node type to emit function at construction, then sends a node through it,
 * logging a missing entry and a failed emit with different messages.
 */
#include "Render/Dx9/Hlsl/HlslEmitter.h"

#include "Core/Log/Log.h"
#include "Render/Dx9/Hlsl/HlslEmitters.h"
#include "Render/Shader/Node.h"

namespace korvane::render
{

HlslEmitter::HlslEmitter()
{
	addExpressionEmitters(*this);
	addStageEmitters(*this);
	addControlEmitters(*this);
}

HlslEmitter::~HlslEmitter() = default;

bool HlslEmitter::emit(HlslContext& context, Node* node) const
{
	const TypeInfo& type = node->getTypeInfo();
	// The key is the TypeInfo's address, so each type needs one unique TypeInfo object.
	auto it = m_functions.find(&type);
	if (it == m_functions.end())
	{
		log::error << L"No emitter for node " << type.getName() << Endl;
		return false;
	}
	if (!it->second->emit(context, node))
	{
		log::error << L"Failed to emit " << type.getName() << Endl;
		return false;
	}
	return true;
}

}
