/*
 * Describes a node with one input, Theta, and one output by handing two null-terminated tables to
 * the ImmutableNode constructor.
 */
#include "Render/Shader/Sin.h"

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

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Sin", 0, Sin, ImmutableNode)

Sin::Sin()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
