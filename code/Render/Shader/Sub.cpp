/*
 * Describes a node with two inputs and one output through file-local tables, which the constructor
 * passes to ImmutableNode.
 */
#include "Render/Shader/Sub.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input1", false },
	{ L"Input2", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Sub", 0, Sub, ImmutableNode)

Sub::Sub()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
