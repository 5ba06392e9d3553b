/*
 * Defines a node whose one required pin, XY, carries both operands, so there is no second input to
 * connect.
 */
#include "Render/Shader/ArcusTan.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"XY", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.ArcusTan", 0, ArcusTan, ImmutableNode)

ArcusTan::ArcusTan()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
