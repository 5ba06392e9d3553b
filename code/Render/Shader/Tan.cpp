/*
 * Describes a node with the single input Theta and one output; the constructor passes both tables
 * to ImmutableNode.
 */
#include "Render/Shader/Tan.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Theta", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Tan", 0, Tan, ImmutableNode)

Tan::Tan()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
