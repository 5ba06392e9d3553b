/*
 * Describes a node with one input and one output; the tables are file-local, so other nodes can
 * reuse their names.
 */
#include "Render/Shader/Transpose.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Transpose", 0, Transpose, ImmutableNode)

Transpose::Transpose()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
