/*
 * Registers a node with three inputs and one output; it only names the pins, and no arithmetic is
 * done here.
 */
#include "Render/Shader/MulAdd.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input1", false },
	{ L"Input2", false },
	{ L"Input3", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.MulAdd", 0, MulAdd, ImmutableNode)

MulAdd::MulAdd()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
